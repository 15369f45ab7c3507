#!/usr/bin/env python3
"""The program end to end: output bytes and exit status for each command line.

QUENDAL is the real program; QUENDAL_FIXED_CLOCK is the same entry reading its
clock from QUENDAL_TEST_CLOCK; QUENDAL_FAILING_STARTUP has a framework that
does not start. QUENDAL_EMULATOR, when set, is the command that runs a foreign
target's programs. QUENDAL_VERSION is project()'s version, which fills the
golden usage screen's placeholder. Linux keeps the low 8 bits of an exit code,
so the expected codes are compared that way.
"""
import datetime
import os
import pathlib
import shlex
import subprocess
import unittest

EMULATOR = shlex.split(os.environ.get("QUENDAL_EMULATOR", ""))
PROGRAM = os.environ["QUENDAL"]
FIXED_CLOCK = os.environ["QUENDAL_FIXED_CLOCK"]
FAILING_STARTUP = os.environ["QUENDAL_FAILING_STARTUP"]
USAGE = (pathlib.Path(__file__).parent.parent / "golden" / "usage.txt").read_bytes().replace(
    b"@PROJECT_VERSION@", os.environ["QUENDAL_VERSION"].encode())
RANGE = b"Value must be 0 ~ 2932896\n"


def run(program, args, env=None, **kwargs):
    return subprocess.run([*EMULATOR, program, *args], capture_output=True, env=env, **kwargs)


def reading(year, month, day, hour=12, minute=0, second=0, dow=0, ms=0):
    """A clock reading, in the record's field order."""
    return f"{year} {month} {dow} {day} {hour} {minute} {second} {ms}"


MARCH_7_2009 = reading(2009, 3, 7, dow=6, ms=250)

