#!/usr/bin/python3
"""scripts/check-source-tarball on a scratch commit's tarball, rewritten
with one thing changed: a file's last byte, a link target's last letter, a
member's owner or mode. Each is named as a difference and fails the check;
the tarball as git archive made it passes."""
import gzip
import io
import pathlib
import subprocess
import sys
import tarfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from committed import commit, last_byte_changed  # noqa: E402

TARBALL = "quendal-7.3.tar.gz"
TOP = "quendal-7.3"
NOTES = b"a line of notes, long enough to be past any prefix\n" * 200


def rewritten(data, change):
    """The .tar.gz DATA with CHANGE(member, body) applied to each member,
    which returns the body to store; git's header kept."""
    out = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as old:
        with tarfile.open(fileobj=out, mode="w", format=tarfile.PAX_FORMAT,
                          pax_headers=old.pax_headers) as new:
            for member in old.getmembers():
                body = old.extractfile(member).read() if member.isfile() else None
                body = change(member, body)
                if body is not None:
                    member.size = len(body)
                new.addfile(member, io.BytesIO(body) if body is not None else None)
    return gzip.compress(out.getvalue(), mtime=0)


def only(name, change):
    def each(member, body):
        return change(member, body) if member.name == f"{TOP}/{name}" else body
    return each


class CheckSourceTarball(tooling.Work):
    def setUp(self):
        super().setUp()
        self.repository = self.work / "repository"
        self.repository.mkdir()
        (self.repository / "CMakeLists.txt").write_text(
            'project(quendal VERSION 7.3 DESCRIPTION "d" LANGUAGES CXX)\n')
        (self.repository / "notes.txt").write_bytes(NOTES)
        (self.repository / "latest").symlink_to("notes.txt")
        self.commit = commit(self.repository)
        # git archive's own umask, not the one that the caller's git sets.
        archived = subprocess.run(["git", "-C", self.repository, "-c", "tar.umask=022", "archive",
                                   "--format=tar", f"--prefix={TOP}/", "HEAD"],
                                  capture_output=True, check=True)
        self.archive = gzip.compress(archived.stdout, mtime=0)

    def check(self, data):
        tarball = self.work / TARBALL
        tarball.write_bytes(data)
        return self.run_script([tooling.SCRIPTS / "check-source-tarball", tarball,
                                self.repository, self.commit])

    def test_every_member_is_compared_whole(self):
        def owner(member, body):
            member.uid = member.gid = 1000
            member.uname = member.gname = "builder"
            return body

        def mode(member, body):
            member.mode = 0o664
            return body

        def link(member, body):
            member.linkname = "notes.txd"
            return body

        time = subprocess.run(["git", "-C", self.repository, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout.strip()
        cases = [
            ("a file's last byte", only("notes.txt", lambda m, body: last_byte_changed(body)),
             f"{TARBALL}: {TOP}/notes.txt differs from the commit's"),
            ("a link's last letter", only("latest", link),
             f"{TARBALL}: {TOP}/latest links to notes.txd, the commit's to notes.txt"),
            ("an owner", only("notes.txt", owner),
             f"{TARBALL}: 1 members not owned by root at the commit's time {time}: "
             f"{TOP}/notes.txt by builder (1000:1000) at {time}, ..."),
            ("a mode", only("notes.txt", mode),
             f"{TARBALL}: {TOP}/notes.txt is type 0 mode 664, the commit's type 0 mode 644"),
        ]
        result = self.check(rewritten(self.archive, lambda member, body: body))
        self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
        for name, change, said in cases:
            with self.subTest(name):
                result = self.check(rewritten(self.archive, change))
                self.assertEqual((result.returncode, result.stdout.splitlines(), result.stderr),
                                 (1, [said], ""))


if __name__ == "__main__":
    tooling.main()
