#!/usr/bin/env python3
"""Checks a plain install: check_install.py BUILD_DIR static|dynamic installs
the build into a scratch prefix, and it must hold the program, its manual
page, the README, the scripting guide, the licence and, from a static program alone, the
notices, and nothing else (Debian's own files are for the .deb). cmake
--install also writes install_manifest.txt into BUILD_DIR."""
import pathlib
import subprocess
import sys
import tempfile

build, linking = sys.argv[1], sys.argv[2]
EXPECTED = ["bin/quendal", "share/doc/quendal/LICENSE",
            *(["share/doc/quendal/NOTICES"] if linking == "static" else []),
            "share/doc/quendal/README.md", "share/doc/quendal/scripting.md",
            "share/man/man1/quendal.1.gz"]

with tempfile.TemporaryDirectory() as prefix:
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    installed = sorted(str(p.relative_to(prefix)) for p in pathlib.Path(prefix).rglob("*")
                       if not p.is_dir())
print("installed:", ", ".join(installed))
if installed != EXPECTED:
    sys.exit(f"expected {EXPECTED}")
