#!/usr/bin/python3
"""scripts/lib/signing with the real openssl and gpg, each run through a
recorder, and throwaway keys: signing_keys refuses each unusable key with its
own message, and a certificate whose common name is not the vendor (the
publisher that Windows shows), and says yes to the good ones, openssl is told where the
password is and never what it is, and openpgp_sign makes a signature that
gpg verifies."""
import os
import pathlib
import secrets
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import tooling  # noqa: E402
from test_signing import RECORDER, VENDOR, Signing  # noqa: E402

# A self-signed certificate of 2000-01-01 to 2000-01-02.
OLD_CA = """[ca]
default_ca = old
[old]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = names
[names]
commonName = supplied
"""


class RealSigning(Signing):
    def setUp(self):
        super().setUp()
        for name in ("openssl", "gpg"):
            found = shutil.which(name)
            if found is None:
                self.skipTest(f"no {name} on PATH")
            tooling.stub(self.bin, name, f'{RECORDER}\nexec {found} "$@"')

    def openssl(self, *args, cwd=None):
        subprocess.run(["openssl", *[str(a) for a in args]], cwd=cwd or self.work,
                       capture_output=True, check=True)

    def pkcs12(self, name, expired=False, certificate=True, subject=f"/CN={VENDOR}"):
        """NAME.p12 under the password file, with a certificate for a day
        from now (or one that ended in 2000) for SUBJECT, or with its key
        alone."""
        folder = self.work / name
        folder.mkdir()
        if expired:
            self.openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", "key.pem", "-out", "request.pem", "-subj", subject,
                         "-utf8", cwd=folder)
            (folder / "ca.cnf").write_text(OLD_CA)
            (folder / "index.txt").write_text("")
            (folder / "serial").write_text("01\n")
            self.openssl("ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", "key.pem",
                         "-in", "request.pem", "-out", "cert.pem", "-notext",
                         "-startdate", "20000101000000Z", "-enddate", "20000102000000Z",
                         cwd=folder)
        else:
            self.openssl("req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "key.pem",
                         "-out", "cert.pem", "-subj", subject, "-utf8", "-days", "1", cwd=folder)
        p12 = self.work / f"{name}.p12"
        self.openssl("pkcs12", "-export", "-inkey", "key.pem",
                     *(["-in", "cert.pem"] if certificate else ["-nocerts"]),
                     "-out", p12, "-passout", f"file:{self.password_file}", cwd=folder)
        return p12


