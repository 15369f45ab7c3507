"""A source tarball against the commit that it was made from, as git holds
the commit: the tarball's name, its gzip header, and each member's name,
kind, mode, bytes, link target, owner and time. main is
check-source-tarball."""
import pathlib
import re
import subprocess
import sys
import tarfile
import zlib

from . import release as names

# A git tree entry's mode: its tar type and mode.
KINDS = {b"040000": (tarfile.DIRTYPE, 0o755), b"100644": (tarfile.REGTYPE, 0o644),
         b"100755": (tarfile.REGTYPE, 0o755), b"120000": (tarfile.SYMTYPE, 0o777)}
# How many differences are printed, a line each.
SHOWN = 10


class Commit:
    """What a commit's source tarball holds: its name, version and top
    folder, the commit's time, {path: (tar type, mode, object)} with the top
    folder first, and {object: bytes} of every blob."""

    def __init__(self, tarball, repository, commit):
        def git(*args, **options):
            return subprocess.run(["git", "-c", f"safe.directory={repository}", "-C", repository,
                                   *args], capture_output=True, check=True, **options).stdout

        try:
            commit = git("rev-parse", "--verify", f"{commit}^{{commit}}").decode().strip()
        except subprocess.CalledProcessError:
            sys.exit(f"{tarball.name}: {repository} has no commit {commit} to check it against")
        self.name = commit
        project = re.search(rb"^project\(quendal VERSION ([0-9][0-9.]*) ",
                            git("show", f"{commit}:CMakeLists.txt"), re.M)
        self.version = project.group(1).decode() if project else "(none in project())"
        self.prefix = names.source_folder(self.version)
        self.time = int(git("log", "-1", "--format=%ct", commit))

        self.wanted = {self.prefix: (tarfile.DIRTYPE, 0o755, None)}
        for entry in git("ls-tree", "-r", "-t", "-z", "--full-tree", commit).split(b"\0")[:-1]:
            mode, kind, rest = entry.split(b" ", 2)
            obj, path = rest.split(b"\t", 1)
            if mode not in KINDS:
                sys.exit(f"{tarball.name}: {commit} holds {path.decode()} as {kind.decode()} "
                         f"{mode.decode()}, which no source tarball can hold")
            self.wanted[f"{self.prefix}/{path.decode()}"] = (*KINDS[mode], obj.decode())

        # Every blob's bytes in one run of git.
        self.blobs = [obj for kind, _, obj in self.wanted.values() if kind != tarfile.DIRTYPE]
        batch = git("cat-file", "--batch",
                    input="".join(f"{b}\n" for b in self.blobs).encode())
        self.contents, at = {}, 0
        for blob in self.blobs:
            header_end = batch.index(b"\n", at)
            size = int(batch[at:header_end].split()[2])
            self.contents[blob] = batch[header_end + 1:header_end + 1 + size]
            at = header_end + 1 + size + 1


def gzip_problems(tarball):
    """What the name and the gzip header of TARBALL do wrong."""
    try:
        header = tarball.read_bytes()[:10]
    except OSError as error:
        sys.exit(f"{tarball.name}: unreadable: {error}")
    if header[:3] != b"\x1f\x8b\x08":
        return [f"{tarball.name}: not gzip"]
    problems = []
    if header[3] & 0x08:
        problems.append(f"{tarball.name}: the gzip header holds a file name")
    if header[4:8] != b"\0\0\0\0":
        problems.append(f"{tarball.name}: the gzip header holds a time")
    return problems


def member_problems(tarball, commit):
    """How the members of TARBALL differ from what COMMIT holds."""
    problems, seen, stamped = [], set(), []
    try:
        with tarfile.open(tarball, "r:gz") as archive:
            members = archive.getmembers()
            if archive.pax_headers.get("comment") != commit.name:
                problems.append(f"{tarball.name}: the tar header names commit "
                                f"{archive.pax_headers.get('comment')}, not {commit.name}")
            for member in members:
                name = member.name
                if name in seen:
                    problems.append(f"{tarball.name}: {name} twice")
                    continue
                seen.add(name)
                if name not in commit.wanted:
                    problems.append(f"{tarball.name}: {name}, which {commit.name} does not hold")
                    continue
                kind, mode, obj = commit.wanted[name]
                if member.type != kind or member.mode != mode:
                    problems.append(f"{tarball.name}: {name} is type {member.type.decode()} mode "
                                    f"{member.mode:o}, the commit's type {kind.decode()} "
                                    f"mode {mode:o}")
                elif kind == tarfile.REGTYPE and \
                        archive.extractfile(member).read() != commit.contents[obj]:
                    problems.append(f"{tarball.name}: {name} differs from the commit's")
                elif kind == tarfile.SYMTYPE and member.linkname.encode() != commit.contents[obj]:
                    problems.append(f"{tarball.name}: {name} links to {member.linkname}, "
                                    f"the commit's to {commit.contents[obj].decode()}")
                if (member.uid, member.gid, member.uname, member.gname) != \
                        (0, 0, "root", "root") or member.mtime != commit.time:
                    stamped.append(f"{name} by {member.uname} ({member.uid}:{member.gid}) "
                                   f"at {member.mtime}")
    except (OSError, EOFError, zlib.error, tarfile.TarError) as error:
        problems.append(f"{tarball.name}: unreadable: {error}")
    if stamped:
        problems.append(f"{tarball.name}: {len(stamped)} members not owned by root at the "
                        f"commit's time {commit.time}: {stamped[0]}, ...")
    missing = sorted(commit.wanted.keys() - seen)
    if missing:
        problems.append(f"{tarball.name}: no {missing[0]}"
                        + (f" and {len(missing) - 1} more" if len(missing) > 1 else "")
                        + f", which {commit.name} holds")
    return problems


def main(usage):
    """check-source-tarball: USAGE is what a wrong command line prints."""
    if len(sys.argv) != 4:
        sys.exit(usage)
    tarball = pathlib.Path(sys.argv[1])
    commit = Commit(tarball, sys.argv[2], sys.argv[3])
    problems = []
    named = names.source_tarball(commit.version)
    if tarball.name != named:
        problems.append(f"{tarball.name}: the commit's version {commit.version} names it {named}")
    problems += gzip_problems(tarball)
    problems += member_problems(tarball, commit)
    if problems:
        print("\n".join(problems[:SHOWN]))
        if len(problems) > SHOWN:
            print(f"{tarball.name}: {len(problems) - SHOWN} differences more")
        sys.exit(1)
    print(f"{tarball.name}: the {len(commit.blobs)} files of {commit.name} under "
          f"{commit.prefix}/, as git holds them; gzip header without name or time")
