#!/usr/bin/python3
"""verify-release's own comparisons, reached past stub gpgv and osslsigncode
and a stub scripts/package in the commit that it rebuilds: a sum in
SHA256SUMS, a rebuilt package and the bill of materials made again must
each equal the published one whole. One that differs only in its last byte,
or only in its digest's last digit, is BAD and named; equal ones are good. A
published file that the rebuild does not make is BAD whatever its name."""
import hashlib
import os
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from committed import commit, last_byte_changed  # noqa: E402

# Same size, not small: a difference past a prefix of any usual length.
PACKAGES = {"quendal_1.0_amd64.deb": b"deb " * 4096, "quendal-1.0.msi": b"msi " * 4096,
            "quendal-1.0-linux-x86_64.tar.gz": b"tar " * 4096}
BILL = "quendal-1.0.cdx.json"
# The rebuild's build/packages is a copy of REBUILT, and the bill of
# materials made again a copy of BILL_AGAIN.
PACKAGE = """
cd "$(dirname "$0")/.."
mkdir -p build/packages
cp "$REBUILT"/* build/packages/
echo --program >build/sbom-programs
"""
SBOM = 'cp "$BILL_AGAIN" "$1/quendal-1.0.cdx.json"'


class Rebuild(tooling.Work):
    def setUp(self):
        super().setUp()
        tree = self.copy_scripts("verify-release", "check-source-tarball", "lib/signing")
        tooling.stub(tree / "scripts", "package", PACKAGE)
        tooling.stub_tools(tree, {"sbom": SBOM})
        self.verify = tree / "scripts/verify-release"
        self.commit = commit(tree)
        self.bin = self.work / "bin"
        tooling.stub(self.bin, "gpgv", tooling.GPGV_GOOD)
        tooling.stub(self.bin, "osslsigncode", "exit 0")

    def release(self, folder, files, sums=None):
        """FOLDER holding FILES {name: bytes}, BUILDINFO and SHA256SUMS,
        whose lines SUMS {name: digest} replaces."""
        folder.mkdir()
        files = {**files, "BUILDINFO": f"Commit: {self.commit}\nSource-Date-Epoch: "
                 f"{tooling.EPOCH}\nInstalled-Build-Depends:\n cmake (= 3.31),\n".encode()}
        for name, data in files.items():
            (folder / name).write_bytes(data)
        digests = {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}
        digests.update(sums or {})
        (folder / "SHA256SUMS").write_text("".join(f"{d}  {n}\n" for n, d in digests.items()))
        (folder / "SHA256SUMS.asc").write_text("signature\n")
        return folder

    def verdicts(self, published, rebuilt, bill_again, sums=None):
        release = self.release(self.work / "release", published, sums)
        # The rebuild's own bill of materials records its own BUILDINFO: only
        # the one made again from the published files is compared.
        made = self.release(self.work / "rebuilt", {**rebuilt, BILL: b"the rebuild's\n"})
        again = self.work / "bill-again"
        again.write_bytes(bill_again)
        result = self.run_script([self.verify, release],
                                 path=[self.bin, *os.environ["PATH"].split(os.pathsep)],
                                 env={"REBUILT": str(made), "BILL_AGAIN": str(again)})
        self.assertEqual(result.stderr, "")
        shutil.rmtree(release)
        shutil.rmtree(made)
        return result.returncode, [line for line in result.stdout.splitlines()
                                   if line.startswith(("good: ", "BAD: "))]

    def test_each_comparison_takes_the_whole_file(self):
        bill = b'{"bomFormat": "CycloneDX", "components": []}\n' * 256
        published = {**PACKAGES, BILL: bill}
        deb = "quendal_1.0_amd64.deb"
        changed = {**PACKAGES, deb: last_byte_changed(PACKAGES[deb])}
        digest = hashlib.sha256(PACKAGES[deb]).hexdigest()
        wrong_digit = digest[:-1] + ("0" if digest[-1] != "0" else "1")
        rebuild_good = [f"good: {name}: the rebuild gives the same bytes" for name in PACKAGES]
        bill_good = (f"good: {BILL}: made again from the published files and the rebuild's "
                     "link maps, the same bytes")
        # A file of a kind that no pattern names, in a case that none expects.
        odd = {"quendal-1.0-user.MSI": b"msi " * 4096}
        cases = [
            ("all the same", {}, PACKAGES, bill, None, 0, [*rebuild_good, bill_good], []),
            ("a package's last byte", {}, changed, bill, None, 1, [bill_good],
             [f"BAD: {deb}: the rebuild gives other bytes"]),
            ("the bill's last byte", {}, PACKAGES, last_byte_changed(bill), None, 1,
             rebuild_good,
             [f"BAD: {BILL}: made again from the published files and the rebuild's link maps, "
              "other bytes"]),
            ("a digest's last digit", {}, PACKAGES, bill, {deb: wrong_digit}, 1, [],
             [f"BAD: {deb}: sha256 {digest}, SHA256SUMS says {wrong_digit}"]),
            ("a file that the rebuild does not make", odd, PACKAGES, bill, None, 1,
             [*rebuild_good, bill_good],
             ["BAD: quendal-1.0-user.MSI: the rebuild makes no such package"]),
        ]
        for name, more, rebuilt, again, sums, status, good, bad in cases:
            with self.subTest(name):
                returncode, verdicts = self.verdicts({**published, **more}, rebuilt, again, sums)
                self.assertEqual(returncode, status, verdicts)
                self.assertEqual([v for v in verdicts if v.startswith("BAD: ")], bad)
                for verdict in good:
                    self.assertIn(verdict, verdicts)


if __name__ == "__main__":
    tooling.main()
