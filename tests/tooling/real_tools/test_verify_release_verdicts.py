#!/usr/bin/python3
"""scripts/verify-release on a small release made here, signed with a
throwaway OpenPGP key, with a stub osslsigncode: each fault gets its own BAD
verdict and the rest stay good. A signature by a key since revoked, or by
one that has expired, is BAD too, though gpgv exits 0 and calls it good. No rebuild runs: the release's BUILDINFO
names no commit, which is the one BAD verdict of the good release (and a
stub git fails any clone, should a fault let it get that far); with any
other BAD verdict the rebuild is not tried."""
import hashlib
import io
import os
import pathlib
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import tooling  # noqa: E402

ZIP = "quendal-2.1-windows-x86.zip"
EXE_BYTES = b"MZ a program\n"
SIGNER = "Quendal Test <test@example.invalid>"
OSSLSIGNCODE_GOOD = '''
[ "$1 $2 $4" = "verify -in -CAfile" ] || exit 2
cp "$3" "$STUBS/checked"
printf 'Signer #0:\\n\\tSubject: /CN=Quendal Test\\nSignature verification: ok\\n'
'''
OSSLSIGNCODE_FAILS = '''
echo "Signature verification: failed"
echo "the chain ends in no trusted certificate" >&2
exit 1
'''
OSSLSIGNCODE_MISMATCH = '''
echo "Current message digest    : 00"
echo "Calculated message digest : 11    MISMATCH!!!"
echo "Signature verification: failed"
exit 1
'''


