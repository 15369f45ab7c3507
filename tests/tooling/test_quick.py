#!/usr/bin/python3
"""scripts/quick with stub cmake, ctest, Wine prefix, lint and tooling tests,
on a PATH that holds nothing else of the kind: every part runs and passes;
a failing step fails quick and names its part, and the others still run;
a part whose tools are missing is skipped, saying what it needs, and never
counted as passed; a test that skipped itself is named with its reason and
leaves its part incomplete; without cmake nothing runs."""
import pathlib
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# Each stub records what it was asked to do, and fails where $STUBS/fail
# holds that line.
FAILS = '! grep -qxF "$step" "$STUBS/fail"'
CMAKE = f'''
if [ "$1" = --build ]; then step="build $3"; else step="configure $2"; fi
echo "$step" >>"$STUBS/ran"
{FAILS} || exit 1
mkdir -p "build/${{step#* }}"
[ "$step" != "configure debug" ] || echo "[]" >build/debug/compile_commands.json
'''
CTEST = f'''
step="test $2"
echo "$step" >>"$STUBS/ran"
results="$STUBS/results-$2.xml"
[ -f "$results" ] || results="$STUBS/passed.xml"
cat "$results" >"build/$2/quick-tests.xml"
{FAILS}
'''
PASSED = '<testsuite><testcase name="calendar_test" status="run"/></testsuite>'
SKIPPED = '''<testsuite><testcase name="calendar_test" status="run"/>
<testcase name="far_instants_test" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>
<system-out>running
skipped: no zone file /usr/share/zoneinfo/UTC: install tzdata
</system-out></testcase></testsuite>'''
RECORDS = f'step="$(basename "$0") $1"; echo "$step" >>"$STUBS/ran"; {FAILS}'
TOOLING = f'''
step="tooling $1"
echo "$step" >>"$STUBS/ran"
if grep -qx "tooling skips" "$STUBS/fail"; then
  echo "skipped: tests.tooling.test_x.X.test_y: no frobnicator" >&2
  exit 77
fi
{FAILS}
'''
PARTS = ["release", "debug", "sanitize", "tooling", "windows-x64", "lint"]
TOOLS = {"cmake": CMAKE, "ctest": CTEST, "ninja": "", "g++": "",
         "x86_64-w64-mingw32-g++-posix": "", "groff": "", "clang-format": "",
         "clang-tidy": "", "shellcheck": ""}
GOOGLETEST = pathlib.Path("/usr/src/googletest/CMakeLists.txt")