# (clock reading, arguments, output, exit code)
CASES = [
    (MARCH_7_2009, [], b"2009-03-07", 0),
    (MARCH_7_2009, ["/YMD"], b"2009-03-07", 0),
    (MARCH_7_2009, ["/ymd"], b"2009-03-07", 0),
    (MARCH_7_2009, ["/YDM"], b"2009-07-03", 0),
    (MARCH_7_2009, ["/DMY"], b"07-03-2009", 0),
    (MARCH_7_2009, ["/DYM"], b"07-2009-03", 0),
    (MARCH_7_2009, ["/dYm"], b"07-2009-03", 0),
    (MARCH_7_2009, ["/MDY"], b"03-07-2009", 0),
    (MARCH_7_2009, ["/MYD"], b"03-2009-07", 0),
    (MARCH_7_2009, ["/Y"], b"2009", 2009),
    (MARCH_7_2009, ["/y"], b"2009", 2009),
    (MARCH_7_2009, ["/M"], b"3", 3),
    (MARCH_7_2009, ["/D"], b"7", 7),
    (MARCH_7_2009, ["/E"], b"14310", 14310),
    (MARCH_7_2009, ["/e"], b"14310", 14310),
    (MARCH_7_2009, ["/ED", "14310"], b"2009-3-7\n", 20090307),
    (MARCH_7_2009, ["/ed", "5"], b"1970-1-6\n", 19700106),
    # The clock plays no part in "/ED".
    (MARCH_7_2009, ["/ED", "0"], b"1970-1-1\n", 19700101),
    (MARCH_7_2009, ["/ED", "42"], b"1970-2-12\n", 19700212),
    (MARCH_7_2009, ["/ED", "10957"], b"2000-1-1\n", 20000101),
    (MARCH_7_2009, ["/ED", "2932896"], b"9999-12-31\n", 99991231),
    (MARCH_7_2009, ["/ED", " 42"], b"1970-2-12\n", 19700212),
    (MARCH_7_2009, ["/ED", "+5"], b"1970-1-6\n", 19700106),
    (MARCH_7_2009, ["/ED", "-0"], b"1970-1-1\n", 19700101),
    (MARCH_7_2009, ["/ED", "00042"], b"1970-2-12\n", 19700212),
    *[(MARCH_7_2009, ["/ED", text], RANGE, 1)
      for text in ["2932897", "-1", "99999999999", "-99999999999", "", "abc", "42xyz",
                   "0x10", "5 days", "42 ", "1e3", "٣"]],
    # Nothing else is an option: the usage screen, exit code 0.
    *[(MARCH_7_2009, args, USAGE, 0)
      for args in [["/?"], ["/YM"], ["/YMDX"], ["-Y"], ["Y"], [" /Y"], ["/Y "], ["/ED"], [""],
                   ["/"], ["/?/"], ["/Y", "5"], ["/ED", "5", "6"], ["/X", "/Y", "/Z"],
                   ["/\xe9"], ["/y\u0131"], ["/" + "Y" * 100_000]]],
    # A leap day, the last second of a day, days around 1970 and 1899-12-30.
    (reading(2000, 2, 29, 0), [], b"2000-02-29", 0),
    (reading(2000, 2, 29, 0), ["/E"], b"11016", 11016),
    (reading(2010, 1, 31, 23, 59, 59, ms=999), ["/E"], b"14640", 14640),
    (reading(2010, 1, 31, 23, 59, 59, ms=999), ["/D"], b"31", 31),
    (reading(1970, 1, 1, 0), ["/E"], b"0", 0),
    (reading(1969, 12, 31, 0, 0, 1), ["/E"], b"0", 0),
    (reading(1969, 12, 31, 0, 0, 0), ["/E"], b"-1", -1),
    (reading(1969, 12, 31, 0, 0, 0), ["/YDM"], b"1969-31-12", 0),
    (reading(1899, 12, 29, 6), [], b"1899-12-29", 0),
    (reading(1899, 12, 29, 6), ["/E"], b"-25569", -25569),
    (reading(100, 1, 1, 0), ["/MDY"], b"01-01-0100", 0),
    (reading(9999, 12, 31, 23, 59, 59), ["/E"], b"2932896", 2932896),
    # A reading that names no date: every component is -1.
    *[(bad, args, out, code)
      for bad in [reading(2001, 2, 29), reading(2009, 13, 1), reading(2009, 3, 7, 24),
                  reading(0, 0, 0, 0), reading(65535, 65535, 65535, 65535, 65535, 65535)]
      for args, out, code in [([], b"-0001--01--01", 0), (["/DMY"], b"-01--01--0001", 0),
                              (["/Y"], b"-1", -1), (["/M"], b"-1", -1), (["/D"], b"-1", -1),
                              (["/ED", "1"], b"1970-1-2\n", 19700102)]],
    # /E reads no status: an unreadable clock leaves the unset date, 1899-12-30.
    *[(bad, ["/E"], b"-25569", -25569) for bad in [reading(2001, 2, 29), reading(0, 0, 0, 0)]],
]


class FixedClock(unittest.TestCase):
    def test_each_command_line(self):
        for clock, args, output, code in CASES:
            with self.subTest(clock=clock, args=[a[:20] for a in args]):
                result = run(FIXED_CLOCK, args, env={"QUENDAL_TEST_CLOCK": clock})
                self.assertEqual(output, result.stdout)
                self.assertEqual(code & 0xFF, result.returncode)
                self.assertEqual(b"", result.stderr)

    def test_arguments_reach_the_program_as_bytes(self):
        # Bytes above 0x7F are no letters: never upper-cased, never an option.
        for arg in [b"/\xff", b"/\x80Y", b"/y\xe9", b"\xc3\xa9"]:
            with self.subTest(arg=arg):
                result = run(FIXED_CLOCK, [arg], env={"QUENDAL_TEST_CLOCK": MARCH_7_2009})
                self.assertEqual((USAGE, 0, b""),
                                 (result.stdout, result.returncode, result.stderr))

    def test_failed_startup_reports_and_reads_no_clock(self):
        for args in [[], ["/Y"], ["/ED", "5"]]:
            with self.subTest(args=args):
                result = run(FAILING_STARTUP, args)
                self.assertEqual("심각한 오류: MFC를 초기화하지 못했습니다.\n".encode(),
                                 result.stdout)
                self.assertEqual(1, result.returncode)  # not the clock's abort
                self.assertEqual(b"", result.stderr)


def local_today(tz):
    out = subprocess.run(["date", "+%F"], capture_output=True, check=True,
                         env={"TZ": tz}).stdout.decode().strip()
    return datetime.date.fromisoformat(out)


