"""Debian binary packages: the members of their ar archive, and a field of
the control file in the control member (control.tar.gz) set in place, with
every other byte kept. A package that cannot be read so raises DebError;
main is deb-set-field."""
import gzip
import pathlib
import re
import sys

BLOCK = 512


class DebError(Exception):
    pass


def ar_members(data):
    """[header, body] of each member of an ar archive. A member header cut
    short, without its end mark or with a size that is no number, and a
    body that runs past the archive, raise DebError naming the byte where
    that member starts."""
    if not data.startswith(b"!<arch>\n"):
        raise DebError("not an ar archive")
    members, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60]
        size = header[48:58].rstrip(b" ")
        if len(header) < 60 or header[58:] != b"`\n" or not (size.isdigit() and size.isascii()):
            raise DebError(f"a broken ar member header at byte {offset}")
        body = data[offset + 60:offset + 60 + int(size)]
        if len(body) < int(size):
            raise DebError(f"the ar member at byte {offset} is cut short "
                           f"({len(body)} of {int(size)} bytes)")
        members.append([header, body])
        offset += 60 + len(body) + len(body) % 2
    return members


def member_name(header):
    """An ar member's name, without the padding and the GNU end slash."""
    return header[:16].decode("ascii", "replace").rstrip().removesuffix("/")


def ar_archive(members):
    """The ar archive of [header, body] members, each header's size set to
    its body's."""
    out = bytearray(b"!<arch>\n")
    for header, body in members:
        out += header[:48] + str(len(body)).encode().ljust(10) + header[58:]
        out += body + (b"\n" if len(body) % 2 else b"")
    return bytes(out)


def with_field(control, field, value):
    """The control text with FIELD set, where its name sorts; the empty
    lines at its end stay."""
    body = control.rstrip("\n") + "\n"
    end = control[len(body):]
    stanzas = re.findall(r"^[^\s:][^:\n]*:.*\n(?:[ \t].*\n)*", body, flags=re.M)
    if "".join(stanzas) != body:
        raise DebError("cannot read the control file")
    kept = [s for s in stanzas if s.split(":", 1)[0].lower() != field.lower()]
    line = f"{field}: {value}\n"
    for index, stanza in enumerate(kept):
        if stanza.split(":", 1)[0].lower() > field.lower():
            return "".join(kept[:index] + [line] + kept[index:]) + end
    return "".join(kept + [line]) + end


def set_in_tar(tar, field, value):
    """The tar archive with its ./control member's text changed."""
    offset = 0
    while offset + BLOCK <= len(tar) and tar[offset:offset + BLOCK].strip(b"\0"):
        header = bytearray(tar[offset:offset + BLOCK])
        name = header[:100].rstrip(b"\0").decode()
        size = int(header[124:136].strip(b"\0 ") or b"0", 8)
        start = offset + BLOCK
        end = start + -(-size // BLOCK) * BLOCK
        if name in ("./control", "control") and header[156:157] in (b"0", b"\0"):
            text = with_field(tar[start:start + size].decode(), field, value).encode()
            header[124:136] = f"{len(text):011o}\0".encode()
            header[148:156] = b" " * 8
            header[148:156] = f"{sum(header):06o}\0 ".encode()
            body = text + b"\0" * (-len(text) % BLOCK)
            return tar[:offset] + bytes(header) + body + tar[end:]
        offset = end
    raise DebError("the control archive holds no control file")


def set_field(deb, field, value):
    """The package DEB (its bytes) with FIELD of its control file set to
    VALUE; the control member is compressed again without a name or time,
    so that the same inputs give the same bytes."""
    members = ar_members(deb)
    for member in members:
        if member_name(member[0]) == "control.tar.gz":
            tar = set_in_tar(gzip.decompress(member[1]), field, value)
            member[1] = gzip.compress(tar, compresslevel=9, mtime=0)
            return ar_archive(members)
    return None

# What a wrong command line prints.
USAGE = """Sets a field of a .deb's control file in place: deb-set-field DEB FIELD
VALUE_FILE (the value is the file's text, stripped). cpack writes only the
fields that it knows; this adds another where its name sorts among cpack's,
or replaces it.

Only the control file changes: every other byte of the control archive, the
data archive and the .deb's own headers stays, and the control archive is
compressed again without a name or time, so that the same inputs give the
same bytes."""



def main(usage):
    """deb-set-field: USAGE is what a wrong command line prints."""
    def fail(message):
        sys.exit(f"deb-set-field: {message}")

    if len(sys.argv) != 4:
        sys.exit(usage)
    path, field, value_file = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
    if not value_file.is_file():
        fail(f"no {value_file}: build the target quendal_debian_files first")
    value = value_file.read_text(encoding="utf-8").strip()
    if not value or "\n" in value:
        fail(f"{value_file} holds no one-line value")
    try:
        changed = set_field(path.read_bytes(), field, value)
    except DebError as error:
        fail(error)
    if changed is None:
        fail(f"{path} has no control.tar.gz")
    written = path.with_name(path.name + ".new")
    written.write_bytes(changed)
    written.replace(path)
