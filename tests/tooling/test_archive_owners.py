#!/usr/bin/python3
"""make-tarball and make-zip give the owners, modes and times that they are
given, not their caller's: run as another user than root (nobody, when the
tests run as root), under a zone far from UTC and a umask that keeps the
inputs private, the .tar.gz's members are still 0:0 root, 0755 or 0644, at
SOURCE_DATE_EPOCH, and the .zip's members 0755 or 0644 at that time read as
UTC."""
import os
import pathlib
import pwd
import sys
import tarfile
import time
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# 14 hours east of UTC, as a POSIX zone that needs no zone files.
ZONE = "QUE-14"


class ArchiveOwners(tooling.Work):
    def setUp(self):
        super().setUp()
        self.as_user, self.scripts = self.as_nobody()
        self.inputs = self.work / "in"
        self.inputs.mkdir()
        self.out = self.work / "out"
        self.out.mkdir()
        for name, mode in [("quendal", 0o700), ("quendal.exe", 0o600), ("README.md", 0o600)]:
            (self.inputs / name).write_text(f"{name}\n")
            (self.inputs / name).chmod(mode)
        if self.as_user:
            nobody = pwd.getpwnam("nobody")
            for path in [self.inputs, self.out, *self.inputs.iterdir()]:
                os.chown(path, nobody.pw_uid, nobody.pw_gid)

    def write(self, program, archive, *names):
        result = self.run_script([*self.as_user, self.scripts / "lib/tools", program,
                                  self.out / archive, "quendal-2.1",
                                  *(self.inputs / name for name in names)],
                                 env={"SOURCE_DATE_EPOCH": str(tooling.EPOCH), "TZ": ZONE},
                                 preexec_fn=lambda: os.umask(0o077))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return self.out / archive

    def test_tarball_members_are_roots_at_the_epoch(self):
        tarball = self.write("make-tarball", "out.tar.gz", "quendal", "README.md")
        with tarfile.open(tarball) as members:
            found = [(m.name, m.uid, m.gid, m.uname, m.gname, oct(m.mode), m.mtime)
                     for m in members.getmembers()]
        self.assertEqual(found, [
            ("quendal-2.1", 0, 0, "root", "root", "0o755", tooling.EPOCH),
            ("quendal-2.1/README.md", 0, 0, "root", "root", "0o644", tooling.EPOCH),
            ("quendal-2.1/quendal", 0, 0, "root", "root", "0o755", tooling.EPOCH)])

    def test_zip_members_take_fixed_modes_at_the_epoch_in_utc(self):
        archive = self.write("make-zip", "out.zip", "quendal.exe", "README.md")
        with zipfile.ZipFile(archive) as zipped:
            found = [(m.filename, m.create_system, oct(m.external_attr >> 16), m.date_time)
                     for m in zipped.infolist()]
        # A .zip stores even seconds.
        when = time.gmtime(tooling.EPOCH - tooling.EPOCH % 2)[:6]
        self.assertEqual(found, [("quendal-2.1/README.md", 3, "0o100644", when),
                                 ("quendal-2.1/quendal.exe", 3, "0o100755", when)])


if __name__ == "__main__":
    tooling.main()
