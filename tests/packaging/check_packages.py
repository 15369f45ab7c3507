#!/usr/bin/env python3
"""Checks the built packages: check_packages.py DEB ZIP.

The .deb is unpacked into a temporary root (as dpkg would install it) and its
program run; the .zip must hold the 32-bit Windows program and the README."""
import pathlib
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
deb, archive = map(pathlib.Path, sys.argv[1:3])
problems = []


def field(name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True,
                          check=True).stdout.strip()


if field("Package") != "quendal":
    problems.append("the package is not named quendal")
if field("Depends"):
    problems.append(f"a static program depends on {field('Depends')}")
with tempfile.TemporaryDirectory() as root:
    subprocess.run(["dpkg-deb", "-x", str(deb), root], check=True)
    program = pathlib.Path(root, "usr/bin/quendal")
    result = subprocess.run([str(program), "/ED", "14310"], capture_output=True)
    if (result.stdout, result.returncode) != (b"2009-3-7\n", 20090307 & 0xFF):
        problems.append(f"the unpacked program gave {result}")
    page = pathlib.Path(root, "usr/share/man/man1/quendal.1")
    if not page.is_file() or page.read_bytes() != (ROOT / "app/quendal.1").read_bytes():
        problems.append("the manual page is missing or differs")

with zipfile.ZipFile(archive) as zipped:
    names = sorted(zipped.namelist())
    top = names[0].split("/")[0] if names else ""
    if names != [f"{top}/README.md", f"{top}/quendal.exe"]:
        problems.append(f"the archive holds {names}")
    else:
        exe = zipped.read(f"{top}/quendal.exe")
        pe = struct.unpack_from("<I", exe, 0x3C)[0]
        if exe[:2] != b"MZ" or exe[pe:pe + 4] != b"PE\0\0" or \
                struct.unpack_from("<H", exe, pe + 4)[0] != 0x14C:
            problems.append("quendal.exe is not a 32-bit x86 Windows program")
        if zipped.read(f"{top}/README.md") != (ROOT / "README.md").read_bytes():
            problems.append("the archive's README differs")

print(f"{deb.name}: {field('Package')} {field('Version')}, Depends: {field('Depends') or 'none'}")
print(f"{archive.name}: {', '.join(names)}")
if problems:
    sys.exit("; ".join(problems))
