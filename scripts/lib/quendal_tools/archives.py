"""The release's .zip and .tar.gz, which depend on nothing but their inputs:
each FILE stored as FOLDER/<its name>, sorted by name, stamped with
SOURCE_DATE_EPOCH, with fixed modes and owners; two files of one name stop
either, and an archive is written beside its place and renamed into it
whole. zip_main is make-zip, tarball_main make-tarball."""
import gzip
import io
import os
import pathlib
import sys
import tarfile
import tempfile
import time
import zipfile

# A .zip and a cabinet store times from 1980 to 2107 (1980-01-01 to
# 2107-12-31 23:59:58 UTC), and scripts/lib/source-date-epoch, which asks
# this, gives no other: a release's time is in it.
ZIP_TIMES = (315532800, 4354819198)
# A ustar header holds a time of eleven octal digits.
TAR_LATEST = 8 ** 11 - 1


def epoch_seconds(value, latest=None, between=None):
    """VALUE, a time in whole seconds since 1970 as text, as an int. Raises
    ValueError, whose text follows the field's name, for one that is not
    ASCII digits alone or is later than LATEST, and for one outside BETWEEN,
    a range (earliest, latest) that the message names by its years."""
    # str.isdigit alone takes other scripts' digits too.
    if not (value.isascii() and value.isdigit()) or (latest is not None and int(value) > latest):
        raise ValueError(f"is {value!r}, not a time in seconds")
    if between and not between[0] <= int(value) <= between[1]:
        years = " and ".join(str(time.gmtime(end).tm_year) for end in between)
        raise ValueError(f"is not between {years}: {value}")
    return int(value)


def source_date_epoch(program, latest=None, between=None):
    """SOURCE_DATE_EPOCH, in whole seconds; one that epoch_seconds refuses
    stops PROGRAM."""
    try:
        return epoch_seconds(os.environ.get("SOURCE_DATE_EPOCH", ""), latest, between)
    except ValueError as error:
        sys.exit(f"{program}: SOURCE_DATE_EPOCH {error}")


def by_name(program, files):
    """FILES as paths sorted by name; two of one name, which would be one
    member twice, stop PROGRAM."""
    paths = sorted(map(pathlib.Path, files), key=lambda p: p.name)
    names = [p.name for p in paths]
    if len(set(names)) != len(names):
        sys.exit(f"{program}: two files of one name among {names}")
    return paths


def write_beside(archive, write):
    """WRITE(file) into a new file beside ARCHIVE, renamed to ARCHIVE once it
    is whole: a failure part way leaves no partial archive, and an archive
    that was there stays as it was. The file gets the mode that the umask
    leaves, as one that open() makes."""
    archive = pathlib.Path(archive)
    descriptor, name = tempfile.mkstemp(prefix=f".{archive.name}.", dir=archive.parent)
    try:
        with os.fdopen(descriptor, "wb") as out:
            write(out)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(name, 0o666 & ~umask)
        os.replace(name, archive)
    except BaseException:
        os.unlink(name)
        raise


def write_zip(archive, folder, paths, stamp):
    """The .zip of PATHS, in their order, read as UTC since a .zip stores
    local times; a .exe 0755, any other file 0644, no owner, extra field or
    comment."""
    when = time.gmtime(stamp)[:6]

    def write(out):
        with zipfile.ZipFile(out, "w") as zipped:
            for path in paths:
                member = zipfile.ZipInfo(f"{folder}/{path.name}", when)
                member.create_system = 3  # Unix, so that the modes below are read
                mode = 0o755 if path.suffix == ".exe" else 0o644
                member.external_attr = (0o100000 | mode) << 16
                member.compress_type = zipfile.ZIP_DEFLATED
                zipped.writestr(member, path.read_bytes(), compresslevel=9)
    write_beside(archive, write)


def tar_member(name, mode, stamp, kind=tarfile.REGTYPE, size=0):
    info = tarfile.TarInfo(name)
    info.type, info.mode, info.mtime, info.size = kind, mode, stamp, size
    info.uid = info.gid = 0
    info.uname = info.gname = "root"
    return info


def write_tarball(archive, folder, paths, stamp):
    """The .tar.gz of PATHS, sorted by name, after their folder: each owned
    by root, 0755 if it is executable and 0644 if not; the gzip header holds
    no name and no time."""
    written = io.BytesIO()
    with tarfile.open(fileobj=written, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(tar_member(f"{folder}/", 0o755, stamp, tarfile.DIRTYPE))
        for path in paths:
            body = path.read_bytes()
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            tar.addfile(tar_member(f"{folder}/{path.name}", mode, stamp, size=len(body)),
                        io.BytesIO(body))

    def write(out):
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as gz:
            gz.write(written.getvalue())
    write_beside(archive, write)


def write_or_stop(program, write, archive, *args):
    """WRITE(ARCHIVE, *ARGS); a file that cannot be read or written stops
    PROGRAM, named."""
    try:
        write(archive, *args)
    except OSError as error:
        sys.exit(f"{program}: {error.filename or archive}: {error.strerror}")

# What a wrong command line prints.
ZIP_USAGE = """Writes a .zip that depends on nothing but its inputs:
make-zip ARCHIVE FOLDER FILE... stores each FILE as FOLDER/<its name>.

The members go in sorted by name, each stamped with SOURCE_DATE_EPOCH (read
as UTC, since a .zip stores local times), with fixed modes and no owner,
extra field or comment: the builder's user, file order, umask and zone
leave no mark. Two files of one name stop it; the archive is written
beside ARCHIVE and renamed to it whole."""


# What a wrong command line prints.
TARBALL_USAGE = """Writes a .tar.gz that depends on nothing but its inputs:
make-tarball ARCHIVE FOLDER FILE... stores each FILE as FOLDER/<its name>.

The folder comes first, then the files sorted by name, each owned by root
(0:0), stamped with SOURCE_DATE_EPOCH, mode 0755 if the file is executable
and 0644 if not; the gzip header holds no name and no time. The builder's
user, file order, umask and clock leave no mark. Two files of one name
stop it; the archive is written beside ARCHIVE and renamed to it whole."""



def zip_main(usage):
    """make-zip: USAGE is what a wrong command line prints."""
    if len(sys.argv) < 4:
        sys.exit(usage)
    archive, folder, *files = sys.argv[1:]
    stamp = source_date_epoch("make-zip", between=ZIP_TIMES)
    write_or_stop("make-zip", write_zip, archive, folder, by_name("make-zip", files), stamp)


def tarball_main(usage):
    """make-tarball: USAGE is what a wrong command line prints."""
    if len(sys.argv) < 4:
        sys.exit(usage)
    archive, folder, *files = sys.argv[1:]
    stamp = source_date_epoch("make-tarball", latest=TAR_LATEST)
    write_or_stop("make-tarball", write_tarball, archive, folder,
                  by_name("make-tarball", files), stamp)