class Quick(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts("quick", "lib/prerequisites", "lib/prerequisites.txt")
        self.stubs = self.work / "stubs"
        self.bin = self.stubs / "bin"
        tooling.stub(self.tree / "scripts/lib", "wine-prefix", RECORDS)
        tooling.stub(self.tree / "scripts", "lint", RECORDS)
        tooling.stub(self.tree / "tests/tooling", "run", TOOLING)
        (self.tree / "scripts/lib/wine-env").write_text('wine_env() { wine_boot=$STUBS/wine64; }\n')
        self.stubs.mkdir()
        (self.stubs / "passed.xml").write_text(PASSED)
        self.system = tooling.link_tools(self.work / "system", "bash", "dirname", "nproc", "rm",
                                         "mkdir", "sleep", "sed", "sort", "grep", "cat",
                                         "basename", "awk", "cut")

    def quick(self, fail=(), missing=()):
        (self.stubs / "fail").write_text("".join(f"{line}\n" for line in fail))
        (self.stubs / "ran").unlink(missing_ok=True)
        shutil.rmtree(self.bin, ignore_errors=True)
        for tool, body in TOOLS.items():
            if tool not in missing:
                tooling.stub(self.bin, tool, body or "exit 0")
        # The loader that the stub wine-env names.
        (self.stubs / "wine64").unlink(missing_ok=True)
        if "wine64" not in missing:
            tooling.stub(self.stubs, "wine64", "exit 0")
        result = self.run_script([self.tree / "scripts/quick"], path=[self.bin, self.system],
                                 env={"STUBS": str(self.stubs)}, timeout=120)
        ran = self.stubs / "ran"
        return result, ran.read_text().splitlines() if ran.exists() else []

    def verdicts(self, output):
        """Each part's verdict in the summary, by part."""
        summary = output.split("in all:\n", 1)[1]
        return {line.split()[0]: line.split()[1] for line in summary.splitlines()
                if line.startswith("  ") and line.split()[0] in PARTS}

    def needs_googletest(self):
        if not GOOGLETEST.exists():
            self.skipTest(f"no {GOOGLETEST}: quick skips windows-x64 here, whatever the stubs")

    def test_every_part_runs_and_passes(self):
        self.needs_googletest()
        result, ran = self.quick()
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual({part: "passed" for part in PARTS}, self.verdicts(result.stdout))
        for preset in ["release", "debug", "sanitize", "windows-x64"]:
            steps = [f"configure {preset}", f"build {preset}", f"test {preset}"]
            self.assertEqual(steps, [step for step in ran if step.endswith(f" {preset}")])
        self.assertIn("tooling fast", ran)
        self.assertLess(ran.index("configure debug"), ran.index("lint build/debug"))
        self.assertLess(ran.index("wine-prefix up"), ran.index("test windows-x64"))
        self.assertEqual("wine-prefix down", ran[-1])

    def test_a_failing_step_fails_quick_and_names_its_part(self):
        self.needs_googletest()
        for step, failed in [("configure debug", {"debug", "lint"}),
                             ("build sanitize", {"sanitize"}), ("test release", {"release"}),
                             ("test windows-x64", {"windows-x64"}),
                             ("wine-prefix up", {"windows-x64"}), ("tooling fast", {"tooling"}),
                             ("lint build/debug", {"lint"})]:
            with self.subTest(step):
                result, ran = self.quick(fail=[step])
                self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                expected = {part: "FAILED" if part in failed else "passed" for part in PARTS}
                self.assertEqual(expected, self.verdicts(result.stdout))
                self.assertIn("quick: failed:", result.stderr)
                if step == "wine-prefix up":
                    self.assertNotIn("test windows-x64", ran)

    def test_a_part_whose_tools_are_missing_is_skipped_and_says_what_it_needs(self):
        for missing, part, needs in [
                ("x86_64-w64-mingw32-g++-posix", "windows-x64", "g++-mingw-w64-x86-64"),
                # The Windows configure formats the manual's text.
                ("groff", "windows-x64", "groff"),
                ("wine64", "windows-x64", "wine64"), ("clang-tidy", "lint", "clang-tidy"),
                ("shellcheck", "lint", "shellcheck")]:
            with self.subTest(missing):
                if part == "windows-x64" and missing == "wine64":
                    self.needs_googletest()
                result, ran = self.quick(missing=[missing])
                self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                self.assertEqual("skipped", self.verdicts(result.stdout)[part])
                self.assertRegex(result.stdout,
                                 rf"\n  {part} +skipped +needs [^\n]*{re.escape(needs)}")
                self.assertIn("sudo apt-get install --no-install-recommends", result.stdout)
                step = {"windows-x64": "wine-prefix", "lint": "lint"}[part]
                self.assertEqual([], [line for line in ran if line.startswith(step)])

    def test_a_skipped_test_is_named_with_its_reason_and_its_part_is_incomplete(self):
        for preset in ["release", "debug"]:
            (self.stubs / f"results-{preset}.xml").write_text(SKIPPED)
        result, _ = self.quick(fail=["tooling skips"])
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        verdicts = self.verdicts(result.stdout)
        self.assertEqual(("incomplete", "incomplete", "incomplete", "passed"),
                         (verdicts["release"], verdicts["debug"], verdicts["tooling"],
                          verdicts["sanitize"]))
        self.assertIn("\n  far_instants_test in release debug: skipped: no zone file "
                      "/usr/share/zoneinfo/UTC: install tzdata\n", result.stdout)
        self.assertIn("\n  tests.tooling.test_x.X.test_y in tooling: no frobnicator\n",
                      result.stdout)

    def test_without_cmake_nothing_runs(self):
        result, ran = self.quick(missing=["cmake"])
        self.assertEqual(1, result.returncode)
        self.assertIn("quick: nothing can build without cmake", result.stderr)
        self.assertIn("sudo apt-get install --no-install-recommends cmake ", result.stderr)
        self.assertEqual([], ran)
        self.assertFalse((self.tree / "build").exists())


if __name__ == "__main__":
    tooling.main()
