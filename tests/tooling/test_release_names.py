#!/usr/bin/python3
"""The release's file names, made once in quendal_tools/release.py: each is
one that docs/releasing.md's list of what scripts/package makes names, and
that list names no other release file; scripts/lib/tools release-names
gives the shell and CMake the same, no script or build file spells one
itself, parse() reads each back, and the program comes out of a .zip only
from its folder, one and only one."""
import pathlib
import re
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

sys.path.insert(0, str(tooling.LIB))
from quendal_tools import release  # noqa: E402

VERSION = re.search(r"^project\(quendal VERSION (\S+) ",
                    (tooling.ROOT / "CMakeLists.txt").read_text(), re.M).group(1)
# Each kind's fields as docs/releasing.md writes them.
# A release's name made where it is used: a folder, tarball or other file
# quendal-<variable or glob>, a .deb quendal_<variable or glob>...deb. The
# Debian source package's own names (quendal_<version>.dsc) are dpkg's.
SPELLED = re.compile(r"""quendal-[$\{*]|quendal_[$\{*][^\s"']*\.deb""")
# A span of the list that ends so names a file of build/packages, unless
# it is the ending alone (`.deb`).
PACKAGE_ENDS = (".deb", ".tar.gz", ".zip", ".msi", ".json", ".asc")
FIELDS = {"deb": ["<arch>"], "linux-folder": ["<machine>"], "linux-tarball": ["<machine>"],
          "windows-folder": [["x86"], ["x64"]], "windows-zip": [["x86"], ["x64"]]}


def named():
    """(kind, fields, name) of each name that the release makes."""
    for kind, (_, wanted) in release.KINDS.items():
        extra = FIELDS.get(kind, [])
        for fields in extra if extra and isinstance(extra[0], list) else [extra]:
            given = [VERSION, *fields] if "version" in wanted else []
            yield kind, given, release.name(kind, *given)


def documented():
    """The spans of docs/releasing.md's list of what scripts/package makes,
    a folder without its slash."""
    text = (tooling.ROOT / "docs/releasing.md").read_text()
    start = text.index("builds into `build/packages`:\n\n")
    listed = text[start:].split("\n\n")[1]
    return {span.removesuffix("/") for span in re.findall(r"`([^`\s]+)`", listed)}


class ReleaseNames(tooling.Work):
    def test_each_name_is_the_documented_one(self):
        spans = documented()
        for kind, _, name in named():
            with self.subTest(kind):
                self.assertTrue(name in spans, f"docs/releasing.md's list names no {name}")

    def test_the_documented_files_are_the_release_s(self):
        names = {name for _, _, name in named()}
        concrete = {"<arch>": "arm64", "<machine>": "x86_64"}
        for span in sorted(documented()):
            reads = span
            for field, value in concrete.items():
                reads = reads.replace(field, value)
            if release.parse(reads) or span.endswith(PACKAGE_ENDS) and span[0] != ".":
                with self.subTest(span):
                    self.assertIn(span, names, "a file that release.py does not name")

    def test_the_shell_reads_the_same_names(self):
        for kind, fields, name in named():
            with self.subTest(kind):
                result = self.run_script([tooling.LIB / "tools", "release-names", kind, *fields])
                self.assertEqual((result.returncode, result.stdout), (0, name + "\n"),
                                 result.stderr)
        result = self.run_script([tooling.LIB / "tools", "release-names", "windows-zip", "*", "x64"])
        self.assertEqual(result.stdout, "quendal-*-windows-x64.zip\n")
        for wrong in [["msi"], ["deb", VERSION], ["no-such-kind", VERSION], []]:
            with self.subTest(wrong):
                result = self.run_script([tooling.LIB / "tools", "release-names", *wrong])
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, "")

    def test_no_script_or_build_file_spells_a_name_itself(self):
        files = [p for p in [*tooling.SCRIPTS.iterdir(), *tooling.LIB.iterdir(), *tooling.LIB.glob("quendal_tools/*"),
                             *tooling.ROOT.glob("cmake/*.cmake"), tooling.ROOT / "CMakeLists.txt"]
                 if p.is_file() and p.name != "release.py"]
        for path in files:
            for number, line in enumerate(path.read_text().splitlines(), 1):
                with self.subTest(f"{path.relative_to(tooling.ROOT)}:{number}"):
                    self.assertIsNone(SPELLED.search(line), line)

    def test_each_name_reads_back(self):
        concrete = {"<arch>": "arm64", "<machine>": "x86_64"}
        for kind, fields, _ in named():
            with self.subTest(kind):
                fields = [concrete.get(field, field) for field in fields]
                parsed = release.parse(release.name(kind, *fields))
                self.assertEqual(parsed, (kind, dict(zip(release.KINDS[kind][1], fields))))
        for other in ["quendal-2.1.tar.gz.sig", "quendal-2.1-windows-arm64.zip", "NOTICES"]:
            with self.subTest(other):
                self.assertIsNone(release.parse(other))

    def test_the_program_comes_out_of_its_folder_only(self):
        folder = release.windows_folder(VERSION, "x86")
        for case, members, program in [
                ("one", [f"{folder}/quendal.exe", f"{folder}/README.md"], b"MZ one"),
                ("none", [f"{folder}/README.md"], None),
                ("deeper", [f"{folder}/bin/quendal.exe"], None),
                ("at the top", ["quendal.exe"], None),
                ("two", [f"{folder}/quendal.exe", f"{folder}-copy/quendal.exe"], None)]:
            with self.subTest(case):
                archive = self.work / f"{case}.zip"
                with zipfile.ZipFile(archive, "w") as zipped:
                    for member in members:
                        zipped.writestr(member, b"MZ " + case.encode())
                out = self.work / f"{case}.exe"
                result = self.run_script([tooling.LIB / "tools", "release-names", "program", archive,
                                          out])
                if program is None:
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(f"holds {len(members) if case == 'two' else 0} quendal.exe",
                                  result.stderr)
                    self.assertFalse(out.exists())
                else:
                    self.assertEqual((result.returncode, out.read_bytes()), (0, program),
                                     result.stderr)
        with self.assertRaisesRegex(ValueError, "File is not a zip file"):
            release.zipped_program(self.work / "one.exe")


if __name__ == "__main__":
    tooling.main()
