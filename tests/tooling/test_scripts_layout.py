#!/usr/bin/python3
"""The shape of scripts/: its top holds only what a person runs, each a
program that names itself and how to call it in its first lines and that
CONTRIBUTING's layout lists; what only the tools call lives in scripts/lib/,
and every command of its one Python entry runs to its usage."""
import os
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

ENTRIES = sorted(p for p in tooling.SCRIPTS.iterdir() if p.is_file())


def layout_section():
    text = (tooling.ROOT / "CONTRIBUTING.md").read_text()
    return text[text.index("## Layout"):].split("\n## ", 1)[0]


class ScriptsLayout(tooling.Work):
    def test_the_top_holds_programs_that_say_how_to_call_them(self):
        self.assertIn("package", [p.name for p in ENTRIES])
        for path in ENTRIES:
            with self.subTest(path.name):
                self.assertTrue(os.access(path, os.X_OK), "not a program: sourced files go to lib/")
                head = "\n".join(path.read_text().splitlines()[1:4])
                self.assertRegex(head, rf"(?<![\w-]){re.escape(path.name)}(?![\w-])")

    def test_contributing_lists_each_entry_with_its_purpose(self):
        section = layout_section()
        for path in ENTRIES:
            with self.subTest(path.name):
                self.assertRegex(section, rf"- `scripts/{re.escape(path.name)}`: \w")

    def test_each_command_of_tools_is_reached(self):
        tools = tooling.LIB / "tools"
        listed = self.run_script([tools])
        self.assertEqual(listed.returncode, 1)
        commands = [line.split()[0] for line in listed.stderr.splitlines()[1:]]
        self.assertIn("release-names", commands)
        for command in commands:
            with self.subTest(command):
                # No arguments: each stops with its own usage, never a traceback.
                result = self.run_script([tools, command])
                self.assertNotEqual(result.returncode, 0)
                self.assertNotIn("Traceback", result.stderr)
                self.assertIn(command, result.stderr + result.stdout)


if __name__ == "__main__":
    tooling.main()
