#!/usr/bin/python3
"""scripts/lib/tools make-tarball: the folder first, then the files sorted by name
whatever the order of the arguments or their folders, each owned by root,
stamped with SOURCE_DATE_EPOCH, 0755 if executable and 0644 if not whatever
its other bits; a gzip header without name or time. A SOURCE_DATE_EPOCH that is no
time a tar header holds, or two files of one name, stop it before any
archive is written."""
import gzip
import pathlib
import sys
import tarfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SCRIPT = [tooling.LIB / "tools", "make-tarball"]
EPOCH = tooling.EPOCH
# name, its own mode, its mode in the archive.
FILES = [("quendal", 0o700, 0o755), ("README.md", 0o666, 0o644), ("NOTICES", 0o600, 0o644),
         ("LICENSE", 0o444, 0o644), ("a-tool", 0o511, 0o755)]
FOLDER = "quendal-1.0-x86_64-linux"


class MakeTarball(tooling.Work):
    def inputs(self, folder="in"):
        """{name: path} of the files, each in a folder of its own, whose names
        sort the other way round."""
        paths = {name: self.work / folder / sub / name
                 for sub, (name, _, _) in zip("zyxwv", sorted(FILES))}
        for name, mode, _ in FILES:
            paths[name].parent.mkdir(parents=True, exist_ok=True)
            paths[name].write_text(f"{folder} {name}\n")
            paths[name].chmod(mode)
        return paths

    def make_tarball(self, paths, epoch=str(EPOCH)):
        archive = self.work / "out.tar.gz"
        result = self.run_script([*SCRIPT, archive, FOLDER, *paths],
                                 env={"SOURCE_DATE_EPOCH": epoch})
        return result, archive

    def test_members_in_order_owned_by_root_at_the_epoch(self):
        files = self.inputs()
        names = [name for name, _, _ in FILES]
        expected = [(f"{FOLDER}/", tarfile.DIRTYPE, 0o755),
                    *((f"{FOLDER}/{name}", tarfile.REGTYPE, mode)
                      for name, _, mode in sorted(FILES))]
        made = []
        for order in (names, names[::-1], sorted(names)):
            with self.subTest(order=order):
                result, archive = self.make_tarball([files[name] for name in order])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                with tarfile.open(archive, format=tarfile.USTAR_FORMAT) as tar:
                    members = tar.getmembers()
                    self.assertEqual([(m.name.rstrip("/") + "/" * m.isdir(), m.type, m.mode)
                                      for m in members], expected)
                    for member in members:
                        self.assertEqual((member.uid, member.gid, member.uname, member.gname,
                                          member.mtime), (0, 0, "root", "root", EPOCH))
                        if member.isfile():
                            self.assertEqual(tar.extractfile(member).read().decode(),
                                             f"in {member.name.split('/')[1]}\n")
                made.append(archive.read_bytes())
        self.assertEqual(len(set(made)), 1, "the order of the arguments changed the bytes")

    def test_the_gzip_header_holds_no_name_or_time(self):
        result, archive = self.make_tarball(self.inputs().values())
        self.assertEqual(result.returncode, 0, result.stderr)
        data = archive.read_bytes()
        self.assertEqual(data[:3], b"\x1f\x8b\x08")
        self.assertEqual((data[3], int.from_bytes(data[4:8], "little")), (0, 0),
                         "a gzip header with a name, time or comment")
        self.assertTrue(gzip.decompress(data))

    def test_a_time_that_a_tar_header_cannot_hold_stops_it(self):
        files = list(self.inputs().values())
        for epoch in ["", "soon", "-1", "1.5", " 1", "1e9", str(8 ** 11), "9" * 20]:
            with self.subTest(epoch=epoch):
                result, archive = self.make_tarball(files, epoch)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, f"make-tarball: SOURCE_DATE_EPOCH is {epoch!r}, "
                                     "not a time in seconds\n"))
                self.assertFalse(archive.exists())
        for epoch in ["0", str(8 ** 11 - 1)]:
            with self.subTest(epoch=epoch):
                result, archive = self.make_tarball(files, epoch)
                self.assertEqual(result.returncode, 0, result.stderr)
                with tarfile.open(archive) as tar:
                    self.assertEqual({m.mtime for m in tar.getmembers()}, {int(epoch)})
                archive.unlink()

    def test_two_files_of_one_name_stop_it(self):
        one, other = self.inputs("one"), self.inputs("other")
        result, archive = self.make_tarball([one["README.md"], one["LICENSE"],
                                             other["README.md"]])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, "make-tarball: two files of one name among "
                                        "['LICENSE', 'README.md', 'README.md']\n")
        self.assertFalse(archive.exists())


if __name__ == "__main__":
    tooling.main()
