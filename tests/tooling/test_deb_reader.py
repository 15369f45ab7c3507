#!/usr/bin/python3
"""The one reader of a .deb's ar archive, which deb-set-field and sbom share:
a package cut short in a member's header or body, a size that is no number
or a header without its end mark stops each with the reader's message, which
names the byte where that member starts, never with a traceback; deb-set-field
leaves the file as it was."""
import gzip
import io
import pathlib
import sys
import tarfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools import deb, sbom  # noqa: E402

SCRIPT = [tooling.LIB / "tools", "deb-set-field"]


def tar_gz(files):
    written = io.BytesIO()
    with tarfile.open(fileobj=written, mode="w:gz") as tar:
        for name, body in files.items():
            info = tarfile.TarInfo(name)
            info.size = len(body)
            tar.addfile(info, io.BytesIO(body))
    return written.getvalue()


MEMBERS = [("debian-binary", b"2.0\n"),
           ("control.tar.gz", tar_gz({"./control": b"Package: quendal\nVersion: 2.1\n"})),
           ("data.tar.gz", tar_gz({"./usr/bin/quendal": b"the program\n"}))]
# A small .deb, made here, holding ./usr/bin/quendal.
GOOD = deb.ar_archive([[name.encode().ljust(16) + b"0".ljust(12) + b"0".ljust(6) * 2
                        + b"100644".ljust(8) + str(len(body)).encode().ljust(10) + b"`\n", body]
                       for name, body in MEMBERS])
# Where the second and third members' headers start; each body is padded to
# an even length.
SECOND = 8 + 60 + 4
THIRD = SECOND + 60 + len(MEMBERS[1][1]) + len(MEMBERS[1][1]) % 2
DATA = len(MEMBERS[2][1])
BROKEN = [
    ("cut in a header", GOOD[:SECOND + 30], f"a broken ar member header at byte {SECOND}"),
    ("cut in a body", GOOD[:THIRD + 60 + DATA - 5],
     f"the ar member at byte {THIRD} is cut short ({DATA - 5} of {DATA} bytes)"),
    ("a size that is no number", GOOD[:SECOND + 48] + b"12x".ljust(10) + GOOD[SECOND + 58:],
     f"a broken ar member header at byte {SECOND}"),
    ("no end mark", GOOD[:SECOND + 58] + b"\n\n" + GOOD[SECOND + 60:],
     f"a broken ar member header at byte {SECOND}"),
    ("no ar archive", b"PK\x03\x04" + GOOD[4:], "not an ar archive"),
]


class DebReader(tooling.Work):
    def test_the_whole_package_reads(self):
        path = self.work / "quendal_2.1_amd64.deb"
        path.write_bytes(GOOD)
        self.assertEqual(sbom.programs_in_deb(path), [("usr/bin/quendal", b"the program\n")])
        self.assertEqual([deb.member_name(h) for h, _ in deb.ar_members(GOOD)],
                         ["debian-binary", "control.tar.gz", "data.tar.gz"])

    def test_a_broken_package_stops_each_user_named(self):
        value = self.work / "value"
        value.write_text("gcc-12 (= 12.2.0-14)\n")
        for what, data, said in BROKEN:
            with self.subTest(what):
                path = self.work / "quendal_2.1_amd64.deb"
                path.write_bytes(data)
                result = self.run_script([*SCRIPT, path, "Built-Using", value])
                self.assertEqual((result.returncode, result.stderr),
                                 (1, f"deb-set-field: {said}\n"))
                self.assertEqual(path.read_bytes(), data)
                with self.assertRaises(sbom.Stop) as stopped:
                    sbom.programs_in_deb(path)
                self.assertEqual(str(stopped.exception),
                                 f"{path.name}: not a Debian package that can be read: {said}")


if __name__ == "__main__":
    tooling.main()
