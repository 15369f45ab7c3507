"""Writes the manual page as text for Windows, where there is no man:
manual-text PAGE TEXT. groff formats PAGE as man --nh does on an 80-column
terminal in a UTF-8 locale: without hyphenation, without the terminal's bold
and underline, and with runs of blank lines made one, as man shows them. The
text is written with CR LF line ends and no byte order mark, so that `type`
in a console on code page 437 or 850 shows it as it is: it must be ASCII but
for letters of another script that the page quotes (the failed start-up's
line), and a page whose text holds any other character, such as a
typographic dash or quote, writes no text. The page's .TH line holds its
date, so the text depends on PAGE and groff's version alone."""
import os
import pathlib
import re
import subprocess
import sys
import unicodedata

USAGE = "usage: manual-text PAGE TEXT"
# -t: the page's table; -P-cbou: no escape sequences, no overstriking;
# -rHY=0: the man macros' hyphenation off, as man --nh turns it off.
GROFF = ["groff", "-t", "-man", "-Tutf8", "-P-cbou", "-rLL=78n", "-rHY=0"]


def text(page):
    """PAGE as man --nh shows it, with LF line ends."""
    env = {**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"}
    formatted = subprocess.run([*GROFF, str(page)], env=env, stdout=subprocess.PIPE,
                               check=True).stdout.decode()
    return re.sub(r"\n{3,}", "\n\n", formatted)


def is_quoted_script(character):
    """Whether CHARACTER is a letter of a script other than Latin: what a
    console cannot show in any case, and the page may quote."""
    return unicodedata.category(character).startswith("L") and \
        "LATIN" not in unicodedata.name(character, "")


def unreadable(formatted):
    """Each character of FORMATTED, by line number, that is neither ASCII nor
    a letter of another script."""
    return [f"line {number}: U+{ord(character):04X}"
            for number, line in enumerate(formatted.splitlines(), 1) for character in line
            if not character.isascii() and not is_quoted_script(character)]


def windows_text(page):
    formatted = text(page)
    found = unreadable(formatted)
    if found:
        raise ValueError(f"{page} formats with what a console on code page 437 or 850 "
                         f"shows otherwise; write it in ASCII: {', '.join(found)}")
    return formatted.replace("\n", "\r\n").encode()


def main(usage=USAGE):
    if len(sys.argv) != 3:
        return usage
    page, out = map(pathlib.Path, sys.argv[1:])
    try:
        out.write_bytes(windows_text(page))
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        return f"manual-text: {error}"
    return 0
