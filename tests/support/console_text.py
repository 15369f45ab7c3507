"""What a Windows package's quendal.txt must be for `type` in a console on
code page 437 or 850 to show it as it reads: no byte order mark, CR LF
line ends, no word broken at a line end, and ASCII throughout but for the
line that DIAGNOSTICS quotes in another script (the failed start-up's),
whose other characters are letters, none of them Latin."""
import re
import unicodedata

BOM = b"\xef\xbb\xbf"
# A heading of the formatted page: a capital at the line's start.
HEADING = re.compile(r"[A-Z][A-Z ]*")


def other_script(character):
    return unicodedata.category(character).startswith("L") and \
        "LATIN" not in unicodedata.name(character, "")


def problems(data):
    """What keeps DATA, a quendal.txt's bytes, from reading right in such a
    console; nothing where it does."""
    found = []
    if data.startswith(BOM):
        found.append("it starts with a byte order mark")
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n") \
            or not data.endswith(b"\r\n"):
        found.append("not every line ends in CR LF")
    try:
        lines = data.removeprefix(BOM).decode().split("\r\n")
    except UnicodeDecodeError as error:
        return [*found, f"it is not UTF-8: {error}"]
    section = None
    for number, line in enumerate(lines, 1):
        if HEADING.fullmatch(line):
            section = line
        if re.search(r"[^\W\d_][-\u2010]$", line):
            found.append(f"line {number} breaks a word: {line.strip()}")
        outside = sorted({c for c in line if not c.isascii()})
        if outside and (section != "DIAGNOSTICS" or not all(map(other_script, outside))):
            found.append(f"line {number} holds " +
                         ", ".join(f"U+{ord(c):04X}" for c in outside) + f": {line.strip()}")
    return found
