#!/usr/bin/env python3
"""The Windows program as a batch script calls it, under Wine's cmd.exe:
test_batch.py all|subset WINE_RUN... Every case runs in one batch file (CRLF
line ends); each output is redirected to a file of its own and %errorlevel% is
written beside it, so bytes and the whole 32-bit exit code are checked.

"subset" runs the commands that prove the program, for machines where each
Windows process takes about a minute (32-bit code under QEMU), in three
batch files side by side, each in a cmd.exe of its own. The batch files and
outputs go into a scratch folder in the build folder, beside the program,
and Wine runs in the build's own prefix."""
import concurrent.futures
import datetime
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from facts import windows_path  # noqa: E402

SCOPE, WINE_RUN = sys.argv[1], sys.argv[2:]
PROGRAM = pathlib.Path(os.environ["QUENDAL_EXE"])
FIXED_CLOCK = pathlib.Path(os.environ["QUENDAL_FIXED_CLOCK_EXE"])
FAILING_STARTUP = pathlib.Path(os.environ["QUENDAL_FAILING_STARTUP_EXE"])
HERE = pathlib.Path(__file__).parent
USAGE = (HERE.parent / "golden" / "usage.txt").read_bytes().replace(
    b"@PROJECT_VERSION@", os.environ["QUENDAL_VERSION"].encode()).replace(b"\n", b"\r\n")
RANGE = b"Value must be 0 ~ 2932896\r\n"
STARTUP_MESSAGE = "심각한 오류: MFC를 초기화하지 못했습니다.\r\n".encode()
ENV = {**os.environ, "TZ": "UTC"}


def batch_argument(arg):
    return f'"{arg}"' if arg == "" or " " in arg else arg


def run_batch(commands):
    """Runs each (program, arguments[, clock reading]) in one batch file; gives
    (output, errorlevel) each."""
    with tempfile.TemporaryDirectory(dir=PROGRAM.parent) as work:
        work = pathlib.Path(work)
        lines = ["@echo off"]
        for i, (program, args, *clock) in enumerate(commands):
            if clock:
                lines.append(f"set QUENDAL_TEST_CLOCK={clock[0]}")
            call = " ".join([f'"{windows_path(program)}"', *map(batch_argument, args)])
            lines.append(f'{call} >"{windows_path(work / f"{i}.out")}"')
            # The redirection first: "echo 5>file" would redirect handle 5.
            lines.append(f'>"{windows_path(work / f"{i}.code")}" echo %errorlevel%')
        script = work / "cases.cmd"
        script.write_bytes(("\r\n".join(lines) + "\r\n").encode())
        # cmd's own exit code is the last %errorlevel%: the files tell it all.
        subprocess.run([*WINE_RUN, "cmd", "/c", windows_path(script)], env=ENV,
                       stdin=subprocess.DEVNULL, capture_output=True)
        return [((work / f"{i}.out").read_bytes(), int((work / f"{i}.code").read_text()))
                for i in range(len(commands))]


# (arguments, output, %errorlevel%)
FIXED_CASES = [
    (["/ED", "0"], b"1970-1-1\r\n", 19700101),
    (["/ED", "42"], b"1970-2-12\r\n", 19700212),
    (["/ed", "14310"], b"2009-3-7\r\n", 20090307),
    (["/ED", "2932896"], b"9999-12-31\r\n", 99991231),
    (["/ED", " 42"], b"1970-2-12\r\n", 19700212),
    (["/ED", "+5"], b"1970-1-6\r\n", 19700106),
    *[(["/ED", text], RANGE, 1) for text in ["2932897", "-1", "99999999999", "", "abc", "42xyz",
                                             "0x10", "5 days"]],
    *[(args, USAGE, 0) for args in [["/?"], ["/YM"], ["/YMDX"], ["-Y"], ["/ED"], ["/Y", "5"],
                                    ["/ED", "5", "6"], [""]]],
]


def reading(year, month, day, hour=12, minute=0, second=0):
    """A clock reading, in the record's field order (day of week 0)."""
    return f"{year} {month} 0 {day} {hour} {minute} {second} 0"


# (clock reading, arguments, output, %errorlevel%): all 32 bits, -1 included.
CLOCK_CASES = [
    (reading(2009, 3, 7), ["/DMY"], b"07-03-2009", 0),
    (reading(2009, 3, 7), ["/Y"], b"2009", 2009),
    (reading(2009, 3, 7), ["/E"], b"14310", 14310),
    (reading(9999, 12, 31, 23, 59, 59), ["/E"], b"2932896", 2932896),
    (reading(1969, 12, 31, 0), ["/E"], b"-1", -1),
    (reading(2001, 2, 29), [], b"-0001--01--01", 0),
    (reading(2001, 2, 29), ["/Y"], b"-1", -1),
    (reading(2009, 13, 1), ["/M"], b"-1", -1),
    (reading(2009, 3, 7, 24), ["/D"], b"-1", -1),
]


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date()


def elapsed(day):
    return (day - datetime.date(1970, 1, 1)).days


