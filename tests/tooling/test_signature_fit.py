#!/usr/bin/python3
"""scripts/lib/signing's signature_lift and signature_attach, sourced by a bash
harness, with a stub osslsigncode whose signature holds the sha256 of the
bytes it was made over: a lifted signature goes onto this build's file only
where those bytes are the same, judged by the digests that verify prints
(not by its exit status, which an untrusted chain fails too), each whole and
never empty; one that does not fit stops, named, and leaves no file."""
import hashlib
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SIGNING = tooling.LIB / "signing"
# A signed file is its bytes, a line "signature:", and the signature: the
# sha256 of the bytes it was made over. verify prints the signature's digest
# and the file's own, as "Current WHAT : HEX" and "Calculated WHAT : HEX".
OSSLSIGNCODE = r'''
option() {
  local want=$1
  shift
  while [ $# -gt 1 ]; do [ "$1" = "$want" ] && echo "$2"; shift; done
}
case $1 in
  extract-signature)
    grep -q '^signature:$' "$(option -in "$@")" || exit 1
    sed -n '/^signature:$/,$p' "$(option -in "$@")" | tail -n +2 >"$(option -out "$@")" ;;
  attach-signature)
    { cat "$(option -in "$@")"; echo signature:; cat "$(option -sigin "$@")"; } \
      >"$(option -out "$@")"
    exit "${ATTACH_STATUS:-0}" ;;
  verify)
    file=$(option -in "$@")
    [ -f "$file" ] || { echo "Failed"; exit 1; }
    echo "Current $WHAT : $(sed -n '/^signature:$/,$p' "$file" | tail -n +2)"
    echo "Calculated $WHAT : $(sed '/^signature:$/,$d' "$file" | sha256sum | cut -c1-64)"
    echo "Signature verification: failed"
    exit 1 ;;
  *) exit 1 ;;
esac
'''


class SignatureFit(tooling.Work):
    def setUp(self):
        super().setUp()
        self.bin = self.work / "bin"
        tooling.stub(self.bin, "osslsigncode", OSSLSIGNCODE)

    def harness(self, steps, **env):
        script = self.work / "harness"
        script.write_text(f"set -euo pipefail\nsource {SIGNING}\n{steps}\n")
        return self.run_script(["bash", script], env=env,
                               path=[self.bin, *os.environ["PATH"].split(os.pathsep)])

    def published(self, name, content):
        """NAME: CONTENT signed as the stub signs."""
        path = self.work / name
        digest = hashlib.sha256(content).hexdigest()
        path.write_bytes(content + b"signature:\n" + digest.encode() + b"\n")
        return path

    def lifted(self, content, name="published.exe"):
        signature = self.work / f"{name}.signature"
        result = self.harness(f"signature_lift {self.published(name, content)} {signature} NAME")
        self.assertEqual(result.returncode, 0, result.stderr)
        return signature

    def attach(self, signature, build, **env):
        out = self.work / "out" / build.name
        out.parent.mkdir(exist_ok=True)
        out.unlink(missing_ok=True)
        result = self.harness(f"signature_attach {signature} {build} {out} "
                              "windows-x86/quendal.exe", **env)
        return result, out

    def test_a_signature_goes_onto_the_same_bytes(self):
        build = self.work / "quendal.exe"
        build.write_bytes(b"MZ this build\n")
        signature = self.lifted(b"MZ this build\n")
        for what in ["message digest", "DigitalSignature"]:
            for status in [0, 1]:
                with self.subTest(what=what, attach_status=status):
                    result, out = self.attach(signature, build, WHAT=what,
                                              ATTACH_STATUS=str(status))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    self.assertEqual(out.read_bytes(), self.published(
                        "expected", b"MZ this build\n").read_bytes())

    def test_a_signature_over_other_bytes_stops_it(self):
        build = self.work / "quendal.exe"
        build.write_bytes(b"MZ this build\n")
        said = ("package: --signatures-from: the signature of windows-x86/quendal.exe does not "
                "fit this build's quendal.exe: its bytes differ\n")
        cases = [("other bytes", self.lifted(b"MZ another build\n"), "message digest"),
                 ("other bytes, installer", self.lifted(b"MZ another build\n"),
                  "DigitalSignature"),
                 ("no signature at all", self.work / "empty.signature", "message digest")]
        (self.work / "empty.signature").write_bytes(b"")
        for case, signature, what in cases:
            with self.subTest(case):
                result, out = self.attach(signature, build, WHAT=what)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, said)
                self.assertFalse(out.exists(), "a signature that does not fit left its file")

    def test_no_digest_from_verify_stops_it(self):
        build = self.work / "quendal.exe"
        build.write_bytes(b"MZ this build\n")
        signature = self.lifted(b"MZ this build\n")
        # A verify that names no digest (or one the stub cannot write) fits nothing.
        tooling.stub(self.bin, "osslsigncode", 'cp "${@: -3:1}" "${@: -1}" 2>/dev/null\n'
                     '[ "$1" = verify ] && echo "Signature verification: ok"\nexit 0')
        result, out = self.attach(signature, build, WHAT="message digest")
        self.assertEqual(result.returncode, 1)
        self.assertIn("does not fit this build's quendal.exe: its bytes differ", result.stderr)
        self.assertFalse(out.exists())

    def test_digests_are_compared_whole(self):
        build = self.work / "quendal.exe"
        build.write_bytes(b"MZ this build\n")
        signature = self.lifted(b"MZ this build\n")
        # verify prints the two digests that the case gives.
        tooling.stub(self.bin, "osslsigncode", 'cp "${@: -3:1}" "${@: -1}" 2>/dev/null\n'
                     '[ "$1" = verify ] && printf "Current message digest    : %s\\n'
                     'Calculated message digest : %s\\n" "$CURRENT" "$CALCULATED"\nexit 0')
        digest = hashlib.sha256(b"MZ this build\n").hexdigest().upper()
        for case, current, calculated, status in [
                ("the same", digest, digest, 0),
                ("the last digit", digest, digest[:-1] + "0", 1),
                ("one digit more", digest, digest + "0", 1),
                ("no digits in either", "", "", 1)]:
            with self.subTest(case):
                self.assertNotEqual(digest[-1], "0")
                result, out = self.attach(signature, build, CURRENT=current,
                                          CALCULATED=calculated)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(out.exists(), status == 0)
                if status:
                    self.assertIn("does not fit this build's quendal.exe: its bytes differ",
                                  result.stderr)

    def test_a_file_without_a_signature_cannot_be_lifted(self):
        unsigned = self.work / "quendal-1.0-windows-x86.msi"
        unsigned.write_bytes(b"installer\n")
        result = self.harness(f"signature_lift {unsigned} {self.work / 'signature'} {unsigned}")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"package: --signatures-from: {unsigned} carries no "
                         "Authenticode signature\n")


if __name__ == "__main__":
    tooling.main()
