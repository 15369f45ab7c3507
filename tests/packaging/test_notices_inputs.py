#!/usr/bin/env python3
"""Which files of a link map scripts/notices takes as the project's own, and
so never asks dpkg about: every kind of object that link-time optimisation
hands the linker, and the build's own files, read from the folder that the
link ran in (a Makefile generator links in the program's own folder). A
relative path that names no file from there stops it with its own message,
before any package is looked up."""
import importlib.machinery
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts" / "notices"
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
loader = importlib.machinery.SourceFileLoader("notices", str(SCRIPT))
notices = importlib.util.module_from_spec(importlib.util.spec_from_loader("notices", loader))
loader.exec_module(notices)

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
                         notices.linked_files(self.build / "quendal.map"))

    def test_paths_start_where_the_link_ran(self):
        link_dir = self.build / "app"
        for path in notices.linked_files(self.build / "quendal.map"):
            with self.subTest(path):
                self.assertTrue(notices.own(path, link_dir, self.build))

    def test_a_path_that_names_no_file_stops_it_before_dpkg(self):
        # Read from the top of the tree, ../calendar is outside the build.
        result = subprocess.run([sys.executable, SCRIPT, self.build / "quendal.map", self.build,
                                 self.build / "NOTICES"], capture_output=True, text=True,
                                env={"PATH": "/nonexistent"})
        self.assertEqual(1, result.returncode, result.stderr)
        self.assertIn("notices: the link map names ../calendar/libquendal_calendar.a, "
                      f"which is no file from {self.build}", result.stderr)
        self.assertNotIn("owning-packages", result.stderr)
        self.assertFalse((self.build / "NOTICES").exists())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
