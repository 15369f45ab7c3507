#!/usr/bin/python3
"""verify-release's own comparisons, reached past stub gpgv, osslsigncode
and check-source-tarball and a stub scripts/package in the commit that it
rebuilds: a sum in SHA256SUMS, each rebuilt package (one of every kind that
the release names table gives) and the bill of materials made again must
each equal the published one whole. One that differs only in its last byte,
or only in its digest's last digit, is BAD and named; equal ones are good. A
published file that the rebuild does not make is BAD whatever its name, a
signature that gpgv does not judge too, and so is a package that the
rebuild makes and the release lacks. Each installer, and each .zip's
program, gets an Authenticode verdict."""
import hashlib
import io
import os
import pathlib
import shutil
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from committed import commit, last_byte_changed  # noqa: E402
from quendal_tools import release as names  # noqa: E402

VERSION = "1.0"


def zipped(windows):
    """The .zip for WINDOWS, its quendal.exe beside a file that makes it large."""
    folder = names.windows_folder(VERSION, windows)
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as made:
        made.writestr(f"{folder}/quendal.exe", f"MZ the {windows} program\n")
        made.writestr(f"{folder}/README.txt", "read me " * 2048)
    return archive.getvalue()


# One of each kind of package; not small: a difference past a prefix of any
# usual length.
PACKAGES = {names.deb(VERSION, "amd64"): b"deb " * 4096,
            names.linux_tarball(VERSION, "x86_64"): b"tar " * 4096,
            names.source_tarball(VERSION): b"src " * 4096,
            names.windows_zip(VERSION, "x86"): zipped("x86"),
            names.windows_zip(VERSION, "x64"): zipped("x64"),
            names.msi(VERSION): b"msi " * 4096,
            names.user_msi(VERSION): b"usr " * 4096}
BILL = names.sbom(VERSION)
# The rebuild's build/packages is a copy of REBUILT, and the bill of
# materials made again a copy of BILL_AGAIN.
PACKAGE = """
cd "$(dirname "$0")/.."
mkdir -p build/packages
cp "$REBUILT"/* build/packages/
echo --program >build/sbom-programs
"""
SBOM = f'cp "$BILL_AGAIN" "$1/{BILL}"'
class Rebuild(tooling.Work):
    def setUp(self):
        super().setUp()
        tree = self.copy_scripts("verify-release", "lib/signing")
        tooling.stub(tree / "scripts", "package", PACKAGE)
        tooling.stub(tree / "scripts", "check-source-tarball", "exit 0")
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
        if names.source_tarball(VERSION) in files:
            (folder / names.source_signature(VERSION)).write_text("signature\n")
        return folder

    def verdicts(self, published, rebuilt, bill_again, sums=None):
        release = self.release(self.work / "release", published, sums)
        # The rebuild's own bill of materials records its own BUILDINFO: only
        # the one made again from the published files is compared.
        made = self.release(self.work / "rebuilt",
                            {**rebuilt, BILL: b"the rebuild's\n"} if rebuilt else {})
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
        deb = names.deb(VERSION, "amd64")
        digest = hashlib.sha256(PACKAGES[deb]).hexdigest()
        wrong_digit = digest[:-1] + ("0" if digest[-1] != "0" else "1")
        rebuild_good = {name: f"good: {name}: the rebuild gives the same bytes"
                        for name in PACKAGES}
        bill_good = (f"good: {BILL}: made again from the published files and the rebuild's "
                     "link maps, the same bytes")
        # A file of a kind that no pattern names, in a case that none expects.
        odd = {"quendal-1.0-user.MSI": b"msi " * 4096}
        # Listed and summed, but of a file that gpgv is not asked about.
        stray_signature = {f"{deb}.asc": b"signature\n"}
        user_msi = names.user_msi(VERSION)
        # Each installer, and each .zip's program, past the stub osslsigncode.
        authenticode = [f"good: {name}: Authenticode signature verified" for name in [
            *[f"quendal.exe in {names.windows_zip(VERSION, w)}" for w in ["x86", "x64"]],
            names.msi(VERSION), user_msi]]
        cases = [
            ("all the same", published, PACKAGES, bill, None, 0,
             [*authenticode, *rebuild_good.values(), bill_good], []),
            *[(f"the rebuilt {name}'s last byte", published,
               {**PACKAGES, name: last_byte_changed(PACKAGES[name])}, bill, None, 1,
               [bill_good, *[v for n, v in rebuild_good.items() if n != name]],
               [f"BAD: {name}: the rebuild gives other bytes"]) for name in PACKAGES],
            ("the bill's last byte", published, PACKAGES, last_byte_changed(bill), None, 1,
             rebuild_good.values(),
             [f"BAD: {BILL}: made again from the published files and the rebuild's link maps, "
              "other bytes"]),
            ("a digest's last digit", published, PACKAGES, bill, {deb: wrong_digit}, 1, [],
             [f"BAD: {deb}: sha256 {digest}, SHA256SUMS says {wrong_digit}"]),
            ("a file that the rebuild does not make", {**published, **odd}, PACKAGES, bill, None,
             1, [*rebuild_good.values(), bill_good],
             ["BAD: quendal-1.0-user.MSI: the rebuild makes no such package"]),
            ("a listed signature of a package", {**published, **stray_signature}, PACKAGES, bill,
             None, 1, [*rebuild_good.values(), bill_good],
             [f"BAD: {deb}.asc: the rebuild makes no such package"]),
            ("a package that the release lacks, file and line",
             {n: d for n, d in published.items() if n != user_msi}, PACKAGES, bill, None, 1,
             [v for n, v in rebuild_good.items() if n != user_msi],
             [f"BAD: {user_msi}: the rebuild makes it, the release lacks it"]),
            # Nothing to verify nor to rebuild is no pass.
            ("a release of no packages", {}, {}, bill, None, 1, [],
             [f"BAD: {(self.work / 'release').resolve()}: no .zip or .msi, so no Authenticode "
              "signature to check"]),
        ]
        for name, files, rebuilt, again, sums, status, good, bad in cases:
            with self.subTest(name):
                returncode, verdicts = self.verdicts(files, rebuilt, again, sums)
                self.assertEqual(returncode, status, verdicts)
                self.assertEqual([v for v in verdicts if v.startswith("BAD: ")], bad)
                for verdict in good:
                    self.assertIn(verdict, verdicts)

if __name__ == "__main__":
    tooling.main()