class SigningKeys(RealSigning):
    def test_an_unusable_key_stops_it_named(self):
        good = self.pkcs12("good")
        expired = self.pkcs12("expired", expired=True)
        keyless = self.pkcs12("keyless", certificate=False)
        folder = self.work / "a-folder"
        folder.mkdir()
        missing = self.work / "missing"
        unknown = secrets.token_hex(20).upper()
        pkcs12, password = "QUENDAL_AUTHENTICODE_PKCS12", "QUENDAL_AUTHENTICODE_PASSWORD_FILE"
        cases = [
            ({password: self.password_file},
             f"{password} is set, {pkcs12} is not"),
            ({pkcs12: good},
             f"{pkcs12} is set without {password} (the password is read from a file only)"),
            ({pkcs12: missing, password: self.password_file}, f"{pkcs12}: cannot read {missing}"),
            ({pkcs12: folder, password: self.password_file}, f"{pkcs12}: cannot read {folder}"),
            ({pkcs12: good, password: missing}, f"{password}: cannot read {missing}"),
            ({pkcs12: good, password: folder}, f"{password}: cannot read {folder}"),
            ({pkcs12: good, password: self.wrong_password},
             f"{pkcs12}: {good} does not open with the password in {password} "
             f"({self.wrong_password})"),
            ({pkcs12: keyless, password: self.password_file},
             f"{pkcs12}: {keyless} holds no certificate"),
            ({pkcs12: expired, password: self.password_file},
             f"{pkcs12}: the certificate in {expired} has expired (Jan  2 00:00:00 2000 GMT)"),
            *[({"QUENDAL_OPENPGP_KEY": key},
               f"QUENDAL_OPENPGP_KEY: {key} is not a key's full fingerprint")
              for key in ["0x" + unknown[-16:], unknown[-8:], unknown[:39], unknown + "0",
                          unknown[:39] + "G", "test@example.invalid", unknown + " "]],
            ({"QUENDAL_OPENPGP_KEY": unknown, "GNUPGHOME": self.work / "empty-gnupg"},
             f"QUENDAL_OPENPGP_KEY: {unknown} cannot sign in {self.work / 'empty-gnupg'}: gpg: "),
        ]
        (self.work / "empty-gnupg").mkdir(mode=0o700)
        self.addCleanup(subprocess.run, ["gpgconf", "--kill", "gpg-agent"], capture_output=True,
                        env=dict(os.environ, GNUPGHOME=str(self.work / "empty-gnupg")))
        for env, said in cases:
            with self.subTest(env=env):
                result = self.signing_keys(**env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith(f"package: {said}"), result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assert_password_reached_no_child()

    def test_a_certificate_for_another_publisher_stops_it(self):
        pkcs12, password = "QUENDAL_AUTHENTICODE_PKCS12", "QUENDAL_AUTHENTICODE_PASSWORD_FILE"
        vendor = f'"{VENDOR}" (cmake/QuendalIdentity.cmake)'
        cases = [
            ("another", "/CN=Someone else", '"Someone else"'),
            ("longer", f"/CN={VENDOR} Ltd", f'"{VENDOR} Ltd"'),
            ("other-case", f"/CN={VENDOR.lower()}", f'"{VENDOR.lower()}"'),
            ("two-names", f"/CN={VENDOR}/CN=Someone else", f'"{VENDOR}" and "Someone else"'),
            ("organisation-only", f"/O={VENDOR}", None),
        ]
        for name, subject, names in cases:
            with self.subTest(subject):
                p12 = self.pkcs12(name, subject=subject)
                result = self.signing_keys(**{pkcs12: p12, password: self.password_file})
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                if names is None:
                    said = (f"the certificate in {p12} names no publisher (no common name), "
                            f"not the vendor {vendor}")
                else:
                    said = (f"the certificate in {p12} names {names}, not the vendor {vendor} "
                            "that Windows must show as the publisher")
                self.assertEqual(result.stderr, f"package: {pkcs12}: {said}\n")
        self.assert_password_reached_no_child()

    def test_the_vendor_s_certificate_says_yes(self):
        cases = [(VENDOR, f"/C=GB/O={VENDOR}/CN={VENDOR}"),
                 ("Quendal Développeurs", "/CN=Quendal Développeurs")]
        for number, (vendor, subject) in enumerate(cases):
            with self.subTest(subject):
                p12 = self.pkcs12(f"vendor-{number}", subject=subject)
                result = self.signing_keys(vendor=vendor, QUENDAL_AUTHENTICODE_PKCS12=p12,
                                           QUENDAL_AUTHENTICODE_PASSWORD_FILE=self.password_file)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "authenticode=yes openpgp=no\n")

    def test_a_file_that_it_may_not_read_stops_it(self):
        good = self.pkcs12("good")
        as_user, scripts = self.as_nobody("lib/signing")
        pkcs12, password = "QUENDAL_AUTHENTICODE_PKCS12", "QUENDAL_AUTHENTICODE_PASSWORD_FILE"
        for locked, variable in [(good, pkcs12), (self.password_file, password)]:
            with self.subTest(variable):
                locked.chmod(0)
                result = self.signing_keys(as_user, scripts,
                                           **{pkcs12: good, password: self.password_file})
                locked.chmod(0o644)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, f"package: {variable}: cannot read {locked}\n")

    def test_good_keys_say_yes(self):
        p12 = self.pkcs12("good")
        gnupg = self.work / "gnupg"
        fingerprint = tooling.gpg_key(self, gnupg)
        authenticode = {"QUENDAL_AUTHENTICODE_PKCS12": p12,
                        "QUENDAL_AUTHENTICODE_PASSWORD_FILE": self.password_file}
        openpgp = {"GNUPGHOME": gnupg}
        cases = [({}, "authenticode=no openpgp=no"),
                 (authenticode, "authenticode=yes openpgp=no"),
                 ({**openpgp, "QUENDAL_OPENPGP_KEY": fingerprint}, "authenticode=no openpgp=yes"),
                 ({**openpgp, "QUENDAL_OPENPGP_KEY": "0x" + fingerprint.lower()},
                  "authenticode=no openpgp=yes"),
                 ({**authenticode, **openpgp, "QUENDAL_OPENPGP_KEY": fingerprint},
                  "authenticode=yes openpgp=yes")]
        for env, said in cases:
            with self.subTest(said=said, env=sorted(env)):
                result = self.signing_keys(**env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, said + "\n")
        self.assert_password_reached_no_child()
        # openssl was told where the password is, not what it is.
        opened = [args for args in self.records("openssl", "args") if args[0] == "pkcs12"]
        self.assertTrue(opened)
        for args in opened:
            self.assertEqual(args[args.index("-passin") + 1], f"file:{self.password_file}")


class Signatures(RealSigning):
    def test_openpgp_sign_makes_a_signature_that_verifies(self):
        gnupg = self.work / "gnupg"
        fingerprint = tooling.gpg_key(self, gnupg)
        sums = self.write("SHA256SUMS", "sums\n")
        result = self.harness(f"openpgp_sign {sums}",
                              {"QUENDAL_OPENPGP_KEY": fingerprint, "GNUPGHOME": gnupg})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue((self.work / "SHA256SUMS.asc").read_text().startswith(
            "-----BEGIN PGP SIGNATURE-----"))
        verified = subprocess.run(["gpg", "--batch", "--verify", f"{sums}.asc", sums],
                                  capture_output=True, text=True,
                                  env=dict(os.environ, GNUPGHOME=str(gnupg)))
        self.assertEqual(verified.returncode, 0, verified.stderr)
        result = self.harness(f"openpgp_sign {sums}",
                              {"QUENDAL_OPENPGP_KEY": fingerprint,
                               "GNUPGHOME": self.work / "no-such-gnupg"})
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"package: gpg could not sign {sums} with QUENDAL_OPENPGP_KEY "
                      f"({fingerprint})\n", result.stderr)


if __name__ == "__main__":
    tooling.main()
