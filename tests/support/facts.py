"""What the Python test drivers share: the fixed time of packages that are
never published, a path as Wine names it, and the exit status that ctest
reads."""
import pathlib
import sys

# SOURCE_DATE_EPOCH of the test packages: 2026-01-01 00:00:00 UTC.
EPOCH = 1767225600


def windows_path(path):
    """PATH, resolved, on Wine's Z: drive, which is the Unix root."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def exit_as_ctest_reads(result):
    """Ends a driver with the unittest RESULT of its cases: 1 if one failed,
    else 77, ctest's skipped, if one skipped, each reason on a line of its own
    after every other, else 0."""
    if not result.wasSuccessful():
        sys.exit(1)
    for _, why in result.skipped:
        print(f"skipped: {why}", flush=True)
    sys.exit(77 if result.skipped else 0)