class RealProgram(unittest.TestCase):
    def run_on_today(self, args, tz):
        """Runs the program and the system's date until both see the same day."""
        for _ in range(3):
            before = local_today(tz)
            result = run(PROGRAM, args, env={"TZ": tz})
            if local_today(tz) == before:
                return before, result
        self.fail("the day kept changing")

    def test_today_agrees_with_the_system_clock(self):
        forms = {
            (): "{d:%Y-%m-%d}", ("/YMD",): "{d:%Y-%m-%d}", ("/dmy",): "{d:%d-%m-%Y}",
            ("/MYD",): "{d:%m-%Y-%d}", ("/Y",): "{d.year}", ("/M",): "{d.month}",
            ("/D",): "{d.day}", ("/E",): "{e}",
        }
        for tz in ["UTC", "XYZ-14", "XYZ+12"]:
            for args, form in forms.items():
                with self.subTest(tz=tz, args=args):
                    today, result = self.run_on_today(list(args), tz)
                    elapsed = (today - datetime.date(1970, 1, 1)).days
                    self.assertEqual(form.format(d=today, e=elapsed).encode(), result.stdout)
                    expected = {"/Y": today.year, "/M": today.month, "/D": today.day,
                                "/E": elapsed}.get(args[0] if args else "", 0)
                    self.assertEqual(expected & 0xFF, result.returncode)

    def test_usage_screen_matches_the_golden_file(self):
        for args in [["/?"], ["/nonsense"], ["/Y", "/M", "/D"]]:
            with self.subTest(args=args):
                result = run(PROGRAM, args)
                self.assertEqual((USAGE, 0, b""),
                                 (result.stdout, result.returncode, result.stderr))

    def test_day_count_commands(self):
        for args, output, code in [(["/ED", "2932896"], b"9999-12-31\n", 99991231),
                                   (["/ED", "2932897"], RANGE, 1),
                                   (["/ED", "42xyz"], RANGE, 1)]:
            with self.subTest(args=args):
                result = run(PROGRAM, args)
                self.assertEqual((output, code & 0xFF), (result.stdout, result.returncode))

    def test_hostile_surroundings_change_nothing_but_the_output(self):
        def closing(fd):
            return lambda: os.close(fd)

        cases = [
            ("stdout closed", dict(stdout=None, preexec_fn=closing(1))),
            ("stdout full", dict(stdout=open("/dev/full", "wb"))),  # noqa: SIM115
            ("stdin closed", dict(preexec_fn=closing(0))),
            ("stdin a pipe", dict(input=b"pending input\n")),
            ("stdin empty", dict(stdin=subprocess.DEVNULL)),
        ]
        for name, kwargs in cases:
            for args, code in [(["/E"], None), (["/ED", "14310"], 20090307), (["/?"], 0),
                               (["/ED", "x"], 1)]:
                with self.subTest(surroundings=name, args=args):
                    kwargs = dict(kwargs)
                    result = subprocess.run([*EMULATOR, PROGRAM, *args], stderr=subprocess.PIPE,
                                            stdout=kwargs.pop("stdout", subprocess.PIPE),
                                            **kwargs)
                    self.assertEqual(b"", result.stderr)
                    if code is not None:
                        self.assertEqual(code & 0xFF, result.returncode)
                    self.assertGreaterEqual(result.returncode, 0)  # no signal

    def test_stdin_shared_with_a_script_keeps_its_place(self):
        # A script reading lines from a file calls the program between reads.
        # The file is written into TMPDIR itself, and removed.
        path = pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / f"quendal-stdin-{os.getpid()}"
        path.write_bytes(b"first line\nsecond line\n")
        try:
            with open(path, "rb", buffering=0) as stdin:
                stdin.read(11)
                result = subprocess.run([*EMULATOR, PROGRAM, "/Y"], stdin=stdin,
                                        capture_output=True)
                self.assertEqual(b"", result.stderr)
                self.assertEqual(11, os.lseek(stdin.fileno(), 0, os.SEEK_CUR))
        finally:
            path.unlink()


if __name__ == "__main__":
    unittest.main()
