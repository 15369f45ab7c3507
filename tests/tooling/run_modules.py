"""tests/tooling/run's runner: run_modules.py [--cores N] GROUP... finds the
tests of the groups, runs each test in a child process of its own, at most N
at once (by default as many as the CPUs that it may run on), and sums up a
module a line; run_modules.py --child ID...
is one such child, which prints its counts as JSON on its last line.
Exit status: 1 if any test failed, else 77 if any was skipped, else 0."""
import concurrent.futures
import json
import os
import subprocess
import sys
import time
import unittest

REAL_TOOLS = "tests.tooling.real_tools."


def tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from tests(test)
        else:
            yield test


def child(ids):
    # The modules are named from the top of the tree, as discover names them.
    sys.path[0] = os.getcwd()
    suite = unittest.defaultTestLoader.loadTestsFromNames(ids)
    result = unittest.TextTestRunner(stream=sys.stderr).run(suite)
    print(json.dumps({"run": result.testsRun, "failed": len(result.failures + result.errors)
                      + len(result.unexpectedSuccesses),
                      "skipped": [[test.id(), why] for test, why in result.skipped]}))
    return 0 if result.wasSuccessful() else 1


def run_tests(ids):
    """IDS in a child process: its counts, its time and, if it failed, its output."""
    begun = time.monotonic()
    ran = subprocess.run([sys.executable, "-B", __file__, "--child", *ids],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL)
    lines = ran.stdout.splitlines()
    try:
        counts = json.loads(lines[-1])
    except (IndexError, ValueError):
        # A child that died before its counts: each of its tests counts as failed.
        counts = {"run": len(ids), "failed": len(ids), "skipped": []}
    if ran.returncode != 0 and not counts["failed"]:
        counts["failed"] = 1
    output = "\n".join(lines[:-1] + [ran.stderr]) if counts["failed"] else ""
    return counts, time.monotonic() - begun, output


def main(args):
    cores = len(os.sched_getaffinity(0))
    if args[:1] == ["--cores"]:
        if len(args) < 2 or not args[1].isdigit() or int(args[1]) < 1:
            sys.exit("tests/tooling/run: --cores takes a count of one or more")
        cores, args = int(args[1]), args[2:]
    groups = args or ["fast"]
    found = list(tests(unittest.defaultTestLoader.discover("tests/tooling", top_level_dir=".")))
    chosen = {"fast": [t for t in found if not t.id().startswith(REAL_TOOLS)],
              "real-tools": [t for t in found if t.id().startswith(REAL_TOOLS)]}
    unknown = [g for g in groups if g not in chosen]
    if unknown:
        sys.exit(f"tests/tooling/run: no group {unknown[0]!r}: fast or real-tools")
    # A module that fails to import is found as a test that fails: it stays in,
    # and runs here, where it fails as found.
    modules, broken = {}, []
    for test in (t for g in dict.fromkeys(groups) for t in chosen[g]):
        if isinstance(test, unittest.loader._FailedTest):
            broken.append(test)
        else:
            modules.setdefault(test.id().rsplit(".", 2)[0], []).append(test.id())
    begun = time.monotonic()
    run = failed = 0
    skipped = []
    if broken:
        result = unittest.TextTestRunner().run(unittest.TestSuite(broken))
        run, failed = result.testsRun, len(result.failures + result.errors)
    # Each test in a process of its own, so that one module's slow tests do
    # not run one after the other; a module's line once all of them are done.
    left = {module: len(ids) for module, ids in modules.items()}
    summed = {module: [0, 0, 0.0, []] for module in modules}
    with concurrent.futures.ThreadPoolExecutor(max_workers=cores) as pool:
        # The modules with most tests first, as the likeliest to take longest.
        futures = {pool.submit(run_tests, [test]): module
                   for module, ids in sorted(modules.items(), key=lambda m: -len(m[1]))
                   for test in ids}
        for future in concurrent.futures.as_completed(futures):
            module = futures[future]
            counts, seconds, output = future.result()
            run += counts["run"]
            failed += counts["failed"]
            skipped += counts["skipped"]
            total = summed[module]
            total[0] += counts["run"]
            total[1] += counts["failed"]
            total[2] = max(total[2], seconds)
            if output:
                total[3].append(output)
            left[module] -= 1
            if not left[module]:
                print(f"{'FAILED' if total[1] else 'ok'}: {module}: {total[0]} tests, "
                      f"{total[2]:.1f} s", flush=True)
                for text in total[3]:
                    print(text, flush=True)
    print(f"Ran {run} tests in {len(modules)} modules, {cores} at once, in "
          f"{time.monotonic() - begun:.1f} s: "
          + (f"FAILED ({failed} failed)" if failed else "OK"))
    for test, why in skipped:
        print(f"skipped: {test}: {why}", file=sys.stderr)
    return 1 if failed else 77 if skipped else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--child"]:
        sys.exit(child(sys.argv[2:]))
    sys.exit(main(sys.argv[1:]))
