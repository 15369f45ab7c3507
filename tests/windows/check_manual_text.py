#!/usr/bin/env python3
"""The build's manual text, quendal.txt, reads right with `type` in a
console on code page 437 or 850 (tests/support/console_text.py):
check_manual_text.py TEXT."""
import pathlib
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
import console_text  # noqa: E402

text = pathlib.Path(sys.argv[1])
found = console_text.problems(text.read_bytes())
if found:
    sys.exit(f"{text}: " + "; ".join(found))
print(f"{text}: ASCII with CR LF line ends, no byte order mark, no word broken")
