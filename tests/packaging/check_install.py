#!/usr/bin/env python3
"""Checks a plain install: check_install.py BUILD_DIR installs the build into
a scratch prefix, and it must hold the program, its manual page, the README,
the licence and the notices, and nothing else (Debian's own files are for the .deb)."""
import pathlib
import subprocess
import sys
import tempfile

EXPECTED = ["bin/quendal", "share/doc/quendal/LICENSE", "share/doc/quendal/NOTICES",
            "share/doc/quendal/README.md", "share/man/man1/quendal.1.gz"]

with tempfile.TemporaryDirectory() as prefix:
    subprocess.run(["cmake", "--install", sys.argv[1], "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    installed = sorted(str(p.relative_to(prefix)) for p in pathlib.Path(prefix).rglob("*")
                       if not p.is_dir())
print("installed:", ", ".join(installed))
if installed != EXPECTED:
    sys.exit(f"expected {EXPECTED}")
