#!/usr/bin/env python3
"""Reads a Windows program's version resource back and compares it with the
build: check_version_resource.py WINDRES EXE VERSION NAME=VALUE... The fixed
part and the FileVersion and ProductVersion strings must give VERSION as four
numbers; the string table must hold exactly those two and the NAME=VALUE
pairs; its language must be the one that the translation entry names."""
import re
import subprocess
import sys


def rc_text(literal):
    """The text of a string as windres writes it: "" for a quote, and
    backslash escapes, octal for a character beyond ASCII."""
    return re.sub(r'""|\\([0-7]{1,6}|.)', lambda m: '"' if m.group(0) == '""' else
                  chr(int(m.group(1), 8)) if m.group(1).isdigit() else m.group(1), literal)


windres, exe, version = sys.argv[1:4]
expected_strings = dict(pair.split("=", 1) for pair in sys.argv[4:])
numbers = [int(part) for part in version.split(".")]
numbers += [0] * (4 - len(numbers))
expected_strings["FileVersion"] = expected_strings["ProductVersion"] = ".".join(
    map(str, numbers))

read = subprocess.run([windres, "-i", exe, "-O", "rc"], capture_output=True, text=True)
if read.returncode != 0:
    sys.exit(f"{exe}: windres reads no resources: {read.stderr.strip()}")
rc = read.stdout
resources = re.findall(r"^\S+ VERSIONINFO$(.*?)^END$", rc, re.M | re.S)
if len(resources) != 1:
    sys.exit(f"{exe}: {len(resources)} version resources, not one")
resource = resources[0]

problems = []
for field in ("FILEVERSION", "PRODUCTVERSION"):
    found = re.search(rf"^\s*{field} (.*)$", resource, re.M)
    found = [int(part) for part in found.group(1).split(",")] if found else None
    if found != numbers:
        problems.append(f"{field} is {found}, not {numbers}")
if not re.search(r"^\s*FILETYPE 0x1$", resource, re.M):
    problems.append("FILETYPE is not an application's")

blocks = re.findall(r'BLOCK "([0-9a-fA-F]{8})"', resource)
translation = re.search(r'VALUE "Translation", (0x[0-9a-fA-F]+), (\d+)', resource)
if translation:
    translation = f"{int(translation.group(1), 16):04x}{int(translation.group(2)):04x}"
if blocks != [translation]:
    problems.append(f"string tables {blocks} for translation {translation}")


strings = {name: rc_text(value) for name, value in
           re.findall(r'^\s*VALUE "(\w+)", L?"((?:[^"\\]|""|\\.)*)"$', resource, re.M)}
for name in sorted(set(strings) | set(expected_strings)):
    if strings.get(name) != expected_strings.get(name):
        problems.append(f"{name} is {strings.get(name)!r}, not {expected_strings.get(name)!r}")

print(f"{exe}: version {'.'.join(map(str, numbers))}, "
      + ", ".join(f"{name} {value!r}" for name, value in sorted(strings.items())))
if problems:
    sys.exit("; ".join(problems))