def on_one_day(commands):
    """Runs the batch until it starts and ends on the same day; gives that day
    and the results."""
    for _ in range(3):
        before = utc_today()
        results = run_batch(commands)
        if utc_today() == before:
            return before, results
    raise AssertionError("the day kept changing")


class ChosenSubset(unittest.TestCase):
    def test_commands_that_prove_the_program(self):
        cases = [
            (PROGRAM, ["/dmy"], lambda d: (f"{d:%d-%m-%Y}".encode(), 0)),
            (PROGRAM, ["/Y"], lambda d: (str(d.year).encode(), d.year)),
            (PROGRAM, ["/E"], lambda d: (str(elapsed(d)).encode(), elapsed(d))),
            (PROGRAM, ["/ED", "14310"], lambda d: (b"2009-3-7\r\n", 20090307)),
            (PROGRAM, ["/ED", "2932897"], lambda d: (RANGE, 1)),
            (PROGRAM, ["/ED", "42xyz"], lambda d: (RANGE, 1)),
            (PROGRAM, ["/?"], lambda d: (USAGE, 0)),
            (FAILING_STARTUP, ["/Y"], lambda d: (STARTUP_MESSAGE, 1)),
        ]
        # The test clock that the full suite's cases rest on, once.
        clock_cases = [(FIXED_CLOCK, ["/DMY"], lambda d: (b"07-03-2009", 0))]
        commands = ([(program, args) for program, args, _ in cases] +
                    [(program, args, reading(2009, 3, 7)) for program, args, _ in clock_cases])
        # Three batch files at once: one of them all took ten minutes.
        size = -(-len(commands) // 3)
        batches = [commands[i:i + size] for i in range(0, len(commands), size)]
        with concurrent.futures.ThreadPoolExecutor(len(batches)) as pool:
            runs = list(pool.map(on_one_day, batches))
        results = [(day, result) for day, batch in runs for result in batch]
        for (program, args, expected), (day, result) in zip(cases + clock_cases, results,
                                                            strict=True):
            with self.subTest(program=program.name, args=args):
                self.assertEqual(expected(day), result)


class BatchScripts(unittest.TestCase):
    def test_set_clock_readings_reach_errorlevel_in_full(self):
        results = run_batch([(FIXED_CLOCK, args, clock) for clock, args, _, _ in CLOCK_CASES])
        for (clock, args, output, code), result in zip(CLOCK_CASES, results):
            with self.subTest(clock=clock, args=args):
                self.assertEqual((output, code), result)

    def test_fixed_outputs_and_errorlevels(self):
        results = run_batch([(PROGRAM, args) for args, _, _ in FIXED_CASES])
        for (args, output, code), result in zip(FIXED_CASES, results):
            with self.subTest(args=args):
                self.assertEqual((output, code), result)

    def test_today_in_every_form_agrees_with_the_linux_clock(self):
        forms = [([], "{d:%Y-%m-%d}", 0), (["/YMD"], "{d:%Y-%m-%d}", 0),
                 (["/YDM"], "{d:%Y-%d-%m}", 0), (["/dmy"], "{d:%d-%m-%Y}", 0),
                 (["/DYM"], "{d:%d-%Y-%m}", 0), (["/MDY"], "{d:%m-%d-%Y}", 0),
                 (["/MYD"], "{d:%m-%Y-%d}", 0), (["/Y"], "{d.year}", "year"),
                 (["/M"], "{d.month}", "month"), (["/D"], "{d.day}", "day"),
                 (["/E"], "{e}", "elapsed")]
        before, results = on_one_day([(PROGRAM, args) for args, _, _ in forms])
        codes = {"year": before.year, "month": before.month, "day": before.day,
                 "elapsed": elapsed(before)}
        for (args, form, code), result in zip(forms, results):
            with self.subTest(args=args):
                output = form.format(d=before, e=elapsed(before)).encode()  # no line end
                self.assertEqual((output, codes.get(code, code)), result)

    def test_failed_startup_message_is_readable(self):
        [result] = run_batch([(FAILING_STARTUP, ["/Y"])])
        self.assertEqual((STARTUP_MESSAGE, 1), result)

    def test_script_reads_year_and_date_through_errorlevel(self):
        today = utc_today()
        with tempfile.TemporaryDirectory(dir=PROGRAM.parent) as work:
            wrapper = pathlib.Path(work) / "wrapper.cmd"
            wrapper.write_bytes(
                f'@set "PATH={windows_path(PROGRAM.parent)};%PATH%"\r\n'
                f'@call "{windows_path(HERE / "errorlevel.cmd")}"\r\n'.encode())
            result = subprocess.run([*WINE_RUN, "cmd", "/c", windows_path(wrapper)], env=ENV,
                                    stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(f"year {today.year}, day 14310 is 20090307\r\n".encode(),
                         result.stdout)


if __name__ == "__main__":
    tests = {"all": "BatchScripts", "subset": "ChosenSubset"}[SCOPE]
    unittest.main(argv=[sys.argv[0], "-v", tests])
