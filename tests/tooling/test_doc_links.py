#!/usr/bin/python3
"""tests/docs/check_links.py on small documents in a scratch tree: it
passes links to files and sections that exist, and refuses a link to a
missing file, to a missing section of an existing file or of the document
itself, in any form of link, and a guide in docs/ that it is not given. An
editor's lock file in docs/ is no guide, and a link in a fenced block is no
link."""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

GUIDE = "# Scripting\n\n## Pitfalls in the `sh` shell\n\nText.\n"
README = "# Quendal\n\n## Usage\n\n"

# (case, the README's body, passes)
CASES = [
    ("links that hold", "[guide](docs/scripting.md), [pitfalls](docs/scripting.md#pitfalls-in-"
     "the-sh-shell),\n[usage](#usage), [site](https://example.invalid/x.md)\n", True),
    ("a link broken across lines", "[the\nguide](docs/scripting.md)\n", True),
    ("a link in a fenced block", "```text\n[x](docs/gone.md)\n```\n", True),
    ("a missing file", "[guide](docs/gone.md)\n", False),
    ("a missing section", "[pitfalls](docs/scripting.md#pitfalls-in-batch-files)\n", False),
    ("a missing section of the document itself", "[usage](#options)\n", False),
    ("a section of a folder", "[examples](docs#usage)\n", False),
    ("a link with a title", '[guide](docs/gone.md "the guide")\n', False),
    ("a reference", "[guide][g]\n\n[g]: docs/gone.md\n", False),
]


class DocLinks(tooling.Work):
    def tree(self, readme):
        tree = self.work / "tree"
        shutil.rmtree(tree, ignore_errors=True)
        (tree / "tests/docs").mkdir(parents=True)
        shutil.copy2(tooling.ROOT / "tests/docs/check_links.py", tree / "tests/docs")
        (tree / "docs").mkdir()
        (tree / "docs/scripting.md").write_text(GUIDE)
        (tree / "README.md").write_text(README + readme)
        (tree / "CONTRIBUTING.md").write_text("# Contributing\n\nSee [the README](README.md).\n")
        return tree

    def check(self, tree, *documents):
        given = documents or ("README.md", "CONTRIBUTING.md", "docs/scripting.md")
        return self.run_script([sys.executable, "-B", tree / "tests/docs/check_links.py",
                                *(tree / d for d in given)])

    def test_each_link_names_a_file_and_a_section_that_exist(self):
        for case, readme, passes in CASES:
            with self.subTest(case):
                result = self.check(self.tree(readme))
                self.assertEqual(0 if passes else 1, result.returncode, result.stderr)
                if not passes:
                    self.assertIn("README.md: ", result.stderr)

    def test_every_guide_is_checked(self):
        tree = self.tree("")
        (tree / "docs/new-guide.md").write_text("[gone](gone.md)\n")
        result = self.check(tree)
        self.assertEqual(1, result.returncode)
        self.assertIn("new-guide.md: not among the documents checked", result.stderr)
        result = self.check(tree, "README.md", "CONTRIBUTING.md", "docs/scripting.md",
                            "docs/new-guide.md")
        self.assertEqual(1, result.returncode)
        self.assertIn("new-guide.md: gone.md: no such file", result.stderr)

    def test_an_editors_lock_file_is_no_guide(self):
        tree = self.tree("[guide](docs/scripting.md)\n")
        (tree / "docs/.#scripting.md").symlink_to("root@host.1234:1700000000")
        result = self.check(tree)
        self.assertEqual(0, result.returncode, result.stderr)


if __name__ == "__main__":
    tooling.main()
