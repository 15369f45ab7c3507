#!/usr/bin/python3
"""scripts/lib/signing, sourced by a bash harness (no package run), with stub
osslsigncode and gpg that record each call: authenticode_sign and
openpgp_sign hand the tools paths and fingerprints only, so the PKCS#12
password (its file's content) reaches no child's arguments or environment,
and a tool that fails stops it named. real_tools/test_signing_keys.py
judges the keys and the signatures with the real openssl and gpg."""
import os
import pathlib
import secrets
import shlex
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

KEY_VARIABLES = ("QUENDAL_AUTHENTICODE_PKCS12", "QUENDAL_AUTHENTICODE_PASSWORD_FILE",
                 "QUENDAL_TIMESTAMP_URL", "QUENDAL_OPENPGP_KEY", "GNUPGHOME")
# The publisher that the harness's certificates must name.
VENDOR = "Quendal Test Vendor"
# Each child's argument vector and environment, in RECORD.
RECORDER = '''
record=$RECORD/$(basename "$0").$$
printf '%s\\n' "$@" >"$record.args"
env >"$record.env"
'''


class Signing(tooling.Work):
    """scripts/lib/signing sourced by a harness, with a folder for tools put
    first on its PATH and a password file."""

    def setUp(self):
        super().setUp()
        self.record = self.work / "record"
        self.record.mkdir()
        self.password = secrets.token_hex(16)
        self.password_file = self.write("password", self.password + "\n")
        self.wrong_password = self.write("wrong-password", "not-" + self.password + "\n")
        self.bin = self.work / "bin"
        self.bin.mkdir()

    def write(self, name, text):
        path = self.work / name
        path.write_text(text)
        return path

    def harness(self, steps, env, as_user=(), scripts=tooling.SCRIPTS):
        script = self.write("harness",
                            f"set -euo pipefail\nsource {scripts / 'lib/signing'}\n{steps}\n")
        environment = {k: v for k, v in os.environ.items() if k not in KEY_VARIABLES}
        environment.update(RECORD=str(self.record),
                           PATH=os.pathsep.join([str(self.bin), environment["PATH"]]),
                           GNUPGHOME=str(self.work / "no-gnupg"))
        environment.update({k: str(v) for k, v in env.items()})
        return subprocess.run([*as_user, "bash", script], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env=environment)

    def signing_keys(self, as_user=(), scripts=tooling.SCRIPTS, vendor=VENDOR, **env):
        return self.harness(f"signing_keys {shlex.quote(vendor)}\n"
                            'echo "authenticode=$authenticode openpgp=$openpgp"',
                            env, as_user, scripts)

    def assert_password_reached_no_child(self):
        records = sorted(self.record.iterdir())
        self.assertTrue(records, "no child ran")
        for path in records:
            self.assertNotIn(self.password, path.read_text(), path.name)

    def records(self, program, kind):
        return [p.read_text().splitlines() for p in sorted(self.record.glob(f"{program}.*.{kind}"))]


class Sign(Signing):
    def sign(self, steps, stub_body, **env):
        tooling.stub(self.bin, stub_body[0], f"{RECORDER}\n{stub_body[1]}")
        (self.work / "quendal.exe").write_text("program\n")
        return self.harness(steps, {"QUENDAL_AUTHENTICODE_PKCS12": self.work / "good.p12",
                                    "QUENDAL_AUTHENTICODE_PASSWORD_FILE": self.password_file,
                                    **env})

    def test_osslsigncode_reads_the_password_from_its_file(self):
        exe, signed = self.work / "quendal.exe", self.work / "signed.exe"
        for timestamp in [None, "http://timestamp.example.invalid"]:
            with self.subTest(timestamp=timestamp):
                for path in self.record.iterdir():
                    path.unlink()
                result = self.sign(f"authenticode_sign {exe} {signed} 1700000000",
                                   ("osslsigncode", 'cp "${@: -3:1}" "${@: -1}"'),
                                   **({"QUENDAL_TIMESTAMP_URL": timestamp} if timestamp else {}))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(signed.read_text(), "program\n")
                [args] = self.records("osslsigncode", "args")
                self.assertEqual(args[:5], ["sign", "-pkcs12", str(self.work / "good.p12"),
                                            "-readpass", str(self.password_file)])
                self.assertNotIn("-pass", args)
                self.assertEqual(args[-4:], ["-in", str(exe), "-out", str(signed)])
                self.assertEqual(args[args.index("-time") + 1], "1700000000")
                if timestamp:
                    self.assertEqual(args[args.index("-ts") + 1], timestamp)
                else:
                    self.assertNotIn("-ts", args)
                self.assert_password_reached_no_child()

    def test_a_failing_osslsigncode_stops_it_named(self):
        exe = self.work / "quendal.exe"
        result = self.sign(f"authenticode_sign {exe} {self.work / 'signed.exe'} 1700000000",
                           ("osslsigncode", "exit 1"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"package: osslsigncode could not sign {exe} with "
                         f"QUENDAL_AUTHENTICODE_PKCS12 ({self.work / 'good.p12'})\n")

    def test_gpg_gets_the_fingerprint_and_the_file(self):
        sums = self.write("SHA256SUMS", "sums\n")
        fingerprint = secrets.token_hex(20).upper()
        result = self.sign(f"openpgp_sign {sums}", ("gpg", 'echo signed >"$sums.asc"'),
                           QUENDAL_OPENPGP_KEY=fingerprint, sums=sums)
        self.assertEqual(result.returncode, 0, result.stderr)
        [args] = self.records("gpg", "args")
        self.assertEqual(args[args.index("--local-user") + 1], fingerprint)
        self.assertEqual(args[args.index("--output") + 1], f"{sums}.asc")
        self.assertIn("--detach-sign", args)
        self.assertIn("--armor", args)
        self.assertEqual(args[-1], str(sums))
        self.assert_password_reached_no_child()


if __name__ == "__main__":
    tooling.main()
