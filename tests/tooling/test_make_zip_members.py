#!/usr/bin/python3
"""scripts/lib/tools make-zip's members: sorted by name whatever the order of the
arguments or the folders that they come from, each FOLDER/<name>, 0755 for a .exe and 0644 for any other
file whatever its own mode, made on Unix, and no extra field or comment in
either header."""
import pathlib
import struct
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SCRIPT = [tooling.LIB / "tools", "make-zip"]
EPOCH = str(tooling.EPOCH)
# name, its own mode, its mode in the archive.
FILES = [("quendal.exe", 0o600, 0o755), ("README.md", 0o777, 0o644),
         ("NOTICES", 0o755, 0o644), ("LICENSE", 0o640, 0o644)]


class MakeZipMembers(tooling.Work):
    def make_zip(self, names):
        # Each in a folder of its own, whose names sort the other way round.
        paths = {name: self.work / "in" / folder / name
                 for folder, (name, _, _) in zip("zyxw", sorted(FILES))}
        for name, mode, _ in FILES:
            paths[name].parent.mkdir(parents=True, exist_ok=True)
            paths[name].write_text(f"{name}\n")
            paths[name].chmod(mode)
        archive = self.work / "out.zip"
        result = self.run_script([*SCRIPT, archive, "quendal-1.0", *(paths[n] for n in names)],
                                 env={"SOURCE_DATE_EPOCH": EPOCH})
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return archive

    def test_members_are_sorted_with_fixed_modes_whatever_the_order(self):
        names = [name for name, _, _ in FILES]
        expected = [(f"quendal-1.0/{name}", 3, 0o100000 | mode)
                    for name, _, mode in sorted(FILES)]
        archives = []
        for order in (names, names[::-1], sorted(names), [names[1], names[3], names[0], names[2]]):
            with self.subTest(order=order):
                archive = self.make_zip(order)
                with zipfile.ZipFile(archive) as zipped:
                    self.assertEqual([(m.filename, m.create_system, m.external_attr >> 16)
                                      for m in zipped.infolist()], expected)
                    for member in zipped.infolist():
                        self.assertEqual(zipped.read(member).decode(),
                                         member.filename.split("/")[1] + "\n")
                archives.append(archive.read_bytes())
        self.assertEqual(len(set(archives)), 1, "the order of the arguments changed the bytes")

    def test_no_extra_field_or_comment(self):
        archive = self.make_zip([name for name, _, _ in FILES])
        data = archive.read_bytes()
        with zipfile.ZipFile(archive) as zipped:
            self.assertEqual(zipped.comment, b"")
            for member in zipped.infolist():
                with self.subTest(member=member.filename):
                    self.assertEqual((member.extra, member.comment), (b"", b""))
                    offset = member.header_offset
                    self.assertEqual(data[offset:offset + 4], b"PK\3\4")
                    name_length, extra_length = struct.unpack_from("<HH", data, offset + 26)
                    self.assertEqual((name_length, extra_length),
                                     (len(member.filename.encode()), 0))


if __name__ == "__main__":
    tooling.main()
