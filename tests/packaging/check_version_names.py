#!/usr/bin/env python3
"""Checks the files that name the version apart from project():
check_version_names.py VERSION README MANUAL_PAGE DEBIAN_CHANGELOG
[DOCUMENT...]. Every versioned file name in the README and in each DOCUMENT
(quendal_ or quendal- and a version: quendal_X_amd64.deb,
quendal-X-windows-x64.zip, quendal-X.tar.gz, quendal_X.orig.tar.gz.asc,
quendal-X.cdx.json, the folder quendal-X) must name VERSION, and a guide of
the source tree (the README, CONTRIBUTING.md, docs/) that names one must be
among them; the manual page's .TH line must be that of Quendal VERSION, and
the Debian source package's top changelog entry that of quendal
VERSION-REVISION. The files are read in place, so they cannot take the
version from the build."""
import pathlib
import re
import shlex
import sys

version = sys.argv[1]
readme, manual, changelog = (pathlib.Path(p) for p in sys.argv[2:5])
documents = [readme, *(pathlib.Path(p) for p in sys.argv[5:])]
problems = []

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
# quendal_2.1_amd64.deb, quendal-2.1-windows-x86.zip, quendal-2.1.tar.gz,
# quendal_2.1.orig.tar.gz: the version's parts are dotted, and a dot and a
# letter end it.
VERSIONED = re.compile(r"quendal[_-]([0-9][0-9A-Za-z+~]*(?:\.[0-9][0-9A-Za-z+~]*)*)")
names = 0
for document in documents:
    found = 0
    for number, line in enumerate(document.read_text().splitlines(), 1):
        for name in VERSIONED.finditer(line):
            found += 1
            if name.group(1) != version:
                problems.append(f"{document}:{number}: {name.group()} does not name version "
                                f"{version}")
    if not found:
        problems.append(f"{document}: no versioned file name found")  # the pattern would be stale
    names += found

given = {d.resolve() for d in documents}
guides = [SOURCE / "README.md", SOURCE / "CONTRIBUTING.md",
          *sorted(d for d in (SOURCE / "docs").rglob("*.md") if d.is_file())]  # no lock file
for guide in guides:
    if guide.resolve() not in given and VERSIONED.search(guide.read_text()):
        problems.append(f"{guide}: names versioned files but is not among the documents checked")

[title] = [line for line in manual.read_text().splitlines() if line.startswith(".TH ")]
# .TH title section date source manual: the source names the program's version.
fields = shlex.split(title)
if len(fields) < 5 or fields[4] != f"Quendal {version}":
    problems.append(f"{manual}: {title} does not name Quendal {version}")

# The source package's version: the upstream one, a hyphen, the Debian revision.
top = changelog.read_text().splitlines()[0]
entry = re.match(r"(\S+) \((\S+)-([0-9A-Za-z.+~]+)\) ", top)
if not entry or entry[1] != "quendal" or entry[2] != version:
    problems.append(f"{changelog}:1: {top} is not an entry of quendal {version}-REVISION")

print(f"{names} file names in {', '.join(d.name for d in documents)}, the .TH line and the Debian changelog checked against {version}")
if problems:
    sys.exit("\n".join(problems))
