#!/usr/bin/python3
"""tests/packaging/check_docs_agree.py on a scratch copy of the README, the
manual page, the command-line test and the scripting guide, as ctest gives
them: it passes them as they are, and refuses each copy that one edit has
made disagree: an exit-code row, a Linux code that is not the low 8 bits of
Windows', an option, TZ, or the failed start-up's line quoted in part."""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

FILES = ["README.md", "app/quendal.1", "tests/cli/test_cli.py", "docs/scripting.md"]
STARTUP = "심각한 오류: MFC를 초기화하지 못했습니다."
# The line as the manual page writes it, its last character and full stop.
STARTUP_END = "\\[uB2E4]."

# (case, [(file, text, its replacement, every one or the first)], what the check says)
CASES = [
    ("a row's Linux code in the README",
     [("README.md", "| 2009 | 217 |", "| 2009 | 216 |", False)], "the exit-code tables differ"),
    ("a row missing from the README",
     [("README.md", "| `quendal /M` | `3` | 3 | 3 |\n", "", False)], "the exit-code tables differ"),
    ("a Linux code that is not the low 8 bits, in both",
     [("README.md", "| 2009 | 217 |", "| 2009 | 218 |", False),
      ("app/quendal.1", "quendal /Y\t2009\t217", "quendal /Y\t2009\t218", False)],
     "Linux shows 217, not 218"),
    ("an option missing from the SYNOPSIS", [("app/quendal.1", "/MDY | /MYD ]", "/MDY ]", False)],
     "the options differ"),
    ("TZ not named in the manual page", [("app/quendal.1", ".B TZ\n", ".B ZONE\n", True)],
     "TZ is not named"),
    ("TZ not named in the user's documents",
     [("docs/scripting.md", "TZ", "ZONE", True)],
     "TZ is not named"),
    ("the failed start-up's line quoted in part in the guide",
     [("docs/scripting.md", STARTUP, STARTUP[:-4], True)],
     "the failed start-up's line is not quoted"),
    ("the failed start-up's line quoted in part in the manual page",
     [("app/quendal.1", STARTUP_END, ".", False)], "DIAGNOSTICS does not quote"),
]


class DocsAgree(tooling.Work):
    def tree(self):
        tree = self.work / "tree"
        shutil.rmtree(tree, ignore_errors=True)
        for name in ["tests/packaging/check_docs_agree.py", *FILES]:
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(tooling.ROOT / name, tree / name)
        return tree

    def check(self, tree):
        return self.run_script([sys.executable, "-B",
                                tree / "tests/packaging/check_docs_agree.py",
                                *(tree / name for name in FILES)])

    def test_the_documents_as_they_are_agree(self):
        result = self.check(self.tree())
        self.assertEqual(0, result.returncode, result.stderr)

    def test_one_disagreement_is_refused(self):
        for case, edits, says in CASES:
            with self.subTest(case):
                tree = self.tree()
                for name, text, replacement, every in edits:
                    before = (tree / name).read_text()
                    self.assertTrue(text in before, f"{name} has no {text!r}")
                    (tree / name).write_text(before.replace(text, replacement, -1 if every else 1))
                result = self.check(tree)
                self.assertEqual(1, result.returncode, result.stdout)
                self.assertIn(says, result.stderr)


if __name__ == "__main__":
    tooling.main()
