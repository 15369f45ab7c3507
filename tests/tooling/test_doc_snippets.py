#!/usr/bin/python3
"""tests/docs/test_snippets.py on small documents in a scratch tree, with
stub programs for quendal: it passes a document whose snippets print what it
shows, and refuses one that shows only the start of the output, shows none
where the snippet prints some, lets a mistyped option through, leaves out a
guide that has a snippet, or has a fence it does not know. One fence may show
several variants. An editor's lock file in docs/ is no document."""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# The program on a fixed clock prints the date without a line end, and its
# usage screen for any option; the one that fails to start says so and exits 1.
FIXED_CLOCK = "[ $# = 0 ] || { echo usage; exit 0; }\nprintf 2009-03-07\n"
FAILING_STARTUP = "echo 'quendal: cannot start' >&2\nexit 1\n"
SHOWN = '```sh\ndate=$(quendal) || exit 1\necho "$date"\n```\n\n```text\n2009-03-07\n```\n'
FAILED_START_UP = "\n```text failed-start-up\nquendal: cannot start\n```\n"
# A snippet that checks the date's shape, and refuses the usage screen.
SHAPED = ('```sh\ndate=$(quendal 2>/dev/null)\n'
          'case $date in ????-??-??) ;; *) echo no date; exit 1 ;; esac\necho "$date"\n```\n\n'
          '```text\n2009-03-07\n```\n')
GUIDE = "# Guide\n\n" + SHOWN

# (case, README, guides in docs/ and whether each is given, passes)
CASES = [
    ("the output shown whole", SHOWN + FAILED_START_UP, {}, True),
    ("only the start of the output shown",
     "```sh\nquendal; echo; echo more\n```\n\n```text\n2009-03-07\n```\n", {}, False),
    ("no output shown for a snippet that prints", "```sh\nquendal; echo\n```\n", {}, False),
    ("no output shown for a snippet that prints none", "```sh\nquendal >/dev/null\n```\n", {},
     True),
    ("a failed start-up shown as it is not",
     SHOWN + "\n```text failed-start-up\nquendal: cannot\n```\n", {}, False),
    ("a mistyped option refused as shown", SHAPED + "\n```text usage-screen\nno date\n```\n",
     {}, True),
    ("a mistyped option let through",
     SHOWN + "\n```text usage-screen\nusage\n```\n", {}, False),
    ("one fence for two variants",
     SHAPED + "\n```text failed-start-up usage-screen\nno date\n```\n", {}, True),
    ("an unknown variant", SHAPED + "\n```text usage-screen no-such\nno date\n```\n", {},
     False),
    ("an unknown fence", SHOWN + "\n```bash\nquendal\n```\n", {}, False),
    ("a guide with snippets given", SHOWN, {"guide.md": True}, True),
    ("a guide with snippets left out", SHOWN, {"guide.md": False}, False),
]


class DocSnippets(tooling.Work):
    def tree(self, readme, guides):
        tree = self.work / "tree"
        for name in ("tests/docs/test_snippets.py", "tests/support/facts.py"):
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(tooling.ROOT / name, tree / name)
        (tree / "docs/examples").mkdir(parents=True)
        (tree / "README.md").write_text(readme)
        (tree / "CONTRIBUTING.md").write_text("# Contributing\n")
        for name in guides:
            (tree / "docs" / name).write_text(GUIDE)
        return tree

    def check(self, tree, documents):
        stubs = self.work / "stubs"
        tooling.stub(stubs, "fixed-clock", FIXED_CLOCK)
        tooling.stub(stubs, "failing-startup", FAILING_STARTUP)
        return self.run_script([sys.executable, "-B", tree / "tests/docs/test_snippets.py",
                                "posix", stubs / "fixed-clock", stubs / "failing-startup",
                                *documents])

    def test_a_document_passes_only_with_its_whole_output(self):
        for case, readme, guides, passes in CASES:
            with self.subTest(case):
                shutil.rmtree(self.work / "tree", ignore_errors=True)
                tree = self.tree(readme, guides)
                given = [tree / "README.md"] + [tree / "docs" / name
                                                for name, listed in guides.items() if listed]
                result = self.check(tree, given)
                self.assertEqual(0 if passes else 1, result.returncode, result.stderr)

    def test_an_editors_lock_file_is_no_document(self):
        tree = self.tree(SHOWN, {})
        (tree / "docs/.#guide.md").symlink_to("root@host.1234:1700000000")
        result = self.check(tree, [tree / "README.md"])
        self.assertEqual(0, result.returncode, result.stderr)


if __name__ == "__main__":
    tooling.main()
