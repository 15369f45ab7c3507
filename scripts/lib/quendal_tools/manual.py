"""Writes the manual page as text for Windows, where there is no man:
manual-text PAGE TEXT. groff formats PAGE as man does on an 80-column
terminal in a UTF-8 locale, without the terminal's bold and underline, and
with runs of blank lines made one, as man shows them; the text is written
with a byte order mark and CR LF line ends, which Notepad needs on every
Windows from Vista to read it as UTF-8 and break its lines. The page's .TH
line holds its date, so the text depends on PAGE and groff's version alone."""
import os
import pathlib
import re
import subprocess
import sys

USAGE = "usage: manual-text PAGE TEXT"
# -t: the page's table; -P-cbou: no escape sequences, no overstriking.
GROFF = ["groff", "-t", "-man", "-Tutf8", "-P-cbou", "-rLL=78n"]


def text(page):
    """PAGE as man shows it, with LF line ends."""
    env = {**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"}
    formatted = subprocess.run([*GROFF, str(page)], env=env, stdout=subprocess.PIPE,
                               check=True).stdout.decode()
    return re.sub(r"\n{3,}", "\n\n", formatted)


def windows_text(page):
    return "\ufeff".encode() + text(page).replace("\n", "\r\n").encode()


def main(usage=USAGE):
    if len(sys.argv) != 3:
        return usage
    page, out = map(pathlib.Path, sys.argv[1:])
    try:
        out.write_bytes(windows_text(page))
    except (OSError, subprocess.CalledProcessError) as error:
        return f"manual-text: {error}"
    return 0
