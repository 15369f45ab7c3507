"""What the Python test drivers share: the fixed time of packages that are
never published, a path as Wine names it, a manual page as man shows it,
and the exit status that ctest reads."""
import io
import os
import pathlib
import subprocess
import sys
import unittest

# SOURCE_DATE_EPOCH of the test packages: 2026-01-01 00:00:00 UTC.
EPOCH = 1767225600


def windows_path(path):
    """PATH, resolved, on Wine's Z: drive, which is the Unix root."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def man_text(page):
    """The manual page at PAGE as man (man-db) shows it on an 80-column
    terminal without hyphenation, with no bold or underline kept: what a
    Windows package's quendal.txt must read as, its CR LF line ends aside."""
    return subprocess.run(["man", "--nh", "-l", str(page)], capture_output=True, check=True,
                          env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8",
                               "MAN_KEEP_FORMATTING": ""}).stdout


def exit_as_ctest_reads(result):
    """Ends a driver with the unittest RESULT of its cases: 1 if one failed or
    none ran, else 77, ctest's skipped, if one skipped, each reason on a line
    of its own after every other, else 0."""
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun == 0:
        # A choice of cases that picks none proves nothing.
        sys.exit("no case ran")
    for _, why in result.skipped:
        print(f"skipped: {why}", flush=True)
    sys.exit(77 if result.skipped else 0)


def run_as_ctest_reads(suite):
    """Runs SUITE and ends as exit_as_ctest_reads does. Where every case
    skipped, unittest's report is left out: the reasons alone are the
    output, as every other skipped test's one line."""
    report = io.StringIO()
    result = unittest.TextTestRunner(stream=report).run(suite)
    if not result.wasSuccessful() or len(result.skipped) < result.testsRun:
        sys.stderr.write(report.getvalue())
    exit_as_ctest_reads(result)
