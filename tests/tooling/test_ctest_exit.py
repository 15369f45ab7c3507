#!/usr/bin/python3
"""How a test driver ends, as ctest reads it (tests/support/facts.py): 1 when
a case failed or none ran, 77 when one skipped, else 0; where every case
skipped, the reasons alone are the output."""
import pathlib
import subprocess
import sys
import textwrap

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

CASES = {
    "passes": "def test_passes(self):\n    pass\n",
    "skips": "def test_skips(self):\n    self.skipTest('no validator here')\n",
    "fails": "def test_fails(self):\n    self.fail('the planted failure')\n",
}


class CtestExit(tooling.Work):
    def run_driver(self, *cases):
        body = "".join(CASES[case] for case in cases) or "pass\n"
        driver = self.work / "driver.py"
        driver.write_text(
            "import sys\nimport unittest\n"
            f"sys.path.insert(0, {str(tooling.ROOT / 'tests/support')!r})\n"
            "from facts import run_as_ctest_reads\n\n\n"
            "class Cases(unittest.TestCase):\n" + textwrap.indent(body, "    ") +
            "\n\nrun_as_ctest_reads(unittest.defaultTestLoader.loadTestsFromTestCase(Cases))\n")
        return subprocess.run([sys.executable, driver], capture_output=True, text=True)

    def test_status_and_output(self):
        # cases: status, what stdout is, a text of unittest's report on stderr or None
        table = [
            (["skips"], 77, "skipped: no validator here\n", None),
            (["passes", "skips"], 77, "skipped: no validator here\n", "Ran 2 tests"),
            (["passes"], 0, "", "Ran 1 test"),
            (["passes", "fails"], 1, "", "the planted failure"),
            (["skips", "fails"], 1, "", "the planted failure"),
            ([], 1, "", "no case ran"),
        ]
        for cases, status, stdout, report in table:
            with self.subTest(cases=cases):
                result = self.run_driver(*cases)
                self.assertEqual((status, stdout), (result.returncode, result.stdout),
                                 result.stderr)
                if report is None:
                    self.assertEqual("", result.stderr)
                else:
                    self.assertIn(report, result.stderr)


if __name__ == "__main__":
    tooling.main()
