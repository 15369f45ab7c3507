"""Reading the map that GNU ld writes (-Wl,-Map), for ELF and for MinGW's
PE: which archive members the link took, which files it loaded whole, and
which of those the link made itself. Paths are returned as the map writes
them, relative ones from the folder that the link ran in. A file that is no
link map raises LinkMapError."""
import pathlib
import re


class LinkMapError(Exception):
    pass


def archive_members(text):
    """(archive, member) of each member that the link took. The map's first
    part, under its heading and up to a blank line, gives each at the start
    of a line, ARCHIVE(MEMBER), and the file that wanted it from column 30:
    on the same line, or on the next when the first is longer. The linker's
    remarks among them (an IFUNC kept local) have no such file."""
    _, heading, rest = text.partition(
        "Archive member included to satisfy reference by file (symbol)\n\n")
    lines = rest.split("\n\n", 1)[0].splitlines() if heading else []
    for line, after in zip(lines, [*lines[1:], ""]):
        if line[:1].isspace():
            continue
        if len(line) > 30 and line[:30].endswith(" ") and not line[30].isspace():
            line = line[:30].rstrip()
        elif not (after.startswith(" " * 30) and not after[30:31].isspace()):
            continue
        entry = re.fullmatch(r"(.+)\(([^()]+)\)", line)
        if entry:
            yield entry.groups()


def linked_files(map_path):
    """The archives whose members the link took, with those members, and the
    objects that it loaded whole: {path as written: [members]}. A shared
    library is not copied into the program: it has its own package."""
    if not map_path.is_file():
        raise LinkMapError(f"no link map {map_path}")
    linked = {}
    text = map_path.read_text(encoding="utf-8", errors="replace")
    for archive, member in archive_members(text):
        linked.setdefault(archive, []).append(member)
    for loaded in re.findall(r"^LOAD (.+)$", text, flags=re.M):
        if not loaded.endswith(".a") and not re.search(r"\.so(\.\d+)*$", loaded):
            linked.setdefault(loaded, [])
    if not linked:
        raise LinkMapError(f"{map_path} names no linked file: not a link map")
    return linked


# The objects that link-time optimisation hands the linker, made from the
# project's own objects, under the names that the compilers give them in the
# temporary folder (or, with -save-temps, in the build tree): GCC's
# lto-wrapper writes ccXXXXXX.lto.o (a single partition), one *.ltrans.o per
# partition (ccXXXXXX.ltrans0.ltrans.o), *.debug.temp.o (the early debug
# information), *.target.o (an offload image) and *.crtoffloadtable.o (its
# copy of GCC's offload table); clang's linker plugin writes
# lto-llvm-XXXXXX.o.
LTO_TEMPORARY = re.compile(r"[^/]*\.(?:lto|ltrans|debug\.temp|target|crtoffloadtable)\.o"
                           r"|lto-llvm-[^/]*\.o")


def made_by_the_link(path):
    """Whether a linked file is one that the link made: a temporary object
    of link-time optimisation, or one of the linker's own pseudo inputs."""
    return path in ("linker stubs", "dll stuff") or bool(
        LTO_TEMPORARY.fullmatch(pathlib.PurePath(path).name))
