#!/usr/bin/python3
"""scripts/quick with stub cmake, ctest, Wine prefix, lint and tooling tests,
on a PATH that holds nothing else of the kind: every part runs and passes,
each held to the cores that --cores gives, and the tests that need what the
tier lacks are left out and listed once; a failing step fails quick, names
its part and stops the others, as a signal does, their processes gone when
it returns; a part whose tools are missing is skipped, saying what it
needs, and never counted as passed; a test that skipped itself is named
with its reason and leaves its part incomplete; without cmake nothing runs."""
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# Each stub records what it was asked to do, and the cores that it was told,
# hangs where $STUBS/hang holds that line (with a process that ignores TERM,
# and its process group in $STUBS/group), has its part killed where
# $STUBS/kill does, and fails where $STUBS/fail does, once the hanging one
# is there.
FAILS = """echo "$step: ${CMAKE_BUILD_PARALLEL_LEVEL:-} $*" >>"$STUBS/told"
if grep -qxF "$step" "$STUBS/hang"; then
  read -r _ _ _ _ group _ </proc/$$/stat
  echo "$group" >"$STUBS/group"
  (trap '' TERM; exec sleep 300) &
  touch "$STUBS/hanging"
  wait
fi
if grep -qxF "$step" "$STUBS/fail" "$STUBS/kill"; then
  if [ -s "$STUBS/hang" ]; then
    for _ in $(seq 1200); do [ -e "$STUBS/hanging" ] && break; sleep 0.1; done
  fi
  # A part that a signal kills: its own shell, which would write its status.
  if grep -qxF "$step" "$STUBS/kill"; then kill -KILL "$PPID"; fi
  exit 1
fi"""
CMAKE = f'''
if [ "$1" = --build ]; then step="build $3"; else step="configure $2"; fi
echo "$step" >>"$STUBS/ran"
{FAILS} || exit 1
mkdir -p "build/${{step#* }}"
[ "$step" != "configure debug" ] || echo "[]" >build/debug/compile_commands.json
'''
CTEST = f'''
if [ "$3" = --show-only=json-v1 ]; then
  cat "$STUBS/listed.json"
  exit 0
fi
step="test $2"
echo "$step" >>"$STUBS/ran"
results="$STUBS/results-$2.xml"
[ -f "$results" ] || results="$STUBS/passed.xml"
cat "$results" >"build/$2/quick-tests.xml"
{FAILS}
'''
PASSED = '<testsuite><testcase name="calendar_test" status="run"/></testsuite>'
RECORDS = f'step="$(basename "$0") $1"; echo "$step" >>"$STUBS/ran"; {FAILS}'
TOOLING = f'''
step="tooling ${{*: -1}}"
echo "$step" >>"$STUBS/ran"
if grep -qx "tooling skips" "$STUBS/skip"; then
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
        self.tree = self.copy_scripts("quick", "lib/prerequisites", "lib/prerequisites.txt",
                                      "lib/process-groups")
        self.stubs = self.work / "stubs"
        self.bin = self.stubs / "bin"
        tooling.stub(self.tree / "scripts/lib", "wine-prefix", RECORDS)
        tooling.stub(self.tree / "scripts", "lint", RECORDS)
        tooling.stub(self.tree / "tests/tooling", "run", TOOLING)
        (self.tree / "scripts/lib/wine-env").write_text('wine_env() { wine_boot=$STUBS/wine64; }\n')
        self.stubs.mkdir()
        # As the real ctest writes them: a test of the tier, one that skipped
        # itself and one that needs the network.
        real = tooling.real_ctest(self.work)
        (self.stubs / "passed.xml").write_text(PASSED)
        (self.stubs / "skipped.xml").write_text(real["junit"])
        (self.stubs / "listed.json").write_text(real["json"])
        self.system = tooling.link_tools(self.work / "system", "bash", "dirname", "nproc", "rm",
                                         "mkdir", "mv", "sleep", "sed", "sort", "grep", "cat",
                                         "basename", "awk", "cut", "touch", "seq")

    def quick(self, fail=(), missing=(), hang=(), skip=(), kill=(), args=(), before=(),
              interrupt=False):
        """Runs scripts/quick with stubs: (a result with returncode, stdout
        and stderr, the steps that ran). INTERRUPT sends it SIGINT once the
        hanging step hangs."""
        for name, lines in [("fail", fail), ("hang", hang), ("skip", skip), ("kill", kill)]:
            (self.stubs / name).write_text("".join(f"{line}\n" for line in lines))
        for name in ["ran", "told", "hanging", "group"]:
            (self.stubs / name).unlink(missing_ok=True)
        shutil.rmtree(self.bin, ignore_errors=True)
        for tool, body in TOOLS.items():
            if tool not in missing:
                tooling.stub(self.bin, tool, body or "exit 0")
        # The loader that the stub wine-env names.
        (self.stubs / "wine64").unlink(missing_ok=True)
        if "wine64" not in missing:
            tooling.stub(self.stubs, "wine64", "exit 0")
        command = [*before, self.tree / "scripts/quick", *args]
        environment = {"STUBS": str(self.stubs), "PATH": f"{self.bin}:{self.system}",
                       "quick_grace": "1"}
        if interrupt:
            result = self.interrupted(command, environment)
        else:
            result = self.run_script(command, path=[self.bin, self.system], env=environment,
                                     timeout=300)
        ran = self.stubs / "ran"
        return result, ran.read_text().splitlines() if ran.exists() else []

    def interrupted(self, command, environment):
        # Ctrl-C's SIGINT, which a shell that started this test in the
        # background may have left ignored: bash could not trap it then.
        process = subprocess.Popen([str(c) for c in command], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env={**os.environ, **environment},
                                   preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        for _ in range(3000):
            if (self.stubs / "hanging").exists() or process.poll() is not None:
                break
            time.sleep(0.1)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=300)
        return subprocess.CompletedProcess(command, process.returncode, out, err)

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
        result, ran = self.quick(args=["--cores", "3"])
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual({part: "passed" for part in PARTS}, self.verdicts(result.stdout))
        for preset in ["release", "debug", "sanitize", "windows-x64"]:
            steps = [f"configure {preset}", f"build {preset}", f"test {preset}"]
            self.assertEqual(steps, [step for step in ran if step.endswith(f" {preset}")])
        self.assertIn("tooling fast", ran)
        self.assertLess(ran.index("configure debug"), ran.index("lint build/debug"))
        self.assertLess(ran.index("wine-prefix up"), ran.index("test windows-x64"))
        self.assertEqual("wine-prefix down", ran[-1])
        # Each part held to the cores given: builds, ctest, the runner, lint.
        told = (self.stubs / "told").read_text().splitlines()
        self.assertIn("build release: 3 --build --preset release", told)
        self.assertIn("tooling fast: 3 --cores 3 fast", told)
        self.assertIn("lint build/debug: 3 build/debug", told)
        self.assertIn("test sanitize: 3 --preset sanitize -j 3 "
                      "-LE ^(network|packaging|wine32|qemu)$ --output-junit quick-tests.xml", told)
        # What needs the network is left to the full run, listed once.
        self.assertRegex(result.stdout, r"\nleft to the full run \(scripts/test\)[^\n]*:\n"
                         r"  sbom_validator \(network\) in release debug sanitize windows-x64\n")
        self.assertEqual(1, result.stdout.count("sbom_validator"))
        # Without --cores, the CPUs that it may run on.
        cpu = min(os.sched_getaffinity(0))
        result, _ = self.quick(before=[shutil.which("taskset"), "-c", str(cpu)])
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("tooling fast: 1 --cores 1 fast",
                      (self.stubs / "told").read_text().splitlines())

    def test_cores_that_it_refuses(self):
        for args in [["--cores"], ["--cores", "0"], ["--cores", "two"], ["--jobs", "2"]]:
            with self.subTest(args=args):
                result, ran = self.quick(args=args)
                self.assertEqual((2, "usage: scripts/quick [--cores N]\n"),
                                 (result.returncode, result.stderr))
                self.assertEqual([], ran)

    def test_a_failing_step_fails_quick_names_its_part_and_stops_the_others(self):
        self.needs_googletest()
        # The step that fails, the part that it fails, the part that hangs
        # until the failure stops it.
        for step, failed, hangs in [
                ("killed: build release", "release", "test debug"),
                ("configure debug", "debug", "test release"),
                ("build sanitize", "sanitize", "tooling fast"),
                ("test release", "release", "lint build/debug"),
                ("test windows-x64", "windows-x64", "test release"),
                ("wine-prefix up", "windows-x64", "build debug"),
                ("tooling fast", "tooling", "test windows-x64"),
                ("lint build/debug", "lint", "test sanitize")]:
            with self.subTest(step):
                # What an earlier run listed is no part of this one's table.
                for preset in ["release", "debug", "sanitize", "windows-x64"]:
                    (self.tree / "build" / preset).mkdir(parents=True, exist_ok=True)
                    shutil.copy(self.stubs / "listed.json",
                                self.tree / "build" / preset / "quick-tests.json")
                killed = step.startswith("killed: ")
                result, ran = self.quick(fail=[] if killed else [step], hang=[hangs],
                                         kill=[step.removeprefix("killed: ")] if killed else [])
                self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                verdicts = self.verdicts(result.stdout)
                self.assertEqual("FAILED", verdicts.pop(failed))
                stopped = {"build": "debug", "lint": "lint", "test": hangs.split()[-1],
                           "tooling": "tooling"}[hangs.split()[0]]
                self.assertEqual("stopped", verdicts.pop(stopped))
                # The rest passed, unless the failure stopped them first; lint
                # waits for debug's configure, which it cannot lint without.
                self.assertLessEqual(set(verdicts.values()), {"passed", "stopped", "FAILED"})
                others = {part for part, v in verdicts.items() if v == "FAILED"}
                self.assertLessEqual(others, {"lint"} if failed == "debug" else set(),
                                     result.stdout + "".join(
                                         (self.tree / f"build/quick/{part}.log").read_text()
                                         for part in sorted(others)))
                self.assertIn(f"quick: failed: {failed}", result.stderr)
                if step.split()[-2] in ("configure", "build"):
                    self.assertNotRegex(result.stdout, rf"left to the full run[^$]* in [^\n]*\b{failed}\b")
                if step == "wine-prefix up":
                    self.assertNotIn("test windows-x64", ran)
                self.assertGroupGone()

    def test_a_signal_stops_every_part(self):
        self.needs_googletest()
        result, ran = self.quick(hang=["test debug"], interrupt=True)
        self.assertEqual(130, result.returncode, result.stdout + result.stderr)
        self.assertIn("quick: stopped by a signal", result.stderr)
        self.assertEqual("stopped", self.verdicts(result.stdout)["debug"])
        self.assertEqual("wine-prefix down", ran[-1])
        self.assertGroupGone()

    def assertGroupGone(self):
        """Once quick has returned, no process of the hanging step's group
        runs, reaped or not."""
        group = (self.stubs / "group").read_text().strip()
        self.assertEqual([], tooling.group_running(group),
                         f"processes of a stopped part's group {group} still run")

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
            shutil.copy(self.stubs / "skipped.xml", self.stubs / f"results-{preset}.xml")
        result, _ = self.quick(skip=["tooling skips"])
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
