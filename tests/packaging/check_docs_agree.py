#!/usr/bin/env python3
"""Checks that the README and the manual page tell the same story:
check_docs_agree.py README MANUAL_PAGE CLI_TEST [GUIDE...]. Both must show
the same options and the same exit-code table (command line, Windows,
Linux), Linux's code must be the low 8 bits of Windows', and the manual page
and the README or a GUIDE must name TZ and quote the failed start-up's line
exactly as CLI_TEST checks the program prints it."""
import pathlib
import re
import sys

readme_path, manual_path, cli_test_path = map(pathlib.Path, sys.argv[1:4])
guide_paths = [pathlib.Path(p) for p in sys.argv[4:]]
readme = readme_path.read_text()
# The user's documents: the README and the guides that it links to.
user_docs = [(path, path.read_text()) for path in [readme_path, *guide_paths]]
user_docs_named = " or ".join(str(path) for path, _ in user_docs)
manual = manual_path.read_text()
problems = []

OPTION = re.compile(r"/[A-Z?]+")


def section(page, name):
    """The lines of a manual page's section, up to the next .SH."""
    match = re.search(rf"^\.SH {name}\n(.*?)(?=^\.SH |\Z)", page, re.M | re.S)
    if not match:
        problems.append(f"{manual_path}: no section {name}")
        return ""
    return match.group(1)


def unescape(text):
    """The text that a manual page line shows: \\[uXXXX], \\-, \\(aq and fonts."""
    text = re.sub(r"\\\[u([0-9A-F]{4,})\]", lambda m: chr(int(m.group(1), 16)), text)
    return re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace("\\(aq", "'")


def command_line(cell):
    """A command line as both files write it: without code marks, and with
    the shell's quotes around /? dropped."""
    return cell.strip().strip("`").replace("'/?'", "/?")


def readme_table():
    """(command line, Windows, Linux) of the README's usage table."""
    rows = []
    for line in readme.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("| ") and len(cells) == 4 and cells[2].lstrip("-").isdigit():
            rows.append((command_line(cells[0]), int(cells[2]), int(cells[3])))
    return rows


def manual_table():
    """(command line, Windows, Linux) of the manual page's exit-code table."""
    match = re.search(r"^\.TS\n[^\n]*\.\n(.*?)^\.TE$", section(manual, "EXIT STATUS"),
                      re.M | re.S)
    if not match:
        problems.append(f"{manual_path}: EXIT STATUS has no table")
        return []
    rows = []
    for line in match.group(1).splitlines()[1:]:  # the first is the heading
        name, windows, linux = unescape(line).split("\t")
        rows.append((command_line(name), int(windows), int(linux)))
    return rows


readme_rows, manual_rows = readme_table(), manual_table()
if not readme_rows:
    problems.append(f"{readme_path}: no exit-code table")
if readme_rows != manual_rows:
    only = [(path, [r for r in rows if r not in other]) for path, rows, other in
            [(readme_path, readme_rows, manual_rows), (manual_path, manual_rows, readme_rows)]]
    problems.append("the exit-code tables differ (or their order does): " +
                    "; ".join(f"only in {path}: {rows}" for path, rows in only))
for name, windows, linux in readme_rows:
    if linux != windows & 0xFF:
        problems.append(f"{readme_path}: {name}: Linux shows {windows & 0xFF}, not {linux}")

options = {
    "the README's table": {o for name, _, _ in readme_rows for o in OPTION.findall(name)},
    "the manual page's table": {o for name, _, _ in manual_rows for o in OPTION.findall(name)},
    "the manual page's SYNOPSIS": set(OPTION.findall(unescape(section(manual, "SYNOPSIS")))),
}
if len({frozenset(found) for found in options.values()}) != 1:
    problems.append("the options differ: " +
                    "; ".join(f"{where}: {' '.join(sorted(found))}"
                              for where, found in options.items()))

for where, text in [(user_docs_named, " ".join(text for _, text in user_docs)),
                    (manual_path, section(manual, "ENVIRONMENT"))]:
    if not re.search(r"\bTZ\b", text):
        problems.append(f"{where}: TZ is not named")

# The line that the command-line test holds the program to: its one
# non-ASCII literal.
[startup] = [text for text in re.findall(r'"([^"]*)\\n"\.encode\(\)', cli_test_path.read_text())
             if not text.isascii()]
if not any(startup in text.splitlines() for _, text in user_docs):
    problems.append(f"{user_docs_named}: the failed start-up's line is not quoted: {startup}")
if startup not in unescape(section(manual, "DIAGNOSTICS")).splitlines():
    problems.append(f"{manual_path}: DIAGNOSTICS does not quote the failed start-up's line")

print(f"{len(readme_rows)} rows, {len(set.union(*options.values()))} options, "
      "TZ and the failed start-up compared")
if problems:
    sys.exit("\n".join(problems))
