#!/usr/bin/env python3
"""A driver that is told to fail: exit_code_canary.py CODE exits with CODE.

It is added to the tests exactly as the Windows drivers are, and its test
expects failure. Should the harness ever swallow a driver's exit code again
(Wine, started in front of a Unix program, returns 0 whatever it exits with),
the canary's test goes red."""
import sys

code = int(sys.argv[1])
print(f"exiting with {code}, as told")
sys.exit(code)
