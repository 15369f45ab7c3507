#!/usr/bin/python3
"""tests/tooling/run in a scratch tree of small test modules, each test in a
process of its own: the exit status is 1 when any test fails (also one whose
module does not import, or whose process dies), else 77 when one is
skipped, else 0; a failing test's output is shown, a passing one's is not;
each group runs its own modules only."""
import os
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

MODULES = {
    "test_good.py": "class Good(unittest.TestCase):\n"
                    "    def test_one(self):\n        print('said by a good test')\n"
                    "    def test_two(self):\n        pass\n",
    "test_bad.py": "class Bad(unittest.TestCase):\n"
                   "    def test_fails(self):\n        self.fail('the planted failure')\n",
    "test_skips.py": "class Skips(unittest.TestCase):\n"
                     "    def test_skipped(self):\n        self.skipTest('no such tool')\n",
    "test_broken.py": "import no_such_module\n",
    "test_dies.py": "class Dies(unittest.TestCase):\n"
                    "    def test_exit(self):\n        os._exit(3)\n",
    # Each waits for the other to start: they pass only side by side.
    "test_meets.py": "import pathlib, time\n"
                     "class Meets(unittest.TestCase):\n"
                     "    def meet(self, me, other):\n"
                     "        pathlib.Path(me).touch()\n"
                     "        for _ in range(1200):\n"
                     "            if pathlib.Path(other).exists():\n                return\n"
                     "            time.sleep(0.1)\n"
                     "        self.fail(f'{other} never ran beside {me}')\n"
                     "    def test_a(self):\n        self.meet('a.here', 'b.here')\n"
                     "    def test_b(self):\n        self.meet('b.here', 'a.here')\n",
    "real_tools/test_real.py": "class Real(unittest.TestCase):\n"
                               "    def test_real(self):\n        pass\n",
}


class RunGroups(tooling.Work):
    def run_with(self, case, names, *groups, before=()):
        tree = self.work / case.replace(" ", "-")
        folder = tree / "tests/tooling"
        (folder / "real_tools").mkdir(parents=True)
        for runner in ["run", "run_modules.py"]:
            shutil.copy2(tooling.ROOT / "tests/tooling" / runner, folder)
        for package in [folder, folder / "real_tools"]:
            (package / "__init__.py").touch()
        for name in names:
            (folder / name).write_text("import os\nimport unittest\n\n\n" + MODULES[name])
        return self.run_script([*before, folder / "run", *groups])

    def test_exit_status_and_output(self):
        fast = ["test_good.py", "real_tools/test_real.py"]
        cases = [
            ("pass", fast, [], 0, "Ran 2 tests in 1 modules"),
            ("fail", [*fast, "test_bad.py"], [], 1, "the planted failure"),
            ("skip", [*fast, "test_skips.py"], [], 77, "skipped: tests.tooling.test_skips."
             "Skips.test_skipped: no such tool"),
            ("no import", [*fast, "test_broken.py"], [], 1, "No module named 'no_such_module'"),
            ("a process dies", [*fast, "test_dies.py"], [], 1, "FAILED: tests.tooling.test_dies"),
            ("fail, skip", [*fast, "test_bad.py", "test_skips.py"], [], 1, "the planted failure"),
            ("real tools", [*fast, "test_bad.py"], ["real-tools"], 0, "Ran 1 tests in 1 modules"),
            ("both groups", fast, ["fast", "real-tools"], 0, "Ran 3 tests in 2 modules"),
        ]
        for name, modules, groups, status, said in cases:
            with self.subTest(name):
                result = self.run_with(name, modules, *groups)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(said, result.stdout + result.stderr)
                self.assertNotIn("said by a good test", result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"the tooling tests took \d+ s\n$")


    def test_how_many_at_once(self):
        # The CPUs that it may run on, as taskset leaves them, or --cores.
        mine = len(os.sched_getaffinity(0))
        cpu = min(os.sched_getaffinity(0))
        cases = [("default", [], [], mine), ("taskset", [], ["taskset", "-c", str(cpu)], 1),
                 ("cores", ["--cores", "2"], ["taskset", "-c", str(cpu)], 2)]
        for name, args, before, cores in cases:
            with self.subTest(name):
                result = self.run_with(name, ["test_good.py"], *args, before=before)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f", {cores} at once, in ", result.stdout)
        # Two at once, whatever the machine: side by side, even on one CPU.
        result = self.run_with("meet", ["test_meets.py"], "--cores", "2",
                               before=["taskset", "-c", str(cpu)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        for bad in ["0", "two", None]:
            with self.subTest(cores=bad):
                result = self.run_with(f"bad {bad}", ["test_good.py"],
                                       *(["--cores", bad] if bad else ["--cores"]))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("--cores takes a count of one or more", result.stderr)


if __name__ == "__main__":
    tooling.main()
