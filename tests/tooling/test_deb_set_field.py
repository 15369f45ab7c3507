#!/usr/bin/python3
"""scripts/lib/tools deb-set-field on a .deb that dpkg-deb builds: the field is set
where its name sorts, or replaced; every other byte of the control file, of
the control archive, of the data archive and of the .deb's own headers
stays, and the control archive is compressed again without a name or time."""
import gzip
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SCRIPT = [tooling.LIB / "tools", "deb-set-field"]
EPOCH = 1700000000
# As cpack writes it: the fields sorted, a description of two lines.
CONTROL = """Architecture: amd64
Description: a date utility
 It reads and writes dates.
Installed-Size: 12
Maintainer: Someone <someone@example.invalid>
Package: quendal
Priority: optional
Section: utils
Version: 1.2.3
"""
FIELD = "Built-Using: gcc-12 (= 12.2.0-14), glibc (= 2.36-9+deb12u4)\n"
BLOCK = 512


def ar_members(data):
    """[(header, body)] of an ar archive."""
    members, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60]
        size = int(header[48:58])
        members.append((header, data[offset + 60:offset + 60 + size]))
        offset += 60 + size + size % 2
    return members


def tar_blocks(tar):
    """[(name, header, body with its padding)], then the blocks after the last."""
    entries, offset = [], 0
    while tar[offset:offset + BLOCK].strip(b"\0"):
        header = tar[offset:offset + BLOCK]
        size = int(header[124:136].strip(b"\0 ") or b"0", 8)
        end = offset + BLOCK + -(-size // BLOCK) * BLOCK
        entries.append((header[:100].rstrip(b"\0").decode(), header,
                        tar[offset + BLOCK:end]))
        offset = end
    return entries, tar[offset:]


class DebSetField(tooling.Work):
    def setUp(self):
        super().setUp()
        if not shutil.which("dpkg-deb"):
            self.skipTest("no dpkg-deb, which builds the .deb to change")
        tree = self.work / "tree"
        (tree / "DEBIAN").mkdir(parents=True)
        (tree / "DEBIAN/control").write_text(CONTROL)
        (tree / "DEBIAN/postinst").write_text("#!/bin/sh\nexit 0\n")
        (tree / "DEBIAN/postinst").chmod(0o755)
        (tree / "usr/bin").mkdir(parents=True)
        (tree / "usr/bin/quendal").write_bytes(b"\x7fELF program")
        self.deb = self.work / "quendal.deb"
        subprocess.run(["dpkg-deb", "-Zgzip", "--build", tree, self.deb], check=True,
                       capture_output=True, env={**os.environ, "SOURCE_DATE_EPOCH": str(EPOCH)})
        self.before = self.deb.read_bytes()
        self.value = self.work / "built-using"
        self.value.write_text(FIELD.split(": ", 1)[1].rstrip("\n") + "\n\n")

    def set_field(self):
        result = self.run_script([*SCRIPT, self.deb, "Built-Using", self.value])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return self.deb.read_bytes()

    def control_archives(self, before, after):
        old, new = ar_members(before), ar_members(after)
        self.assertEqual([h[:16] for h, _ in old], [h[:16] for h, _ in new])
        self.assertEqual(new[0][0][:16].rstrip(), b"debian-binary")
        for (old_header, old_body), (new_header, new_body) in zip(old, new):
            name = old_header[:16].rstrip()
            with self.subTest(member=name):
                if name != b"control.tar.gz":
                    self.assertEqual((old_header, old_body), (new_header, new_body))
                else:
                    # Only the size in its header changes.
                    self.assertEqual(old_header[:48] + old_header[58:],
                                     new_header[:48] + new_header[58:])
                    return old_body, new_body
        self.fail("no control.tar.gz")

    def test_only_the_control_file_changes(self):
        after = self.set_field()
        self.assertEqual(after[:8], b"!<arch>\n")
        old, new = self.control_archives(self.before, after)
        (old_entries, old_end), (new_entries, new_end) = (
            tar_blocks(gzip.decompress(body)) for body in (old, new))
        self.assertEqual(old_end, new_end)
        self.assertEqual([e[0] for e in old_entries], [e[0] for e in new_entries])
        self.assertIn("./control", [e[0] for e in old_entries])
        for (name, old_header, old_body), (_, new_header, new_body) in zip(old_entries,
                                                                           new_entries):
            with self.subTest(entry=name):
                if name != "./control":
                    self.assertEqual((old_header, old_body), (new_header, new_body))
                    continue
                # Name, mode, owners and time stay: only the size and checksum change.
                self.assertEqual(old_header[:124] + old_header[136:148] + old_header[156:],
                                 new_header[:124] + new_header[136:148] + new_header[156:])
                size = int(new_header[124:136].strip(b"\0 "), 8)
                self.assertEqual(new_body[:size].decode(),
                                 CONTROL.replace("Description:", FIELD + "Description:"))
                self.assertFalse(new_body[size:].strip(b"\0"))
                checksum = sum(new_header[:148]) + 8 * 32 + sum(new_header[156:])
                self.assertEqual(int(new_header[148:154], 8), checksum)

    def test_the_control_archive_holds_no_name_or_time(self):
        body = self.control_archives(self.before, self.set_field())[1]
        flags, mtime = body[3], int.from_bytes(body[4:8], "little")
        self.assertEqual(body[:3], b"\x1f\x8b\x08")
        self.assertEqual((flags, mtime), (0, 0), "a gzip header with a name, time or comment")

    def test_an_existing_field_is_replaced(self):
        self.set_field()
        once = self.deb.read_bytes()
        self.value.write_text("glibc (= 2.36-9)\n")
        result = self.run_script([*SCRIPT, self.deb, "built-using", self.value])
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        _, new = self.control_archives(once, self.deb.read_bytes())
        entries = {name: body for name, _, body in tar_blocks(gzip.decompress(new))[0]}
        self.assertEqual(entries["./control"].rstrip(b"\0").decode(),
                         CONTROL.replace("Description:",
                                         "built-using: glibc (= 2.36-9)\nDescription:"))

    def test_dpkg_reads_the_package_it_writes(self):
        self.set_field()
        fields = subprocess.run(["dpkg-deb", "--field", self.deb], capture_output=True,
                                text=True, check=True).stdout
        self.assertEqual(fields, CONTROL.replace("Description:", FIELD + "Description:"))
        listed = subprocess.run(["dpkg-deb", "--contents", self.deb], capture_output=True,
                                text=True, check=True).stdout
        self.assertIn("./usr/bin/quendal", listed)


if __name__ == "__main__":
    tooling.main()
