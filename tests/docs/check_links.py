#!/usr/bin/env python3
"""Checks the links between the documents: check_links.py DOCUMENT...
Each link to a file of the source tree must name one that exists, and a
link to a section (FILE#anchor, or #anchor in the same document) one of the
headings that the file has, by the anchor that GitHub makes of it: a fact
that the README leaves to a guide must still be there, under its heading.
Every guide of the source tree (docs/, and the README and CONTRIBUTING.md)
must be among the DOCUMENTs, so that a new one's links are checked too."""
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
# [text](target) or [text](target "title"), and a reference's [name]: target
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s+(\S+)", re.M)
FENCE = re.compile(r"^ *```")


def prose(path):
    """The lines of a document outside its fenced blocks."""
    lines, inside = [], False
    for line in path.read_text().splitlines():
        if FENCE.match(line):
            inside = not inside
        elif not inside:
            lines.append(line)
    return lines


def anchor(heading):
    """GitHub's anchor of a heading: lower case, code marks and punctuation
    dropped, blanks made dashes."""
    text = heading.lower().replace("`", "")
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors(path):
    return {anchor(line.lstrip("#").strip()) for line in prose(path) if re.match(r"#+ ", line)}


def problems(documents):
    found = []
    for document in documents:
        # A link may break across lines, so the prose is read as one text.
        text = "\n".join(prose(document))
        for target in LINK.findall(text.replace("\n", " ")) + REFERENCE.findall(text):
            if re.match(r"[a-z]+:", target):
                continue  # another site's address
            name, _, section = target.partition("#")
            linked = (document.parent / name).resolve() if name else document
            if not linked.exists():
                found.append(f"{document}: {target}: no such file")
            elif section and (linked.is_dir() or section not in anchors(linked)):
                found.append(f"{document}: {target}: {linked.name} has no such section")
    return found


def left_out(documents):
    """The guides of the source tree that are not among DOCUMENTS; an
    editor's lock file, a link to nowhere, is no guide."""
    given = {d.resolve() for d in documents}
    guides = [SOURCE / "README.md", SOURCE / "CONTRIBUTING.md",
              *sorted(d for d in (SOURCE / "docs").rglob("*.md") if d.is_file())]
    return [f"{guide}: not among the documents checked" for guide in guides
            if guide.resolve() not in given]


if __name__ == "__main__":
    paths = [pathlib.Path(a) for a in sys.argv[1:]]
    if not paths:
        sys.exit("usage: check_links.py DOCUMENT...")
    found = left_out(paths) + problems(paths)
    print(f"the links of {len(paths)} documents checked")
    if found:
        sys.exit("\n".join(found))
