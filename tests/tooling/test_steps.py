#!/usr/bin/python3
"""scripts/lib/steps, scripts/test's scheduler, on stub steps: independent
steps run side by side, a step waits for its needs and for cores, each
writes its own log and is told its share of the cores; a failing step (an
exit status, or a test that skipped itself) shows its log's tail, stops the
steps still running, process groups and all, starts no other and fails the
run, as a signal does; the closing table names every step."""
import os
import pathlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

STEPS = tooling.LIB / "steps"
# A member of the step group that lives on for as many looks as the file
# dying holds, each look taking one, beside the real ones.
DYING = """eval "real_members() $(declare -f group_members | tail -n +2)"
group_members() {
  local left
  read -r left <dying
  if [ "$left" -gt 0 ]; then echo 4242; echo $((left - 1)) >dying; fi
  real_members "$1"
}"""
# ./meet A B: step A waits for step B to start, so that both must run at once.
MEET = """touch "$1.here"
for _ in $(seq 300); do [ -e "$2.here" ] && exit 0; sleep 0.1; done
echo "$2 never ran beside $1"
exit 1"""
# ./long NAME OTHER: a step that meets OTHER and runs on, with a process
# that ignores TERM, and says whether TERM reached it (NAME.terminated) and
# its process group (NAME.group).
LONG = """trap 'touch "$1.terminated"; exit 1' TERM
read -r _ _ _ _ group _ </proc/$$/stat
echo "$group" >"$1.group"
(trap '' TERM; exec sleep 300) &
./meet "$1" "$2"
wait"""


