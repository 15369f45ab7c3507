"""The names of a release's files, and the program taken out of its .zips.

Each name is made here alone: scripts/package, the build and the checks
take it from here (the shell and CMake through scripts/lib/tools release-names). A
name made with "*" for a field is a glob of every release's file of that
kind; parse() reads a name back.

The .debs are named by cpack (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT, without a
Debian revision); scripts/package stops where cpack names one otherwise."""
import re
import zipfile

SUMS = "SHA256SUMS"
SUMS_SIGNATURE = f"{SUMS}.asc"
BUILDINFO = "BUILDINFO"
PROGRAM = "quendal.exe"


def deb(version, arch):
    """quendal_2.1_amd64.deb, by the Debian architecture."""
    return f"quendal_{version}_{arch}.deb"


def linux_folder(version, machine):
    """The static tarball's folder, by the machine as `uname -m` names it."""
    return f"quendal-{version}-linux-{machine}"


def linux_tarball(version, machine):
    return f"{linux_folder(version, machine)}.tar.gz"


def windows_folder(version, windows):
    """The .zip's folder, for windows x86 or x64."""
    return f"quendal-{version}-windows-{windows}"


def windows_zip(version, windows):
    return f"{windows_folder(version, windows)}.zip"


def msi(version):
    """The installer for the whole machine."""
    return f"{windows_folder(version, 'x86')}.msi"


def user_msi(version):
    """The installer for one account."""
    return f"{windows_folder(version, 'x86')}-user.msi"


def source_folder(version):
    return f"quendal-{version}"


def source_tarball(version):
    return f"{source_folder(version)}.tar.gz"


def source_signature(version):
    return f"{source_tarball(version)}.asc"


def sbom(version):
    """The CycloneDX bill of materials."""
    return f"quendal-{version}.cdx.json"


# What scripts/lib/tools release-names offers, by the name it takes: (function, its
# fields).
KINDS = {
    "deb": (deb, ["version", "arch"]),
    "linux-folder": (linux_folder, ["version", "machine"]),
    "linux-tarball": (linux_tarball, ["version", "machine"]),
    "windows-folder": (windows_folder, ["version", "windows"]),
    "windows-zip": (windows_zip, ["version", "windows"]),
    "msi": (msi, ["version"]),
    "user-msi": (user_msi, ["version"]),
    "source-folder": (source_folder, ["version"]),
    "source-tarball": (source_tarball, ["version"]),
    "source-signature": (source_signature, ["version"]),
    "sbom": (sbom, ["version"]),
    "sums": (lambda: SUMS, []),
    "sums-signature": (lambda: SUMS_SIGNATURE, []),
    "buildinfo": (lambda: BUILDINFO, []),
}
# What each field may be when a name is read back.
FIELDS = {"version": r"[0-9]+(?:\.[0-9]+)*", "arch": r"[a-z0-9]+", "machine": r"[A-Za-z0-9_]+",
          "windows": r"x86|x64"}


def name(kind, *fields):
    """The name of KIND (a key of KINDS) for the kind's fields."""
    function, wanted = KINDS[kind]
    if len(fields) != len(wanted):
        raise ValueError(f"{kind} takes {' '.join(f.upper() for f in wanted) or 'nothing'}")
    return function(*fields)


def pattern(kind):
    """A regular expression that matches each name of KIND, with a group for
    each field."""
    function, wanted = KINDS[kind]
    marks = {field: f"\0{field}\0" for field in wanted}
    made = re.escape(function(*marks.values()))
    for field, mark in marks.items():
        made = made.replace(re.escape(mark), f"(?P<{field}>{FIELDS[field]})")
    return re.compile(made)


def parse(file_name):
    """(kind, {field: value}) of a release's file name, or None."""
    for kind in KINDS:
        found = pattern(kind).fullmatch(file_name)
        if found:
            return kind, found.groupdict()
    return None


def zipped_program(archive):
    """(member, bytes) of the one quendal.exe in the top folder of a .zip;
    ValueError where the file is no .zip or holds no single one."""
    try:
        with zipfile.ZipFile(archive) as zipped:
            names = [n for n in zipped.namelist() if re.fullmatch(r"[^/]+/quendal\.exe", n)]
            if len(names) != 1:
                raise ValueError(f"{archive} holds {len(names)} {PROGRAM} in its folder, not one")
            return names[0], zipped.read(names[0])
    except (OSError, zipfile.BadZipFile) as error:
        raise ValueError(f"{archive}: {error}") from None


def every(version, targets):
    """(key, name) of each file of a release of VERSION for TARGETS, pairs of
    the Debian architecture and the machine: a kind's key alone, or KIND:FIELD
    for a kind of one field besides the version (deb:amd64,
    linux-tarball:x86_64, windows-zip:x64); glob:KEY the glob of that file
    in any release, and glob:KIND the glob of a kind in any field."""
    # (key, kind, the fields besides the version)
    keyed = [(kind, kind, ()) for kind, (_, wanted) in KINDS.items() if len(wanted) < 2]
    for arch, machine in targets:
        keyed += [(f"deb:{arch}", "deb", (arch,)),
                  (f"linux-folder:{machine}", "linux-folder", (machine,)),
                  (f"linux-tarball:{machine}", "linux-tarball", (machine,))]
    for windows in ("x86", "x64"):
        keyed += [(f"windows-{part}:{windows}", f"windows-{part}", (windows,))
                  for part in ("folder", "zip")]
    for key, kind, fields in keyed:
        if KINDS[kind][1]:
            yield key, name(kind, version, *fields)
            yield f"glob:{key}", name(kind, "*", *fields)
        else:
            yield key, name(kind)
    for kind, (_, wanted) in KINDS.items():
        if len(wanted) > 1:
            yield f"glob:{kind}", name(kind, *["*"] * len(wanted))


def main(arguments):
    """release-names KIND [VERSION [FIELD]]: one name; release-names every
    VERSION [ARCH:MACHINE...]: every name, "KEY NAME" a line; release-names
    program ZIP OUT: the .zip's quendal.exe written to OUT."""
    if arguments[:1] == ["every"] and len(arguments) >= 2:
        targets = [target.split(":") for target in arguments[2:]]
        if any(len(target) != 2 for target in targets):
            return "release-names: every takes ARCH:MACHINE pairs"
        for key, file_name in every(arguments[1], targets):
            print(key, file_name)
        return 0
    if arguments[:1] == ["program"] and len(arguments) == 3:
        try:
            _, data = zipped_program(arguments[1])
        except ValueError as error:
            return f"release-names: {error}"
        with open(arguments[2], "wb") as out:
            out.write(data)
        return 0
    if not arguments or arguments[0] not in KINDS:
        return (f"usage: release-names {'|'.join(KINDS)} [VERSION [FIELD]]\n"
                "       release-names every VERSION [ARCH:MACHINE...]\n"
                "       release-names program ZIP OUT")
    try:
        print(name(*arguments))
    except ValueError as error:
        return f"release-names: {error}"
    return 0
