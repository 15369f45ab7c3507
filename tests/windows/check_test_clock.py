#!/usr/bin/env python3
"""Checks, without running them, that the test clock takes the system's
place: check_test_clock.py PROGRAM TEST_CLOCK_PROGRAM. The program must
import GetLocalTime from KERNEL32 (so the import tables are read right), the
test-clock program must not: where it still does, its cases read the real
clock and compare the real date."""
import re
import subprocess
import sys


def imports(exe):
    """{DLL name in lower case: {imported names}}, from objdump's import tables."""
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                          text=True, check=True).stdout
    tables = {}
    for dll, rows in re.findall(r"^\s*DLL Name: (\S+)\n(.*?)(?=^\s*$)", dump, re.M | re.S):
        names = re.findall(r"^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", rows, re.M)
        tables.setdefault(dll.lower(), set()).update(names)
    return tables


program, test_clock = sys.argv[1], sys.argv[2]
problems = []
if "GetLocalTime" not in imports(program).get("kernel32.dll", set()):
    problems.append(f"{program} does not import GetLocalTime from KERNEL32: the tables were not read")
# Every program imports from KERNEL32: without its table, "not imported" is
# no finding.
test_clock_imports = imports(test_clock)
if "kernel32.dll" not in test_clock_imports:
    problems.append(f"{test_clock} shows no imports from KERNEL32: the tables were not read")
elif "GetLocalTime" in test_clock_imports["kernel32.dll"]:
    problems.append(f"{test_clock} imports GetLocalTime from KERNEL32: its clock is the real one")
else:
    print(f"{test_clock}: GetLocalTime replaced")
if problems:
    sys.exit("; ".join(problems))
