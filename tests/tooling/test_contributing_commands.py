#!/usr/bin/python3
"""The commands that CONTRIBUTING.md gives copy right from the rendered page
and from the raw file alike: no table of any document holds an escaped
pipe, which only the rendering takes out, and the documents' ctest command,
as the shell passes its pattern, picks the tests that the folder table
names for docs/ and none of the program's."""
import pathlib
import re
import shlex
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

CONTRIBUTING = tooling.ROOT / "CONTRIBUTING.md"


def shell_lines(text):
    """The lines of the document's shell fences."""
    return [line for fence in re.findall(r"^```shell\n(.*?)^```$", text, re.M | re.S)
            for line in fence.splitlines()]


class ContributingCommands(tooling.Work):
    def test_no_table_needs_an_escape(self):
        documents = [CONTRIBUTING, tooling.ROOT / "README.md",
                     *sorted((tooling.ROOT / "docs").glob("*.md"))]
        for document in documents:
            rows = [(number, line) for number, line in
                    enumerate(document.read_text().splitlines(), 1) if line.startswith("|")]
            with self.subTest(document.name):
                self.assertTrue(rows or document != CONTRIBUTING, "no table found")
                self.assertEqual([], [f"{document.name}:{n}" for n, line in rows if "\\|" in line])

    def test_the_documents_command_picks_their_tests(self):
        text = CONTRIBUTING.read_text()
        row = next(line for line in text.splitlines() if line.startswith("| `docs/` |"))
        named = re.findall(r"`([a-z_]+)`", row.split("|")[2])
        self.assertIn("doc_snippets", named)
        commands = [shlex.split(line) for line in shell_lines(text)
                    if line.startswith("ctest --preset release -R ") and "doc" in line]
        self.assertEqual(1, len(commands), "the documents' command, once")
        pattern = commands[0][commands[0].index("-R") + 1]
        self.assertEqual([], [name for name in named if not re.search(pattern, name)])
        self.assertEqual([], [name for name in ["calendar_test", "cli_test", "app_test",
                                                "far_instants_test", "sbom"]
                              if re.search(pattern, name)])

    def test_quick_is_called_as_its_usage_says(self):
        usage = (tooling.SCRIPTS / "quick").read_text().splitlines()[3]
        self.assertEqual("#   scripts/quick [--cores N]", usage)
        for line in shell_lines(CONTRIBUTING.read_text()):
            if line.startswith("scripts/quick"):
                with self.subTest(line):
                    self.assertRegex(line, r"^scripts/quick( --cores [1-9][0-9]*)?$")


if __name__ == "__main__":
    tooling.main()
