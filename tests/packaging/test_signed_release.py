#!/usr/bin/env python3
"""A signed release, from throwaway keys made here: test_signed_release.py.

It makes a CA, a code-signing certificate in a PKCS#12 file whose password is
in a file, and an OpenPGP key in a GNUPGHOME of its own, all in a temporary
folder, and runs scripts/package with them. The signatures must verify
(osslsigncode against the CA, gpgv against the exported key, for SHA256SUMS
and the source tarball), the signed program must run under Wine and each
signed installer install and uninstall under Wine's msiexec; verify-release,
run from another clone, must rebuild the release bit for bit and call it
good, and must fail on a byte changed in the signed program, either
installer, the source tarball, its signature or SHA256SUMS, and on a
re-signed tarball whose files are not the commit's, naming the file. A key
that cannot be used, or a certificate for another publisher than the
vendor, stops scripts/package, named, with no build/packages left.

It takes build/packages aside while it runs and puts it back after: the
unsigned packages that the other checks judge stay as they were. It
rebuilds the presets' build folders through scripts/package, and installs
under Wine in the windows-x86 build's prefix, build/windows-x86/wineprefix."""
import gzip
import hashlib
import io
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from facts import windows_path  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "scripts/lib"))
from quendal_tools import release  # noqa: E402
from quendal_tools.debian_home import cmake_value  # noqa: E402
from quendal_tools.verify import KEYS as KEY_VARIABLES  # noqa: E402

PACKAGES = ROOT / "build/packages"
PREFIX = ROOT / "build/windows-x86/wineprefix"
PASSWORD = "correct horse battery staple"
# The publisher that the signing certificate must name.
VENDOR = cmake_value(ROOT, "QuendalIdentity.cmake", "QUENDAL_VENDOR")
CERTIFICATE_EXTENSIONS = """\
[req]
distinguished_name = name
prompt = no
[name]
CN = Quendal test CA
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
"""


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          **options)


def checked(*command, **options):
    result = run(*command, **options)
    assert result.returncode == 0, f"{command}: {result.stdout}{result.stderr}"
    return result.stdout


