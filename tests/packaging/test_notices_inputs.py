#!/usr/bin/env python3
"""Which files of a link map scripts/lib/tools notices takes as the project's own, and
so never asks dpkg about: every kind of object that link-time optimisation
hands the linker, and the build's own files, read from the folder that the
link ran in (a Makefile generator links in the program's own folder). A
relative path that names no file from there stops it with its own message,
before any package is looked up. How it reads what dpkg says of the
packages: a Built-Using field (and the checks' own reading of one), the
components that follow from it, and the licences of a copyright file.

test_notices_inputs.py [BUILD NINJA]: given a static build by Ninja, also
that the command which writes its NOTICES runs again when what it reads
changes, dpkg's status file among them, which every install, upgrade or
removal of a package rewrites."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
TOOLS = ROOT / "scripts/lib/tools"
BUILD, NINJA = sys.argv[1:3] if len(sys.argv) == 3 else (None, None)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "scripts/lib"))
import linked_sources  # noqa: E402
from quendal_tools import link_map, notices  # noqa: E402

# The map of a link that ran in build/app, as a Makefile generator runs it:
# a long member's wanting file on the next line, a short one's on its own,
# a remark of the linker's among them; other parts write other things at the
# start of a line.
MAP = """Archive member included to satisfy reference by file (symbol)

../calendar/libquendal_calendar.a(date_value.cpp.o)
                              CMakeFiles/quendal.dir/__/app/main.cpp.o (quendal::main)
