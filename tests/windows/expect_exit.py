#!/usr/bin/env python3
"""Runs a command and passes only on the exit code it is told to expect:
expect_exit.py CODE COMMAND [ARGUMENT...]. It prints what it got; a command
that cannot start fails too."""
import subprocess
import sys

expected, command = int(sys.argv[1]), sys.argv[2:]
try:
    got = subprocess.run(command, stdin=subprocess.DEVNULL).returncode
except OSError as error:
    sys.exit(f"could not start {command[0]}: {error}")
print(f"expected exit code {expected}, got {got}")
sys.exit(0 if got == expected else 1)
