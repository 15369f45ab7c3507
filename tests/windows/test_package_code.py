#!/usr/bin/env python3
"""The installer's package code: test_package_code.py VERSION MANUFACTURER EXE.

Windows Installer caches a package by its package code: two packages that
differ in any byte must have different codes. scripts/make-msi makes a
package of this version, and then packages that each differ from it in one
input; each must have a code of its own, as msiinfo reads it from the
summary. The first package, made again from the same inputs, must be the
same bytes."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

VERSION, MANUFACTURER, EXE = sys.argv[1:4]
ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
README = (ROOT / "README.md").read_bytes()
EPOCH = 1767225600  # 2026-01-01 00:00:00 UTC
# What differs from the first package: (name, SOURCE_DATE_EPOCH, version, README).
VARIANTS = [
    ("the time", EPOCH + 86400, VERSION, README),
    ("the version", EPOCH, VERSION + ".1", README),
    ("the README", EPOCH, VERSION, README + b"\ntest build\n"),
]


class PackageCode(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="quendal-package-code-")
        self.addCleanup(work.cleanup)
        self.work = pathlib.Path(work.name)
        self.made = 0

    def make(self, epoch, version, readme):
        self.made += 1
        folder = self.work / str(self.made)
        folder.mkdir()
        (folder / "README.md").write_bytes(readme)
        subprocess.run([ROOT / "scripts/make-msi", folder / "quendal.msi", version, MANUFACTURER,
                        EXE, folder / "README.md", ROOT / "LICENSE"],
                       env={**os.environ, "SOURCE_DATE_EPOCH": str(epoch)}, check=True)
        return folder / "quendal.msi"

    def package_code(self, msi):
        out = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True,
                             check=True).stdout
        [code] = re.findall(r"^Revision number \(UUID\): (.*)$", out, re.MULTILINE)
        # Windows Installer reads GUIDs in upper case only.
        self.assertRegex(code, r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$")
        return code

    def test_a_rebuild_is_the_same_bytes(self):
        first = self.make(EPOCH, VERSION, README).read_bytes()
        self.assertEqual(first, self.make(EPOCH, VERSION, README).read_bytes())

    def test_each_input_gives_its_own_code(self):
        first = self.package_code(self.make(EPOCH, VERSION, README))
        for name, *inputs in VARIANTS:
            with self.subTest(name):
                code = self.package_code(self.make(*inputs))
                print(f"{name}: {first} then {code}")
                self.assertNotEqual(first, code)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
