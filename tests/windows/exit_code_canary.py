#!/usr/bin/env python3
"""A driver that is told to fail: exit_code_canary.py CODE exits with CODE.

expect_exit.py runs it to show that it passes on the code it expects and
fails on another, and both checks are added to the tests exactly as the
Windows drivers are. Should the harness ever swallow a driver's exit code
again (Wine, started in front of a Unix program, returns 0 whatever it exits
with), the check that must fail is seen to pass, and its test goes red."""
import sys

code = int(sys.argv[1])
print(f"exiting with {code}, as told")
sys.exit(code)