class Steps(tooling.Work):
    def run_steps(self, declarations, cores=4, memory=4000, wait=None):
        """Runs a bash script that declares DECLARATIONS and runs them, in
        the scratch folder; (exit status, stdout, stderr)."""
        tooling.stub(self.work, "meet", MEET)
        tooling.stub(self.work, "long", LONG)
        script = self.work / "run"
        script.write_text(f"set -euo pipefail\nsteps_total_cores={cores}\n"
                          f"steps_total_memory={memory}\nsteps_grace=1\nsource {STEPS}\n"
                          "trap 'echo restored' EXIT\n" + declarations + "\nrun_steps\n")
        process = subprocess.Popen(["bash", script], cwd=self.work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if wait:
            wait(process)
        out, err = process.communicate(timeout=120)
        return process.returncode, out, err

    def table(self, out):
        """The closing table, step: verdict, after it the chain and the
        run's own line."""
        rows = out.split("== steps\n", 1)[1].splitlines()
        self.assertEqual(rows[0].split(), ["step", "seconds", "verdict"])
        self.assertRegex(rows[-3], r"^the longest chain: ")
        self.assertRegex(rows[-2], r"^the run took [0-9]+ s on [0-9]+ cores$")
        return {row.split()[0]: row.split(None, 2)[2] for row in rows[1:-3]}

    def log(self, name):
        return (self.work / "build/logs" / f"{name}.log").read_text()

    def test_steps_that_pass(self):
        status, out, err = self.run_steps("""
step first 2 100 - ./meet first second
step second 2 100 - ./meet second first
step after 4 100 first,second bash -c '[ -e first.here ] && [ -e second.here ] && echo "on $CMAKE_BUILD_PARALLEL_LEVEL"'
step alone 9 100 - echo big""")
        self.assertEqual((status, err), (0, ""), out)
        self.assertEqual(self.table(out), dict.fromkeys(["first", "second", "after", "alone"],
                                                        "passed"))
        self.assertEqual(out.splitlines()[-1], "restored")
        # Told its share, and one that asks for more than the machine gets it all.
        self.assertEqual(self.log("after"), "on 4\n")
        self.assertIn("== alone started, on 4 of 4 cores", out)

    def test_what_keeps_steps_apart(self):
        # Each would fail beside the other: the cores, the memory, a need.
        apart = """mkdir held; sleep 0.5; rmdir held"""
        cases = {
            "cores": f"step a 2 10 - bash -c '{apart}'\nstep b 2 10 - bash -c '{apart}'",
            "memory": f"step a 1 600 - bash -c '{apart}'\nstep b 1 600 - bash -c '{apart}'",
            "need": f"step a 1 10 - bash -c '{apart}'\nstep b 1 10 a bash -c '{apart}'",
        }
        # A step that has ended gives its cores and memory back: the two
        # after it must meet.
        status, out, err = self.run_steps("""step a 2 600 - true
step b 1 400 a ./meet b c
step c 1 400 a ./meet c b""", cores=2, memory=1000)
        self.assertEqual((status, err), (0, ""), out)
        for why, declarations in cases.items():
            with self.subTest(why):
                status, out, err = self.run_steps(declarations, cores=3, memory=1000)
                self.assertEqual((status, err), (0, ""), out)
        # The last to end, and the need that it waited for.
        self.assertRegex(out, r"\nthe longest chain: a \([0-9]+ s\) > b \([0-9]+ s\)\n")

    def test_a_failing_step_stops_the_run(self):
        # Each case: the failing step's line, and its log's last 40 lines shown.
        cases = {
            "exit status": ("seq 100; exit 3", "FAILED (exit status 3)"),
            # ctest's own line, its time after it.
            "skipped test": ("seq 100; cat ctest.out", "FAILED (a test skipped itself)"),
        }
        (self.work / "ctest.out").write_text(tooling.real_ctest(self.work)["console"])
        for why, (command, verdict) in cases.items():
            with self.subTest(why):
                status, out, err = self.run_steps(f"""
step long 1 100 - ./long long fails
step longer 1 100 - ./long longer fails
step fails 1 100 - bash -c './meet fails long && ./meet fails longer; {command}'
step later 1 100 fails true""")
                self.assertEqual(status, 1, out)
                self.assertEqual(self.table(out), {"long": "stopped", "longer": "stopped",
                                                   "fails": verdict, "later": "not run"})
                self.assertIn("\nthe longest chain: no step passed\n", out)
                shown = err.split(f"== fails {verdict} after ", 1)[1].splitlines()[1:]
                self.assertEqual(shown, self.log("fails").splitlines()[-40:])
                self.assertNotIn("\n60\n", err)
                self.assertEqual(out.splitlines()[-1], "restored")
                self.assertStopped("long")
                self.assertStopped("longer")

    def test_a_stop_returns_once_the_step_is_gone(self):
        # Looks left to a member that dies slowly: the run returns only once
        # it is gone; one that never dies is named once the wait is over.
        for looks, gone in [(5, True), (1000000, False)]:
            with self.subTest(looks=looks):
                (self.work / "dying").write_text(f"{looks}\n")
                status, out, err = self.run_steps(f"""steps_gone=1
{DYING}
step long 1 100 - ./long long fails
step fails 1 100 - bash -c './meet fails long; exit 1'""")
                self.assertEqual(status, 1, out + err)
                self.assertEqual(self.table(out), {"long": "stopped",
                                                   "fails": "FAILED (exit status 1)"})
                left = int((self.work / "dying").read_text())
                named = "== long: still running 1 s after KILL: 4242\n" in err
                self.assertEqual((left == 0, named), (gone, not gone), err)
                self.assertStopped("long")

    def test_a_signal_stops_the_run(self):
        def interrupt(process):
            deadline = time.monotonic() + 60
            while not (self.work / "long.here").exists() and time.monotonic() < deadline:
                time.sleep(0.1)
            process.send_signal(signal.SIGTERM)
        status, out, err = self.run_steps("""
step long 1 100 - ./long long never
step later 1 100 long true""", wait=interrupt)
        self.assertEqual(status, 130, out + err)
        self.assertEqual(self.table(out), {"long": "stopped", "later": "not run"})
        self.assertEqual(out.splitlines()[-1], "restored")
        self.assertStopped("long")

    def test_a_step_that_cannot_be_declared(self):
        cases = {
            "step: later needs sooner, which is not declared before it":
                "step later 1 10 sooner true\nstep sooner 1 10 - true",
            "step: twice declared twice": "step twice 1 10 - true\nstep twice 1 10 - true",
            "usage: step NAME CORES MEMORY NEEDS COMMAND...": "step none 0 10 - true",
        }
        for message, declarations in cases.items():
            with self.subTest(message):
                status, out, err = self.run_steps(declarations)
                self.assertEqual((status, err), (2, message + "\n"))

    def assertStopped(self, name):
        """Long step NAME had TERM, and what ignored it, KILL: once the run
        has returned, no process of its group runs, reaped or not."""
        self.assertTrue((self.work / f"{name}.terminated").exists(), f"{name} had no TERM")
        group = (self.work / f"{name}.group").read_text().strip()
        self.assertEqual([], tooling.group_running(group),
                         f"processes of a stopped step's group {group} still run")


if __name__ == "__main__":
    tooling.main()
