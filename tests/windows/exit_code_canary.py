#!/usr/bin/env python3
"""A test that must fail, run the way the Windows drivers are run:
exit_code_canary.py PROGRAM WINE_RUN...

It runs the Windows program's refused day count through Wine and exits with
the program's exit code, 1, and its test expects failure. Should the harness
or Wine ever swallow exit codes again, it exits 0 and its test goes red."""
import subprocess
import sys

program, wine_run = sys.argv[1], sys.argv[2:]
result = subprocess.run([*wine_run, program, "/ED", "2932897"], stdin=subprocess.DEVNULL,
                        capture_output=True)
print(f"exit code {result.returncode}, output {result.stdout!r}")
sys.exit(result.returncode)
