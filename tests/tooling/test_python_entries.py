#!/usr/bin/python3
"""The Python programs under scripts/ and scripts/lib/: each starts with the interpreter that
BUILDINFO names (/usr/bin/python3), the shell scripts run Python by that
path too, and a program imports without running, so that a test can reach
its functions. The modules of scripts/lib/quendal_tools are no programs: they
too run nothing on import, and an entry that imports them writes no
bytecode beside them."""
import importlib
import pathlib
import re
import runpy
import sys
import unittest.mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# A command that runs python3 from PATH: "python3 -", "python3 FILE".
PATH_PYTHON = re.compile(r"(?<![\w/.-])python3[ \t]+[-\w\"'$./]")
# An entry's import of the package.
IMPORTS_PACKAGE = re.compile(r"^(?:from|import)[ \t]+quendal_tools\b", re.M)


def scripts(language):
    """The programs: the files of scripts/ and scripts/lib/, not the package,
    by their first line (a shell script's, or a sourced one's shellcheck
    directive); a table that a reader reads is neither."""
    for path in sorted(p for folder in (tooling.SCRIPTS, tooling.LIB)
                       for p in folder.iterdir() if p.is_file()):
        first = path.read_text().split("\n", 1)[0]
        python = "python" in first
        shell = not python and (first.startswith("#!") or first.startswith("# shellcheck shell="))
        if (python, shell)[language != "python"]:
            yield path, first


class PythonEntries(unittest.TestCase):
    def test_each_starts_with_the_interpreter_that_buildinfo_names(self):
        for path, first in scripts("python"):
            with self.subTest(path.name):
                self.assertEqual(first, "#!/usr/bin/python3")

    def test_the_shell_scripts_run_python_by_that_path(self):
        for path, _ in scripts("shell"):
            for number, line in enumerate(path.read_text().splitlines(), 1):
                if not line.lstrip().startswith("#"):
                    with self.subTest(f"{path.name}:{number}"):
                        self.assertIsNone(PATH_PYTHON.search(line), line)

    def test_each_imports_without_running(self):
        for path, _ in scripts("python"):
            with self.subTest(path.name), unittest.mock.patch.object(sys, "argv", [path.name]):
                try:
                    names = runpy.run_path(str(path), run_name="imported")
                except SystemExit as stop:
                    self.fail(f"importing it ran it: {stop}")
                self.assertTrue(callable(names.get("main")))

    def test_each_module_imports_without_running(self):
        modules = sorted((tooling.LIB / "quendal_tools").glob("*.py"))
        self.assertIn("notices.py", [module.name for module in modules])
        for module in modules:
            with self.subTest(module.name), unittest.mock.patch.object(sys, "argv", ["x"]):
                try:
                    importlib.import_module(f"quendal_tools.{module.stem}")
                except SystemExit as stop:
                    self.fail(f"importing it ran it: {stop}")

    def test_an_entry_writes_no_bytecode_beside_the_package(self):
        for path, _ in scripts("python"):
            text = path.read_text()
            imported = IMPORTS_PACKAGE.search(text)
            if imported:
                with self.subTest(path.name):
                    self.assertIn("\nsys.dont_write_bytecode = True\n", text[:imported.start()])


if __name__ == "__main__":
    tooling.main()
