#!/usr/bin/env python3
"""The installer's package code: test_package_code.py VERSION MANUFACTURER EXE.

Windows Installer caches a package by its package code: two packages that
differ in any byte must have different codes. scripts/lib/tools make-msi makes a
package of this version, and then packages that each differ from it in one
input; each must have a code of its own, as msiinfo reads it from the
summary. The first package, made again from the same inputs, must be the
same bytes."""
import pathlib
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
import msi_package  # noqa: E402
from facts import EPOCH  # noqa: E402

VERSION, MANUFACTURER, EXE = sys.argv[1:4]
README = msi_package.README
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
        return msi_package.make_msi(self.work / str(self.made), version, MANUFACTURER, EXE,
                                    readme=readme, epoch=epoch)

    def package_code(self, msi):
        code = msi_package.summary(msi)["Revision number (UUID)"]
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
