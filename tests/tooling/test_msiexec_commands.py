#!/usr/bin/python3
"""Every silent msiexec command that the documents give, in a fence or in
running text, carries /norestart: without it, an installation that needs a
restart restarts the machine by itself. The reader finds the commands that
the documents hold, and a table of commands shows what it takes as silent."""
import re
import sys
import pathlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

DOCUMENTS = [tooling.ROOT / "README.md", tooling.ROOT / "CONTRIBUTING.md",
             *sorted((tooling.ROOT / "docs").glob("*.md"))]
FENCE = re.compile(r"^ *```[^\n]*\n(.*?)^ *```$", re.M | re.S)
SILENT = {"/qn", "/quiet", "/passive", "/q", "/qb", "/qr"}


def commands(text):
    """The msiexec command lines of a document: each line of a fence, and
    each code span of the running text (which may wrap), that runs it."""
    found = [line for fence in FENCE.findall(text) for line in fence.splitlines()]
    prose = FENCE.sub("", text).replace("\n", " ")
    found += re.findall(r"`([^`]+)`", prose)
    return [command for command in found if re.search(r"\bmsiexec\b", command, re.I)]


def lacks_norestart(command):
    words = {word.lower() for word in command.split()}
    return bool(words & SILENT) and "/norestart" not in words


class MsiexecCommands(tooling.Work):
    def test_each_silent_command_carries_norestart(self):
        silent = 0
        for document in DOCUMENTS:
            found = commands(document.read_text())
            silent += sum(bool({w.lower() for w in c.split()} & SILENT) for c in found)
            with self.subTest(document.name):
                self.assertEqual([], [c for c in found if lacks_norestart(c)])
        # The installing guide's installs and removals, and the README's.
        self.assertGreaterEqual(silent, 7)

    def test_what_counts_as_silent(self):
        cases = [
            ("start /wait msiexec /i quendal.msi /qn", True),
            ("msiexec /x quendal.msi /QN", True),
            ("msiexec /i quendal.msi /quiet", True),
            ("msiexec /i quendal.msi /passive /l*v log.txt", True),
            ("msiexec /i quendal.msi /qn /norestart", False),
            ("msiexec /x quendal.msi /qn /NoRestart", False),
            ("msiexec /i quendal.msi", False),
            ("msiexec", False),
        ]
        for command, refused in cases:
            with self.subTest(command):
                self.assertEqual(refused, lacks_norestart(command))

    def test_commands_in_fences_and_in_wrapped_text_are_found(self):
        text = ("Then `start /wait msiexec /x a.msi\n/qn` removes it.\n\n"
                "```batch\nmsiexec /i a.msi /qn\necho done\n```\n"
                "`msiexec` alone is a word.\n")
        self.assertEqual(["msiexec /i a.msi /qn", "start /wait msiexec /x a.msi /qn", "msiexec"],
                         commands(text))


if __name__ == "__main__":
    tooling.main()