class VerifyRelease(tooling.Work):
    def setUp(self):
        super().setUp()
        self.gnupg = self.work / "gnupg"
        self.fingerprint = tooling.gpg_key(self, self.gnupg)
        self.keyring = self.work / "keyring.gpg"
        self.keyring.write_bytes(self.gpg("--export", self.fingerprint).stdout)
        self.release = self.work / "release"
        self.release.mkdir()
        files = {"README.txt": b"read me\n", "BUILDINFO": b"Source: quendal\nVersion: 2.1\n",
                 "quendal-2.1.tar.gz": b"the source\n",
                 "quendal-2.1-linux-x86_64.tar.gz": b"the static program\n",
                 "quendal_2.1_amd64.deb": b"a package\n"}
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as zipped:
            zipped.writestr("quendal-2.1-windows-x86/README.txt", "read me\n")
            zipped.writestr("quendal-2.1-windows-x86/quendal.exe", EXE_BYTES)
        files[ZIP] = archive.getvalue()
        for name, body in files.items():
            (self.release / name).write_bytes(body)
        (self.release / "SHA256SUMS").write_text("".join(
            f"{hashlib.sha256(body).hexdigest()}  {name}\n"
            for name, body in sorted(files.items())))
        self.sign(self.release / "SHA256SUMS")
        self.sign(self.release / "quendal-2.1.tar.gz")
        self.stubs = self.work / "stubs"
        tooling.stub(self.stubs, "git", 'echo "git $*" >>"$STUBS/git-ran"; exit 1')

    def gpg(self, *args, home=None, input=None):
        return subprocess.run(["gpg", "--batch", *[str(a) for a in args]], capture_output=True,
                              check=True, input=input and input.encode(),
                              env=dict(os.environ, GNUPGHOME=str(home or self.gnupg)))

    def sign(self, path, signature=None, home=None):
        self.gpg("--yes", "--armor", "--detach-sign", "--output", signature or f"{path}.asc", path,
                 home=home)

    def verify(self, release, osslsigncode=OSSLSIGNCODE_GOOD, as_user=(),
               scripts=tooling.SCRIPTS, keyring=None):
        tooling.stub(self.stubs, "osslsigncode", osslsigncode)
        result = self.run_script([*as_user, scripts / "verify-release", release, "--keyring",
                                  keyring or self.keyring],
                                 path=[self.stubs, *os.environ["PATH"].split(os.pathsep)],
                                 env={"STUBS": str(self.stubs),
                                      "GNUPGHOME": str(self.work / "no-gnupg")})
        self.assertEqual(result.stderr, "")
        self.assertFalse((self.stubs / "git-ran").exists(), "a rebuild was tried")
        verdicts = [line for line in result.stdout.splitlines()
                    if line.startswith(("good: ", "BAD: "))]
        return result, verdicts

    def test_a_good_release_fails_only_for_want_of_a_commit(self):
        result, verdicts = self.verify(self.release)
        signed = f"is a good signature from {SIGNER}"
        self.assertEqual(sorted(verdicts), sorted([
            f"good: SHA256SUMS: SHA256SUMS.asc {signed}",
            f"good: quendal-2.1.tar.gz: quendal-2.1.tar.gz.asc {signed}",
            *[f"good: {name}: sha256 as SHA256SUMS says"
              for name in ["BUILDINFO", "README.txt", "quendal-2.1-linux-x86_64.tar.gz",
                           "quendal-2.1.tar.gz", ZIP, "quendal_2.1_amd64.deb"]],
            f"good: quendal.exe in {ZIP}: Authenticode signature verified, "
            "signed by /CN=Quendal Test",
            "BAD: BUILDINFO: names no commit to rebuild (Commit: )"]))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.splitlines()[-1],
                         f"verify-release: {self.release} FAILS: BUILDINFO")
        self.assertEqual((self.stubs / "checked").read_bytes(), EXE_BYTES)

    def test_each_zip_s_own_program_is_verified(self):
        # The 64-bit .zip beside the 32-bit one, with a program of its own.
        x64 = "quendal-2.1-windows-x64.zip"
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as zipped:
            zipped.writestr("quendal-2.1-windows-x64/quendal.exe", b"MZ the 64-bit program\n")
        (self.release / x64).write_bytes(archive.getvalue())
        with (self.release / "SHA256SUMS").open("a") as sums:
            sums.write(f"{hashlib.sha256(archive.getvalue()).hexdigest()}  {x64}\n")
        self.sign(self.release / "SHA256SUMS")
        # Each program's bytes end in a newline: one line a program verified.
        each = OSSLSIGNCODE_GOOD.replace('cp "$3" "$STUBS/checked"', 'cat "$3" >>"$STUBS/checked"')
        _, verdicts = self.verify(self.release, each)
        self.assertIn(f"good: quendal.exe in {x64}: Authenticode signature verified, "
                      "signed by /CN=Quendal Test", verdicts)
        self.assertEqual(sorted((self.stubs / "checked").read_bytes().splitlines()),
                         [b"MZ a program", b"MZ the 64-bit program"])

    def test_each_fault_gets_its_own_verdict(self):
        other_home = self.work / "other-gnupg"
        tooling.gpg_key(self, other_home, name="Someone Else")
        other_bytes = self.work / "other"
        other_bytes.write_text("other bytes\n")

        def changed(release):
            (release / "README.txt").write_text("read me, changed\n")

        def unlisted(release):
            (release / "NOTES.txt").write_text("slipped in\n")

        def signed_other_bytes(name):
            return lambda release: self.sign(other_bytes, release / name)

        def signed_by_another_key(release):
            self.sign(release / "SHA256SUMS", home=other_home)

        def a_bad_signature_after_the_good_one(release):
            signature = release / "SHA256SUMS.asc"
            good = signature.read_bytes()
            self.sign(other_bytes, signature)
            signature.write_bytes(good + signature.read_bytes())

        failed_signature = r"{0}\.asc does not verify it: gpgv: BAD signature from .*"
        cases = [
            ("a sum that differs", changed, OSSLSIGNCODE_GOOD,
             r"BAD: README\.txt: sha256 [0-9a-f]{64}, SHA256SUMS says "
             + hashlib.sha256(b"read me\n").hexdigest()),
            ("a listed file missing", lambda r: (r / "quendal_2.1_amd64.deb").unlink(),
             OSSLSIGNCODE_GOOD, r"BAD: quendal_2\.1_amd64\.deb: listed in SHA256SUMS, missing"),
            ("a file that no line names", unlisted, OSSLSIGNCODE_GOOD,
             r"BAD: NOTES\.txt: not in SHA256SUMS"),
            ("no SHA256SUMS.asc", lambda r: (r / "SHA256SUMS.asc").unlink(), OSSLSIGNCODE_GOOD,
             r"BAD: SHA256SUMS\.asc: missing: the release carries no OpenPGP signature"),
            ("SHA256SUMS.asc over other bytes", signed_other_bytes("SHA256SUMS.asc"),
             OSSLSIGNCODE_GOOD, r"BAD: SHA256SUMS: " + failed_signature.format("SHA256SUMS")),
            ("SHA256SUMS.asc by a key not in the keyring", signed_by_another_key,
             OSSLSIGNCODE_GOOD,
             r"BAD: SHA256SUMS: SHA256SUMS\.asc does not verify it: gpgv: Can't check signature: "
             r"No public key"),
            ("SHA256SUMS.asc with a bad signature after the good one",
             a_bad_signature_after_the_good_one, OSSLSIGNCODE_GOOD,
             r"BAD: SHA256SUMS: " + failed_signature.format("SHA256SUMS")),
            ("no source tarball .asc", lambda r: (r / "quendal-2.1.tar.gz.asc").unlink(),
             OSSLSIGNCODE_GOOD, r"BAD: quendal-2\.1\.tar\.gz\.asc: missing: the release carries "
             r"no OpenPGP signature of its source tarball"),
            ("a source tarball .asc over other bytes", signed_other_bytes("quendal-2.1.tar.gz.asc"),
             OSSLSIGNCODE_GOOD,
             r"BAD: quendal-2\.1\.tar\.gz: " + failed_signature.format(r"quendal-2\.1\.tar\.gz")),
            ("an Authenticode signature that does not verify", lambda r: None, OSSLSIGNCODE_FAILS,
             r"BAD: quendal\.exe in quendal-2\.1-windows-x86\.zip: Authenticode signature does "
             r"not verify: the chain ends in no trusted certificate"),
            ("an Authenticode signature over other bytes", lambda r: None, OSSLSIGNCODE_MISMATCH,
             r"BAD: quendal\.exe in quendal-2\.1-windows-x86\.zip: Authenticode signature does "
             r"not match the file's bytes"),
        ]
        for case, fault, osslsigncode, bad in cases:
            with self.subTest(case):
                release = self.work / "case"
                shutil.rmtree(release, ignore_errors=True)
                shutil.copytree(self.release, release)
                fault(release)
                result, verdicts = self.verify(release, osslsigncode)
                self.assertEqual(result.returncode, 1)
                bad_lines = [line for line in verdicts if line.startswith("BAD: ")]
                self.assertEqual(len(bad_lines), 1, verdicts)
                said = bad_lines[0]
                self.assertRegex(said, f"^{bad}$")
                self.assertIn("not tried: rebuild: the checks above failed", result.stdout)
                self.assertEqual(result.stdout.splitlines()[-1],
                                 f"verify-release: {release} FAILS: {said.split(': ')[1]}")

    def test_a_key_that_no_longer_stands_is_bad(self):
        # gpgv exits 0 for both and calls each a good signature.
        revocation = next((self.gnupg / "openpgp-revocs.d").glob("*.rev")).read_text()
        self.gpg("--import", input=revocation.replace("\n:-----BEGIN", "\n-----BEGIN"))
        revoked = self.work / "revoked.gpg"
        revoked.write_bytes(self.gpg("--export", self.fingerprint).stdout)
        expired = self.work / "expired-gnupg"
        expired.mkdir(mode=0o700)
        # Made in 2020 to last a day, and used within it.
        self.addCleanup(subprocess.run, ["gpgconf", "--kill", "gpg-agent"], capture_output=True,
                        env=dict(os.environ, GNUPGHOME=str(expired)))
        self.gpg("--faked-system-time", "20200101T000000", "--passphrase", "",
                 "--quick-generate-key", "Expired Key <old@example.invalid>", "ed25519", "sign",
                 "1d", home=expired)
        expired_keyring = self.work / "expired.gpg"
        expired_keyring.write_bytes(self.gpg("--export", home=expired).stdout)
        signed_when_it_stood = self.work / "signed-before-expiry"
        shutil.copytree(self.release, signed_when_it_stood)
        for signed in ["SHA256SUMS", "quendal-2.1.tar.gz"]:
            self.gpg("--faked-system-time", "20200101T010000", "--yes", "--armor",
                     "--detach-sign", "--output", signed_when_it_stood / f"{signed}.asc",
                     signed_when_it_stood / signed, home=expired)
        for case, release, keyring, why in [
                ("revoked", self.release, revoked, "the key that made it is revoked"),
                ("expired", signed_when_it_stood, expired_keyring,
                 "the key that made it has expired")]:
            with self.subTest(case):
                result, verdicts = self.verify(release, keyring=keyring)
                self.assertEqual(result.returncode, 1)
                self.assertEqual([line for line in verdicts if line.startswith("BAD: ")], [
                    f"BAD: SHA256SUMS: SHA256SUMS.asc does not verify it: gpgv: {why}",
                    f"BAD: quendal-2.1.tar.gz: quendal-2.1.tar.gz.asc does not verify it: "
                    f"gpgv: {why}"])

    def test_a_listed_file_that_it_may_not_read_is_bad(self):
        as_user, scripts = self.as_nobody("verify-release", "lib/signing")
        (self.release / "README.txt").chmod(0)
        result, verdicts = self.verify(self.release, as_user=as_user, scripts=scripts)
        self.assertEqual(result.returncode, 1)
        bad = [line for line in verdicts if line.startswith("BAD: ")]
        self.assertEqual(len(bad), 1, verdicts)
        self.assertRegex(bad[0], r"^BAD: README\.txt: unreadable: sha256sum: .*README\.txt: "
                                 r"Permission denied$")
        self.assertEqual(len(verdicts), 9, verdicts)  # no BUILDINFO verdict: no rebuild


if __name__ == "__main__":
    tooling.main()