../libshort.a(s.o)            CMakeFiles/quendal.dir/__/app/main.cpp.o (s)
Local IFUNC function `strcpy' in /usr/lib/x86_64-linux-gnu/libc.a(strcpy.o)

Merging program properties

Removed property 0xc0000002 to merge /usr/lib/x86_64-linux-gnu/crt1.o (not found) and ../calendar/libquendal_calendar.a(date_value.cpp.o) (0x3)

Memory Configuration

LOAD CMakeFiles/quendal.dir/__/app/main.cpp.o
LOAD ../calendar/libquendal_calendar.a
"""


class OwnFiles(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.build = pathlib.Path(work.name, "build")
        for name in ["calendar/libquendal_calendar.a", "libshort.a",
                     "app/CMakeFiles/quendal.dir/__/app/main.cpp.o"]:
            (self.build / name).parent.mkdir(parents=True, exist_ok=True)
            (self.build / name).touch()
        (self.build / "quendal.map").write_text(MAP)

    def test_link_time_optimisation_objects_are_own(self):
        link_dir = self.build
        for path in ["/tmp/ccETUapT.ltrans0.ltrans.o", "/tmp/ccXj2DTk.lto.ltrans.o",
                     "/tmp/ccwbQ8B2.lto.o", "/tmp/cc2xmPJx.debug.temp.o",
                     "/tmp/ccQ1w2E3.target.o", "/tmp/ccQ1w2E3.crtoffloadtable.o",
                     "/var/tmp/lto-llvm-a1b2c3.o",
                     "quendal.ltrans0.ltrans.o"]:  # -save-temps: in the build tree, maybe gone
            with self.subTest(path):
                self.assertTrue(notices.own(path, link_dir, self.build))

    def test_the_toolchain_s_files_are_not_own(self):
        for path in ["/usr/lib/x86_64-linux-gnu/libc.a", "/usr/lib/x86_64-linux-gnu/crt1.o",
                     "/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginT.o",
                     "/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/libm.a",
                     "/tmp/ccQ1w2E3.o"]:
            with self.subTest(path):
                self.assertFalse(notices.own(path, self.build, self.build))

    def test_the_map_names_the_members_taken_and_the_objects_loaded(self):
        self.assertEqual({"../calendar/libquendal_calendar.a": ["date_value.cpp.o"],
                          "../libshort.a": ["s.o"],
                          "CMakeFiles/quendal.dir/__/app/main.cpp.o": []},
                         link_map.linked_files(self.build / "quendal.map"))

    def test_paths_start_where_the_link_ran(self):
        link_dir = self.build / "app"
        for path in link_map.linked_files(self.build / "quendal.map"):
            with self.subTest(path):
                self.assertTrue(notices.own(path, link_dir, self.build))

    def test_a_path_that_names_no_file_stops_it_before_dpkg(self):
        # Read from the top of the tree, ../calendar is outside the build.
        result = subprocess.run([sys.executable, TOOLS, "notices", self.build / "quendal.map", self.build,
                                 self.build / "NOTICES"], capture_output=True, text=True,
                                env={"PATH": "/nonexistent"})
        self.assertEqual(1, result.returncode, result.stderr)
        self.assertIn("notices: the link map names ../calendar/libquendal_calendar.a, "
                      f"which is no file from {self.build}", result.stderr)
        self.assertNotIn("owning-packages", result.stderr)
        self.assertFalse((self.build / "NOTICES").exists())


    def test_options_come_before_the_paths_in_either_order(self):
        for options in [["--components", "c.json", "--preset", "p"],
                        ["--preset", "p", "--components", "c.json"]]:
            with self.subTest(options):
                result = subprocess.run(
                    [sys.executable, TOOLS, "notices", *options, self.build / "quendal.map", self.build,
                     self.build / "NOTICES"], capture_output=True, text=True,
                    env={"PATH": "/nonexistent"}, cwd=self.build)
                self.assertIn("notices: the link map names ../calendar/", result.stderr)
                self.assertFalse((self.build / "c.json").exists())


if BUILD:
    class CommandInputs(unittest.TestCase):
        def test_the_notices_follow_what_scripts_notices_reads(self):
            query = subprocess.run([NINJA, "-C", BUILD, "-t", "query", "NOTICES"],
                                   capture_output=True, text=True, check=True).stdout
            # The lines between "input: CUSTOM_COMMAND" and "outputs:", but the
            # order-only ones (||), each from the top of the build.
            listed = query.split("input:", 1)[1].split("outputs:", 1)[0].splitlines()[1:]
            inputs = {pathlib.Path(BUILD, line.strip()).resolve() for line in listed
                      if line.strip() and not line.strip().startswith("||")}
            for path in [TOOLS, ROOT / "scripts/lib/owning-packages", ROOT / "LICENSE",
                         pathlib.Path("/var/lib/dpkg/status")]:
                with self.subTest(str(path)):
                    self.assertIn(path.resolve(), inputs)


class BuiltUsing(unittest.TestCase):
    """The field as dpkg-query gives it, read by scripts/lib/tools notices and, on its
    own, by the checks' oracle."""
    READERS = {"notices": lambda field: notices.built_using_sources("p", field),
               "oracle": linked_sources.named_sources}

    def test_each_entry_names_a_source_at_a_version(self):
        for field, sources in [
                ("a (= 1), b (= 2:3-4)", [("a", "1"), ("b", "2:3-4")]),
                ("", []),
                ("  a  (=  1 ) ,b (= 2)  ", [("a", "1"), ("b", "2")]),
                ("gcc-12 (= 12.2.0-14+deb12u1)", [("gcc-12", "12.2.0-14+deb12u1")]),
                ("binutils (= 2.40-2), linux (= 6.1.4-1), gcc-12 (= 12.2.0-14), glibc (= 2.36-8)",
                 [("binutils", "2.40-2"), ("linux", "6.1.4-1"), ("gcc-12", "12.2.0-14"),
                  ("glibc", "2.36-8")])]:
            for reader, read in self.READERS.items():
                with self.subTest(reader=reader, field=field):
                    self.assertEqual(sources, read(field))

    def test_an_entry_of_another_form_stops_it(self):
        for field in ["a (>= 1)", "a", "a (= 1) b (= 2)", "(= 1)", "a (=)", "a (= 1"]:
            for reader, read in self.READERS.items():
                with self.subTest(reader=reader, field=field):
                    with self.assertRaises(SystemExit) as stop:
                        read(field)
                    self.assertIn(field.split(",")[0].strip(), str(stop.exception))


class Components(unittest.TestCase):
    """A cross build's libc6-dev names the sources that it was built from,
    the C library's among them; one of them the link also takes directly."""
    OWNERS = {"/usr/aarch64-linux-gnu/lib/libc.a": ["libc6-dev-arm64-cross"],
              "/usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a": ["libgcc-12-dev:arm64"]}
    FIELDS = {"libc6-dev-arm64-cross": ("2.36-8cross1", "cross-toolchain-base", "66",
                                        "linux (= 6.1.4-1), gcc-12 (= 12.2.0-14), "
                                        "glibc (= 2.36-8)"),
              "libgcc-12-dev:arm64": ("12.2.0-14", "gcc-12", "12.2.0-14", "")}
    LIBC = ("libc6-dev-arm64-cross", "2.36-8cross1")

    def test_a_source_named_by_built_using_is_a_component_once(self):
        self.assertEqual(
            {("cross-toolchain-base", "66"): {
                "linked": {self.LIBC: ["/usr/aarch64-linux-gnu/lib/libc.a"]}, "built_into": set()},
             ("gcc-12", "12.2.0-14"): {
                 "linked": {("libgcc-12-dev:arm64", "12.2.0-14"):
                            ["/usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a"]},
                 "built_into": {self.LIBC}},
             ("glibc", "2.36-8"): {"linked": {}, "built_into": {self.LIBC}},
             ("linux", "6.1.4-1"): {"linked": {}, "built_into": {self.LIBC}}},
            notices.gather(self.OWNERS, self.FIELDS))

    def test_the_c_library_is_the_glibc_that_libc_a_was_built_from(self):
        components = notices.gather(self.OWNERS, self.FIELDS)
        self.assertEqual({("glibc", "2.36-8"): self.LIBC},
                         notices.c_libraries(components, self.FIELDS))
        native = {**self.FIELDS, "libc6-dev-arm64-cross": (*self.FIELDS[self.LIBC[0]][:3], "")}
        self.assertEqual({("cross-toolchain-base", "66"): None},
                         notices.c_libraries(notices.gather(self.OWNERS, native), native))


class Licences(unittest.TestCase):
    """What the components file says of a copyright file's licences."""
    MACHINE_READABLE = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: 2000 A
License: GPL-2+

Files: a/*
Copyright: 2001 B
License: BSD-2-clause-NetBSD and ISC

Files: b/*
Copyright: 2002 C
License: expat

Files: c/*
Copyright: 2003 D
License: LGPL-2.1+ or GPL-3+
 Its text, in which a line may say
 License: this is no field.

Files: d/*
Copyright: none
License: public-domain

Files: e/*
Copyright: 2004 E
License: GPL-2+ with OpenSSL exception

License: lgpl-2.1
"""

    def test_a_machine_readable_file_gives_each_short_name(self):
        self.assertEqual({("id", "GPL-2.0-or-later"), ("name", "BSD-2-clause-NetBSD"),
                          ("id", "ISC"), ("id", "MIT"), ("id", "LGPL-2.1-or-later"),
                          ("id", "GPL-3.0-or-later"), ("name", "public-domain"),
                          ("name", "GPL-2+ with OpenSSL exception"), ("id", "LGPL-2.1-only")},
                         notices.licence_entries(self.MACHINE_READABLE))

    def test_another_file_gives_the_common_licences_that_it_refers_to(self):
        text = """This is the Debian version of it.
See /usr/share/common-licenses/GPL-2, /usr/share/common-licenses/LGPL-2.1
and /usr/share/common-licenses/GPL.
License: GPL-2+
"""
        self.assertEqual({("name", "GPL-2"), ("name", "LGPL-2.1"), ("name", "GPL-3")},
                         notices.licence_entries(text))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
