#!/usr/bin/python3
"""scripts/lib/tools debian-home on a copy of packaging/debian: with the
project's address, the Homepage, the copyright file's Source, the watch file
(checking the tarball's signature only where the signing key is there) and
the upstream metadata appear, and only the overrides of their absence go;
with a real maintainer, control, the changelog and the copyright file name
it; without either, not a byte changes."""
import pathlib
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

HOME = "https://example.org/quendal"
MAINTAINER = "maintainers@example.org"
KEPT_OVERRIDES = ["package-uses-old-debhelper-compat-version"]
HOME_OVERRIDES = ["debian-watch-file-is-missing", "no-homepage-field",
                  "upstream-metadata-file-is-missing"]


def files(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


class DebianHome(tooling.Work):
    def tree(self, home, maintainer, signed=False):
        """A source tree's cmake files with HOME and MAINTAINER, and its
        debian/ folder; returns the folder."""
        tree = self.work / "source"
        (tree / "cmake").mkdir(parents=True)
        for name in ("QuendalIdentity.cmake", "QuendalPackaging.cmake"):
            text = (tooling.ROOT / "cmake" / name).read_text()
            text = re.sub(r'^set\(QUENDAL_HOME "[^"]*"', f'set(QUENDAL_HOME "{home}"', text, flags=re.M)
            text = re.sub(r'^set\(QUENDAL_MAINTAINER "[^"]*"', f'set(QUENDAL_MAINTAINER "{maintainer}"',
                          text, flags=re.M)
            (tree / "cmake" / name).write_text(text)
        debian = tree / "debian"
        shutil.copytree(tooling.ROOT / "packaging/debian", debian)
        if signed:
            (debian / "upstream").mkdir()
            (debian / "upstream/signing-key.asc").write_text("key\n")
        return debian

    def home(self, debian):
        result = self.run_script([tooling.LIB / "tools", "debian-home", debian, debian.parent])
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_without_home_or_maintainer_nothing_changes(self):
        for maintainer in ["maintainers@quendal.invalid", MAINTAINER]:
            with self.subTest(maintainer=maintainer):
                debian = self.tree("", maintainer)
                before = files(debian)
                self.home(debian)
                after = files(debian)
                if maintainer.endswith(".invalid"):
                    self.assertEqual(before, after)
                else:
                    # Only the maintainer's three files.
                    self.assertEqual({k for k in before if before[k] != after[k]},
                                     {"control", "changelog", "copyright"})
                    self.assertEqual(before.keys(), after.keys())
                shutil.rmtree(debian.parent)

    def test_with_home_each_field_and_file_appears(self):
        # (signed, the watch file's second line)
        for signed, watch in [
                (False, f"{HOME} .*/@PACKAGE@-@ANY_VERSION@@ARCHIVE_EXT@"),
                (True, f'opts="pgpsigurlmangle=s%$%.asc%" {HOME} .*/@PACKAGE@-@ANY_VERSION@@ARCHIVE_EXT@')]:
            with self.subTest(signed=signed):
                debian = self.tree(HOME, MAINTAINER, signed)
                self.home(debian)
                control = (debian / "control").read_text()
                source = control.split("\n\n")[0]
                self.assertIn(f"\nHomepage: {HOME}\n", source + "\n")
                self.assertIn(f"\nMaintainer: The Quendal developers <{MAINTAINER}>\n", source)
                copyright_file = (debian / "copyright").read_text()
                self.assertIn(f"\nSource: {HOME}\n", copyright_file)
                self.assertIn(f"\nUpstream-Contact: The Quendal developers <{MAINTAINER}>\n",
                              copyright_file)
                self.assertIn(f" -- The Quendal developers <{MAINTAINER}>  ",
                              (debian / "changelog").read_text())
                self.assertEqual((debian / "watch").read_text(), f"version=4\n{watch}\n")
                self.assertEqual((debian / "upstream/metadata").read_text(),
                                 f"Documentation: {HOME}\n")
                overrides = (debian / "source/lintian-overrides").read_text()
                for tag in HOME_OVERRIDES:
                    self.assertNotIn(tag, overrides)
                for tag in KEPT_OVERRIDES:
                    self.assertIn(f"quendal source: {tag}", overrides)
                self.assertNotIn("public address", overrides, "a dropped override's comment")
                shutil.rmtree(debian.parent)


if __name__ == "__main__":
    tooling.main()