class Keys:
    """Throwaway keys in one folder: the CA, signer.p12 with its password in
    a file, and an OpenPGP key in a GNUPGHOME there."""

    def __init__(self, folder):
        self.folder = folder
        folder.mkdir()
        (folder / "extensions.cnf").write_text(CERTIFICATE_EXTENSIONS)
        self.password = folder / "password"
        self.password.write_text(PASSWORD)
        self.ca = folder / "ca.pem"
        # Valid from well before any commit time, since the signing time is
        # the commit's.
        self.certificate("ca", None, "2020-01-01 00:00:00", 7300)
        self.pkcs12 = self.signer("signer", "2020-01-01 00:00:00", 7300)
        self.expired_pkcs12 = self.signer("expired", "2020-01-01 00:00:00", 1)
        self.other_pkcs12 = self.signer("other", "2020-01-01 00:00:00", 7300,
                                        publisher="Quendal test other")
        self.gnupghome = folder / "gnupg"
        self.gnupghome.mkdir(mode=0o700)
        gpg = ["gpg", "--homedir", str(self.gnupghome), "--batch"]
        checked(*gpg, "--passphrase", "", "--quick-generate-key",
                "Quendal test <test@quendal.invalid>", "ed25519", "sign", "never")
        listing = checked(*gpg, "--with-colons", "--list-secret-keys")
        self.fingerprint = re.search(r"^fpr:+([0-9A-F]{40}):", listing, re.M).group(1)
        self.keyring = folder / "keyring.gpg"
        self.keyring.write_bytes(subprocess.run([*gpg, "--export", self.fingerprint],
                                                capture_output=True, check=True).stdout)

    def certificate(self, name, issuer, start, days, publisher=VENDOR):
        key, pem = self.folder / f"{name}.key", self.folder / f"{name}.pem"
        extensions = str(self.folder / "extensions.cnf")
        if issuer is None:
            checked("faketime", start, "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                    "-keyout", key, "-out", pem, "-days", str(days), "-config", extensions,
                    "-extensions", name)
        else:
            request = self.folder / f"{name}.csr"
            checked("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                    request, "-subj", f"/CN={publisher}", "-utf8")
            checked("faketime", start, "openssl", "x509", "-req", "-in", request, "-CA", issuer,
                    "-CAkey", self.folder / "ca.key", "-CAcreateserial", "-out", pem, "-days",
                    str(days), "-extfile", extensions, "-extensions", "signer")
        return key, pem

    def signer(self, name, start, days, publisher=VENDOR):
        key, pem = self.certificate(name, self.ca, start, days, publisher)
        pkcs12 = self.folder / f"{name}.p12"
        checked("openssl", "pkcs12", "-export", "-in", pem, "-inkey", key, "-certfile", self.ca,
                "-out", pkcs12, "-passout", f"file:{self.password}")
        return pkcs12

    def environment(self, **changes):
        env = {k: v for k, v in os.environ.items() if k not in KEY_VARIABLES}
        env.update(GNUPGHOME=str(self.gnupghome), QUENDAL_AUTHENTICODE_PKCS12=str(self.pkcs12),
                   QUENDAL_AUTHENTICODE_PASSWORD_FILE=str(self.password),
                   QUENDAL_OPENPGP_KEY=self.fingerprint)
        env.update({k: str(v) for k, v in changes.items()})
        return env


def source_tarball(folder):
    """quendal-<version>.tar.gz: not a static program's quendal-<version>-linux-*."""
    [tarball] = [p for p in folder.iterdir()
                 if (release.parse(p.name) or [None])[0] == "source-tarball"]
    return tarball


def flip_byte(data, at):
    return data[:at] + bytes([data[at] ^ 0x01]) + data[at + 1:]


class SignedRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-signed-"))
        cls.unsigned = cls.work / "unsigned"
        if PACKAGES.exists():
            shutil.move(PACKAGES, cls.unsigned)
        # Runs even where the set-up fails, unlike tearDownClass.
        cls.addClassCleanup(cls.put_back)
        cls.keys = Keys(cls.work / "keys")
        # gpg started an agent for that GNUPGHOME, which would outlive the test.
        cls.addClassCleanup(run, "gpgconf", "--homedir", cls.keys.gnupghome, "--kill", "gpg-agent")
        cls.package = run(ROOT / "scripts/package", cwd=ROOT, env=cls.keys.environment())
        cls.release = cls.work / "signed"
        if cls.package.returncode == 0:
            shutil.copytree(PACKAGES, cls.release)
        cls.windows = next(cls.release.glob(release.windows_zip("*", "x86")), None) \
            if cls.release.exists() else None

    @classmethod
    def put_back(cls):
        shutil.rmtree(PACKAGES, ignore_errors=True)
        if cls.unsigned.exists():
            shutil.move(cls.unsigned, PACKAGES)
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.package.returncode, 0,
                         f"scripts/package with keys: {self.package.stdout}{self.package.stderr}")

    def verify_release(self, release, script=ROOT / "scripts/verify-release"):
        return run(script, release, "--keyring", self.keys.keyring, "--ca", self.keys.ca,
                   env={k: v for k, v in os.environ.items() if k not in KEY_VARIABLES})

    def test_signatures_verify(self):
        tarball = source_tarball(self.release)
        self.assertEqual(self.package.stdout.splitlines()[-1],
                         f"signed: Authenticode and OpenPGP ({release.SUMS_SIGNATURE}, {tarball.name}.asc)")
        self.assertNotIn(PASSWORD, self.package.stdout + self.package.stderr)
        programs = []
        for archive in sorted(self.release.glob("*.zip")):
            program = self.work / f"{archive.stem}.exe"
            program.write_bytes(release.zipped_program(archive)[1])
            programs.append(program)
        self.assertEqual(len(programs), 2, "the 32-bit and the 64-bit .zip")
        for signed in [*programs, *self.release.glob("*.msi")]:
            with self.subTest(signed.name):
                result = run("osslsigncode", "verify", "-in", signed, "-CAfile", self.keys.ca)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f"Subject: /CN={VENDOR}", result.stdout)
        for signed in [self.release / release.SUMS, tarball]:
            with self.subTest(signed.name):
                signature = signed.with_name(signed.name + ".asc")
                self.assertTrue(signature.read_text().startswith("-----BEGIN PGP SIGNATURE-----"))
                result = run("gpgv", "--keyring", self.keys.keyring, signature, signed)
                self.assertEqual(result.returncode, 0, result.stderr)
        buildinfo = (self.release / "BUILDINFO").read_text()
        for package in ("osslsigncode", "gpg", "gpg-agent"):
            self.assertRegex(buildinfo, rf"\n {re.escape(package)} \(= [^)]+\)")

    def test_unusable_key_stops_packaging(self):
        wrong = self.work / "wrong-password"
        wrong.write_text("not " + PASSWORD)
        unknown = "0123456789ABCDEF0123456789ABCDEF01234567"
        cases = [
            ("wrong password", {"QUENDAL_AUTHENTICODE_PASSWORD_FILE": wrong},
             f"does not open with the password in QUENDAL_AUTHENTICODE_PASSWORD_FILE ({wrong})"),
            ("missing PKCS#12", {"QUENDAL_AUTHENTICODE_PKCS12": self.work / "none.p12"},
             f"QUENDAL_AUTHENTICODE_PKCS12: cannot read {self.work / 'none.p12'}"),
            ("expired certificate", {"QUENDAL_AUTHENTICODE_PKCS12": self.keys.expired_pkcs12},
             f"the certificate in {self.keys.expired_pkcs12} has expired"),
            ("another publisher", {"QUENDAL_AUTHENTICODE_PKCS12": self.keys.other_pkcs12},
             f'the certificate in {self.keys.other_pkcs12} names "Quendal test other", not the '
             f'vendor "{VENDOR}"'),
            ("unknown fingerprint", {"QUENDAL_OPENPGP_KEY": unknown},
             f"QUENDAL_OPENPGP_KEY: {unknown} cannot sign"),
        ]
        for name, changes, message in cases:
            with self.subTest(name):
                PACKAGES.mkdir(parents=True, exist_ok=True)
                result = run(ROOT / "scripts/package", cwd=ROOT,
                             env=self.keys.environment(**changes))
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(PACKAGES.exists(), "a failed signing left build/packages")

    def test_signed_program_runs_and_installs_under_wine(self):
        checked(ROOT / "scripts/lib/wine-prefix", "up", "win32", PREFIX)
        try:
            wine = [ROOT / "scripts/lib/wine-run", "win64", PREFIX]
            program = self.work / "run/quendal.exe"
            program.parent.mkdir()
            program.write_bytes(release.zipped_program(self.windows)[1])
            output, code, script = (program.parent / n for n in ("out", "code", "run.cmd"))
            # cmd's %errorlevel% carries the whole exit code, past Wine's 8 bits.
            script.write_bytes(
                f'@echo off\r\n"{windows_path(program)}" /ED 14310 >"{windows_path(output)}"\r\n'
                f'>"{windows_path(code)}" echo %errorlevel%\r\n'.encode())
            run(*wine, "cmd", "/c", windows_path(script), env={**os.environ, "TZ": "UTC"})
            self.assertEqual(output.read_bytes(), b"2009-3-7\r\n")
            self.assertEqual(int(code.read_text()), 20090307)

            # Each signed installer puts the signed program in its own folder.
            folders = {release.msi("*"): "drive_c/Program Files (x86)/Quendal",
                       release.user_msi("*"): "drive_c/users/*/AppData/Local/Programs/Quendal"}
            for pattern, folder in folders.items():
                with self.subTest(pattern):
                    [msi] = self.release.glob(pattern)
                    result = run(*wine, "msiexec", "/i", windows_path(msi), "/qn")
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    [installed] = PREFIX.glob(f"{folder}/quendal.exe")
                    self.assertEqual(installed.read_bytes(), program.read_bytes())
                    result = run(*wine, "msiexec", "/x", windows_path(msi), "/qn")
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertFalse(installed.exists())
        finally:
            run(ROOT / "scripts/lib/wine-prefix", "down", "win32", PREFIX)

    def test_a_changed_byte_is_named(self):
        # quendal.exe in the .zip of PATTERN, a byte changed in its middle.
        def program(tamper_name, pattern):
            def tamper(folder):
                [published] = self.release.glob(pattern)
                name, data = release.zipped_program(published)
                archive = folder / published.name
                with zipfile.ZipFile(published) as original, \
                        zipfile.ZipFile(archive, "w") as out:
                    for member in original.infolist():
                        body = original.read(member)
                        out.writestr(member, flip_byte(body, len(body) // 2)
                                     if member.filename == name else body)
                return f"quendal.exe in {published.name}", "Authenticode signature"
            tamper.__name__ = tamper_name
            return tamper

        # The file that PATTERN matches (or that a function of the folder
        # gives), a byte changed in its middle; the verdict names it, or, for
        # a signature, the file that it signs.
        def flipped(name, pattern, why):
            def tamper(folder):
                [path] = [pattern(folder)] if callable(pattern) else folder.glob(pattern)
                path.write_bytes(flip_byte(path.read_bytes(), path.stat().st_size // 2))
                return path.name.removesuffix(".asc"), why
            tamper.__name__ = name
            return tamper

        def signed_tarball_of_other_files(folder):
            tarball = source_tarball(folder)
            with tarfile.open(tarball) as original:
                members = [(m, original.extractfile(m).read() if m.isfile() else None)
                           for m in original.getmembers()]
                headers = original.pax_headers
            out = io.BytesIO()
            with tarfile.open(fileobj=out, mode="w", format=tarfile.PAX_FORMAT,
                              pax_headers=headers) as changed:
                for member, body in members:
                    member.pax_headers = {}
                    if member.name.endswith("/README.md"):
                        body += b"One line more.\n"
                        member.size = len(body)
                    changed.addfile(member, io.BytesIO(body) if body is not None else None)
            tarball.write_bytes(gzip.compress(out.getvalue(), mtime=0))
            sums = folder / release.SUMS
            digest = hashlib.sha256(tarball.read_bytes()).hexdigest()
            sums.write_text(re.sub(rf"(?m)^[0-9a-f]{{64}}(?=  {re.escape(tarball.name)}$)", digest,
                                   sums.read_text()))
            for signed in (tarball, sums):
                checked("gpg", "--homedir", self.keys.gnupghome, "--batch", "--yes", "--armor",
                        "--local-user", self.keys.fingerprint, "--detach-sign", "--output",
                        f"{signed}.asc", signed)
            return tarball.name, "not the files of commit [0-9a-f]{40}: .*README.md differs"

        def sums(folder):
            sums = folder / release.SUMS
            sums.write_bytes(flip_byte(sums.read_bytes(), 0))
            return "SHA256SUMS", "SHA256SUMS.asc does not verify it"

        tarball_signature = r"quendal-[^ ]*\.tar\.gz\.asc does not verify it"
        authenticode = "Authenticode signature"
        for tamper in (program("program", release.windows_zip("*", "x86")),
                       program("program-windows-x64", release.windows_zip("*", "x64")),
                       flipped("installer-windows-x86.msi", release.msi("*"), authenticode),
                       flipped("installer-windows-x86-user.msi", release.user_msi("*"),
                               authenticode),
                       flipped("tarball", source_tarball, tarball_signature),
                       flipped("tarball-signature",
                               lambda folder: source_tarball(folder).with_suffix(".gz.asc"),
                               tarball_signature),
                       signed_tarball_of_other_files, sums):
            with self.subTest(tamper.__name__):
                folder = self.work / f"tampered-{tamper.__name__}"
                shutil.copytree(self.release, folder)
                named, why = tamper(folder)
                result = self.verify_release(folder)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertRegex(result.stdout, rf"(?m)^BAD: {re.escape(named)}: {why}")
                self.assertIn(named, result.stdout.splitlines()[-1])

    def test_another_clone_rebuilds_the_release(self):
        other = self.work / "elsewhere/quendal"
        checked("git", "clone", "-q", "--no-local", ROOT, other)
        result = self.verify_release(self.release, other / "scripts/verify-release")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        rebuilt = set(re.findall(r"(?m)^good: (\S+): (?:the rebuild gives|made again from "
                                 r"the published files .*,) the same bytes$", result.stdout))
        packages = {p.name for p in self.release.iterdir()
                    if p.name.endswith((".deb", ".zip", ".msi", ".tar.gz", ".cdx.json"))}
        self.assertEqual(rebuilt, packages)
        self.assertNotRegex(result.stdout, r"(?m)^(BAD|not tried):")
        print(result.stdout, end="")


if __name__ == "__main__":
    unittest.main(verbosity=2)
