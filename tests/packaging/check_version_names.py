#!/usr/bin/env python3
"""Checks the files that name the version apart from project():
check_version_names.py VERSION README MANUAL_PAGE. Every versioned file name in
the README (quendal_X_..., quendal-X-..., quendal-X.tar.gz) must name VERSION,
and the manual page's .TH line must be that of Quendal VERSION. Both files are
read in place, so they cannot take the version from the build."""
import pathlib
import re
import shlex
import sys

version, readme, manual = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
problems = []

# quendal_2.1_amd64.deb, quendal-2.1-windows-x86.zip; quendal-2.1.tar.gz
VERSIONED = re.compile(r"quendal[_-]([0-9][0-9A-Za-z.+~]*)[_-]|quendal-([0-9][0-9.]*?)\.tar\.\w+")
names = 0
for number, line in enumerate(readme.read_text().splitlines(), 1):
    for name in VERSIONED.finditer(line):
        names += 1
        if (name.group(1) or name.group(2)) != version:
            problems.append(f"{readme}:{number}: {name.group()} does not name version {version}")
if not names:
    problems.append(f"{readme}: no versioned file name found")  # the pattern would be stale

[title] = [line for line in manual.read_text().splitlines() if line.startswith(".TH ")]
# .TH title section date source manual: the source names the program's version.
fields = shlex.split(title)
if len(fields) < 5 or fields[4] != f"Quendal {version}":
    problems.append(f"{manual}: {title} does not name Quendal {version}")

print(f"{names} file names in {readme.name} and the .TH line checked against {version}")
if problems:
    sys.exit("\n".join(problems))
