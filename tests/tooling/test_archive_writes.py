#!/usr/bin/python3
"""make-zip and make-tarball write their archive beside its place and rename
it there whole: a write that fails part way (here a file size limit below
the archive's size) stops each with its own message, and leaves the archive
that was there as it was and no partial file beside it. A whole one takes
the mode that the umask leaves, as a file that either opened itself did."""
import pathlib
import os
import random
import resource
import stat
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

PROGRAMS = [("make-zip", "out.zip"), ("make-tarball", "out.tar.gz")]
LIMIT = 4096


def limit_file_size():
    # Python ignores SIGXFSZ: a write past the limit fails with EFBIG.
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


class ArchiveWrites(tooling.Work):
    def test_a_write_that_fails_part_way_leaves_the_old_archive(self):
        inputs = self.work / "in"
        inputs.mkdir()
        # Bytes that do not compress, so that the archive outgrows the limit.
        (inputs / "quendal").write_bytes(random.Random(1).randbytes(4 * LIMIT))
        for program, name in PROGRAMS:
            with self.subTest(program):
                out = self.work / program
                out.mkdir()
                (out / name).write_bytes(b"the archive before\n")
                result = self.run_script([tooling.LIB / "tools", program, out / name, "quendal-2.1",
                                          inputs / "quendal"],
                                         env={"SOURCE_DATE_EPOCH": str(tooling.EPOCH)},
                                         preexec_fn=limit_file_size)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, f"{program}: {out / name}: File too large\n"))
                self.assertEqual([p.name for p in out.iterdir()], [name])
                self.assertEqual((out / name).read_bytes(), b"the archive before\n")
                result = self.run_script([tooling.LIB / "tools", program, out / name, "quendal-2.1",
                                          inputs / "quendal"],
                                         env={"SOURCE_DATE_EPOCH": str(tooling.EPOCH)},
                                         preexec_fn=lambda: os.umask(0o027))
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual([p.name for p in out.iterdir()], [name])
                self.assertEqual(stat.S_IMODE((out / name).stat().st_mode), 0o640)


if __name__ == "__main__":
    tooling.main()
