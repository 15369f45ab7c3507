#!/usr/bin/env python3
"""The real clock code on instants far from today: QUENDAL_KERNEL_CLOCK is
the program with only the kernel's clock replaced (QUENDAL_TEST_INSTANT, in
seconds since 1970), so the system's localtime_r and zone files turn the
instant into a date. QUENDAL_EMULATOR, when set, is the command that runs a
foreign target's program. The program's zone files are those of TZDIR, else
of /usr/share/zoneinfo; the leap-second zone the test compiles itself with
zic, so that it does not hang on which package ships right/UTC.

The expected dates come from Python's datetime and zoneinfo, not from the
program's code. Linux keeps the low 8 bits of an exit code. The exit code
is 77, which ctest reads as skipped, with one line that names the package,
when the zone files are missing."""
import datetime
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import zoneinfo

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from facts import exit_as_ctest_reads  # noqa: E402

PROGRAM = [*shlex.split(os.environ.get("QUENDAL_EMULATOR", "")), os.environ["QUENDAL_KERNEL_CLOCK"]]
UTC = datetime.timezone.utc
EPOCH = datetime.date(1970, 1, 1)
ZONE_FILES = os.environ.get("TZDIR", "/usr/share/zoneinfo")
# UTC with one leap second, at the end of 2016.
LEAP_SECONDS = "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n"
LEAP_ZONE = "Zone\tLeapUTC\t0\t-\tUTC\n"


def utc(*fields):
    return int(datetime.datetime(*fields, tzinfo=UTC).timestamp())


INSTANTS = {
    "last second of a signed 32-bit count": utc(2038, 1, 19, 3, 14, 7),
    "first second past it": utc(2038, 1, 19, 3, 14, 8),
    "past an unsigned 32-bit count": utc(2106, 2, 7, 6, 28, 16),
    "2100-02-28, 2100 no leap year": utc(2100, 2, 28, 12),
    "2100-03-01": utc(2100, 3, 1, 12),
    "near the end of the range": utc(9999, 12, 30, 12),
}
# Daylight saving time, and a zone 14 hours east of UTC.
ZONES = ["UTC", "America/New_York", "Pacific/Kiritimati"]


def run(instant, zone, args):
    result = subprocess.run([*PROGRAM, *args], capture_output=True,
                            env={"QUENDAL_TEST_INSTANT": str(instant), "TZ": zone,
                                 "TZDIR": ZONE_FILES})
    return result.stdout, result.stderr, result.returncode


class FarInstants(unittest.TestCase):
    def check_day(self, instant, zone, day):
        elapsed = (day - EPOCH).days
        for args, output, code in [([], f"{day:%Y-%m-%d}", 0), (["/E"], str(elapsed), elapsed),
                                   (["/Y"], str(day.year), day.year)]:
            with self.subTest(instant=instant, zone=zone, args=args):
                self.assertEqual((output.encode(), b"", code & 0xFF), run(instant, zone, args))

    def test_each_instant_in_each_zone(self):
        for name, instant in INSTANTS.items():
            for zone in ZONES:
                local = datetime.datetime.fromtimestamp(instant, zoneinfo.ZoneInfo(zone))
                with self.subTest(name):
                    self.check_day(instant, zone, local.date())

    def test_a_leap_second_reads_as_the_last_second_of_its_day(self):
        zic = shutil.which("zic", path=f"{os.environ.get('PATH', '')}:/usr/sbin:/sbin")
        self.assertIsNotNone(zic, "zic (libc-bin) compiles the leap-second zone")
        with tempfile.TemporaryDirectory() as folder:
            for name, text in [("leapseconds", LEAP_SECONDS), ("zone", LEAP_ZONE)]:
                with open(os.path.join(folder, name), "w", encoding="ascii") as file:
                    file.write(text)
            subprocess.run([zic, "-d", folder, "-L", os.path.join(folder, "leapseconds"),
                            os.path.join(folder, "zone")], check=True)
            zone = os.path.join(folder, "LeapUTC")
            # glibc reads a zone it cannot open as plain UTC: the leap second
            # would then be 2017-01-01 and fail below, not pass unseen.
            self.assertTrue(os.path.exists(zone))
            # With the one leap second counted, 1483228800 is 2016-12-31
            # 23:59:60 (zoneinfo ignores leap seconds).
            self.check_day(utc(2016, 12, 31, 23, 59, 59) + 1, zone, datetime.date(2016, 12, 31))

if __name__ == "__main__":
    # Without them zoneinfo ends in a traceback about a Python module.
    for zone in ZONES:
        if not os.path.isfile(os.path.join(ZONE_FILES, zone)):
            print(f"skipped: no zone file {os.path.join(ZONE_FILES, zone)}: install tzdata")
            sys.exit(77)
    exit_as_ctest_reads(unittest.main(exit=False).result)
