#!/usr/bin/python3
"""tests/packaging/check_version_names.py on a scratch copy of the documents
that name the version, as ctest gives them: it passes them as they are, and
refuses each with one stale version, in any form of file name, a stale
manual page or changelog, and a guide that names a version but is not
given."""
import pathlib
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

VERSION = re.search(r"^project\(quendal VERSION (\S+)", (tooling.ROOT / "CMakeLists.txt")
                    .read_text(), re.M)[1]
CHECKED = ["README.md", "app/quendal.1", "packaging/debian/changelog", "docs/releasing.md",
           "docs/installing-on-windows.md", "docs/checking-a-download.md", "CONTRIBUTING.md"]
OLD = VERSION + "0"  # 2.10 for 2.1: a version that only begins with it is another

# (case, file, the text made stale in it): each the first of its kind there.
CASES = [
    ("a package", "README.md", f"quendal_{VERSION}_amd64.deb"),
    ("a Windows installer", "README.md", f"quendal-{VERSION}-windows-x86-user.msi"),
    ("a Windows zip", "docs/installing-on-windows.md", f"quendal-{VERSION}-windows-x86.zip"),
    ("the source tarball", "CONTRIBUTING.md", f"quendal-{VERSION}.tar.gz"),
    ("the folder it unpacks to", "docs/releasing.md", f"quendal-{VERSION}/"),
    ("the Debian source's signature", "docs/releasing.md", f"quendal_{VERSION}.orig.tar.gz.asc"),
    ("the bill of materials", "docs/checking-a-download.md", f"quendal-{VERSION}.cdx.json"),
    ("the manual page", "app/quendal.1", f'"Quendal {VERSION}"'),
    ("the Debian changelog", "packaging/debian/changelog", f"quendal ({VERSION}-"),
]


class VersionNames(tooling.Work):
    def tree(self):
        tree = self.work / "tree"
        shutil.rmtree(tree, ignore_errors=True)
        for name in ["tests/packaging/check_version_names.py", *CHECKED]:
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(tooling.ROOT / name, tree / name)
        shutil.copytree(tooling.ROOT / "docs", tree / "docs", dirs_exist_ok=True)
        return tree

    def check(self, tree, documents=CHECKED):
        return self.run_script([sys.executable, "-B",
                                tree / "tests/packaging/check_version_names.py",
                                VERSION, *(tree / name for name in documents)])

    def test_the_documents_as_they_are_pass(self):
        result = self.check(self.tree())
        self.assertEqual(0, result.returncode, result.stderr)

    def test_one_stale_version_is_refused(self):
        for case, name, text in CASES:
            with self.subTest(case):
                tree = self.tree()
                before = (tree / name).read_text()
                self.assertTrue(text in before, f"{name} has no {text}")
                (tree / name).write_text(before.replace(text, text.replace(VERSION, OLD), 1))
                result = self.check(tree)
                self.assertEqual(1, result.returncode, result.stdout)
                self.assertIn(f"{tree / name}", result.stderr)

    def test_a_guide_that_names_a_version_is_given(self):
        tree = self.tree()
        (tree / "docs/new-guide.md").write_text(f"Unpack quendal-{OLD}.tar.gz.\n")
        result = self.check(tree)
        self.assertEqual(1, result.returncode, result.stdout)
        self.assertIn("new-guide.md: names versioned files but is not among", result.stderr)

    def test_a_document_without_a_versioned_name_is_refused(self):
        # The pattern would be stale.
        tree = self.tree()
        (tree / "docs/releasing.md").write_text("# Releasing\n")
        result = self.check(tree)
        self.assertEqual(1, result.returncode, result.stdout)
        self.assertIn("releasing.md: no versioned file name found", result.stderr)


if __name__ == "__main__":
    tooling.main()
