#!/usr/bin/env python3
"""Checks a Windows build of the program without running it: check_pe.py EXE
pe32|pe32+. It must be a console program of that format that imports the
system's own DLLs only."""
import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "oleaut32.dll", "user32.dll", "advapi32.dll",
               "ntdll.dll"}
FORMATS = {"pe32": "pei-i386", "pe32+": "pei-x86-64"}

exe, kind = sys.argv[1], sys.argv[2]
dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                      text=True, check=True).stdout
problems = []
if f"file format {FORMATS[kind]}" not in dump:
    problems.append(f"not {kind}")
if not re.search(r"^Subsystem\s+00000003\s+\(Windows CUI\)", dump, re.M):
    problems.append("not a console program")
imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
if not imports:
    problems.append("no imports found")
problems += [f"imports {name}" for name in sorted(imports - SYSTEM_DLLS)]
print(f"{exe}: {kind}, imports {', '.join(sorted(imports))}")
if problems:
    sys.exit("; ".join(problems))
