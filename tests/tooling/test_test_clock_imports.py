#!/usr/bin/python3
"""tests/windows/check_test_clock.py, with a stub objdump that prints each
"program" (a file holding the import tables as objdump prints them): a test
clock program that imports GetLocalTime fails, in whatever case the DLL's
name is written, and so does one whose KERNEL32 table is not found, where a
miss would read as "replaced"."""
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

CHECK = tooling.ROOT / "tests/windows/check_test_clock.py"


def tables(*dlls):
    """Import tables as objdump -p prints them: (DLL name, [function...])."""
    return "".join(f"\tDLL Name: {dll}\n\tvma:  Hint/Ord Member-Name Bound-To\n"
                   + "".join(f"\t2473{i}\t  {100 + i}  {name}\n" for i, name in enumerate(names))
                   + "\n" for dll, names in dlls)


REAL = tables(("KERNEL32.dll", ["CloseHandle", "GetLocalTime", "GetTimeZoneInformation"]),
              ("msvcrt.dll", ["printf"]))


class TestClockImports(tooling.Work):
    def test_a_test_clock_that_reads_the_real_clock_fails(self):
        bin = tooling.stub(self.work / "bin", "x86_64-w64-mingw32-objdump", 'cat "$2"').parent
        replaced = tables(("KERNEL32.dll", ["CloseHandle", "GetTimeZoneInformation"]),
                          ("msvcrt.dll", ["printf"]))
        cases = [
            ("replaced", REAL, replaced, 0, "test-clock.exe: GetLocalTime replaced\n", ""),
            ("imported", REAL, REAL, 1, "",
             "test-clock.exe imports GetLocalTime from KERNEL32: its clock is the real one\n"),
            ("imported, in upper case", REAL, REAL.replace("KERNEL32.dll", "KERNEL32.DLL"), 1, "",
             "test-clock.exe imports GetLocalTime from KERNEL32: its clock is the real one\n"),
            ("no KERNEL32 table", REAL, tables(("msvcrt.dll", ["printf"])), 1, "",
             "test-clock.exe shows no imports from KERNEL32: the tables were not read\n"),
            ("the program's tables unread", replaced, replaced, 1,
             "test-clock.exe: GetLocalTime replaced\n",
             "quendal.exe does not import GetLocalTime from KERNEL32: the tables were not read\n"),
        ]
        for name, program, test_clock, status, out, err in cases:
            with self.subTest(name):
                (self.work / "quendal.exe").write_text(program)
                (self.work / "test-clock.exe").write_text(test_clock)
                result = self.run_script(["/usr/bin/python3", "-B", CHECK, "quendal.exe",
                                          "test-clock.exe"], cwd=self.work,
                                         path=[bin, *os.environ["PATH"].split(os.pathsep)])
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (status, out, err))


if __name__ == "__main__":
    tooling.main()
