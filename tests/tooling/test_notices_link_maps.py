#!/usr/bin/python3
"""scripts/lib/tools notices from a whole link map to NOTICES, BUILT_USING and the
components file, with stub owning-packages and dpkg-query and copyright
files made here: a GNU ld map of an optimised link (the temporaries of
link-time optimisation load and want members) and a MinGW one (paths that
climb out of GCC's folder, the linker's pseudo inputs, a package whose
Built-Using names another source). Each source gets one section, the
temporaries and the build's own files are never asked about, and the three
outputs name the same sources."""
import json
import os
import pathlib
import re
import shutil
import sys
import unittest.mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools import notices  # noqa: E402

# {S} is the fake system's root, outside the build and the source tree.
GNU_MAP = """Archive member included to satisfy reference by file (symbol)

{S}/usr/lib/x86_64-linux-gnu/libc.a(printf.o)
                              /tmp/ccQ1w2E3.ltrans0.ltrans.o (printf)
{S}/usr/lib/x86_64-linux-gnu/libc.a(vfprintf-internal.o)
                              {S}/usr/lib/x86_64-linux-gnu/libc.a(printf.o) (__vfprintf_internal)
{S}/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(functexcept.o)
                              /tmp/ccQ1w2E3.ltrans1.ltrans.o (std::__throw_bad_alloc())
{S}/usr/lib/gcc/x86_64-linux-gnu/12/libgcc_eh.a(unwind-dw2.o)
                              {S}/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(functexcept.o) (_Unwind_Resume)
calendar/libquendal_calendar.a(date_value.cpp.o)
                              /tmp/ccwbQ8B2.lto.o (quendal::date_value::parse)
Local IFUNC function `strcpy' in {S}/usr/lib/x86_64-linux-gnu/libc.a(strcpy.o)

Discarded input sections

 .text          0x0000000000000000        0x0 /tmp/ccQ1w2E3.ltrans0.ltrans.o

Memory Configuration

Name             Origin             Length             Attributes
*default*        0x0000000000000000 0xffffffffffffffff

Linker script and memory map

LOAD {S}/usr/lib/x86_64-linux-gnu/crt1.o
LOAD {S}/usr/lib/x86_64-linux-gnu/crti.o
LOAD {S}/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginT.o
LOAD /tmp/ccQ1w2E3.ltrans0.ltrans.o
LOAD /tmp/ccQ1w2E3.ltrans1.ltrans.o
LOAD /tmp/ccwbQ8B2.lto.o
LOAD /var/tmp/lto-llvm-a1b2c3.o
LOAD CMakeFiles/quendal.dir/app/main.cpp.o
LOAD calendar/libquendal_calendar.a
LOAD {S}/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a
LOAD {S}/usr/lib/gcc/x86_64-linux-gnu/12/libgcc_eh.a
LOAD {S}/usr/lib/x86_64-linux-gnu/libc.a
LOAD {S}/usr/lib/x86_64-linux-gnu/libc.so.6
LOAD linker stubs
"""

GCC_W64 = "{S}/usr/lib/gcc/x86_64-w64-mingw32/12-win32"
W64_LIB = GCC_W64 + "/../../../../x86_64-w64-mingw32/lib"
MINGW_MAP = f"""Archive member included to satisfy reference by file (symbol)

{W64_LIB}/libmingw32.a(lib64_libmingw32_a-crtexewin.o)
                              {W64_LIB}/crt2.o (main)
{GCC_W64}/libgcc.a(_chkstk_ms.o)
                              /tmp/ccAbCdEf.ltrans0.ltrans.o (___chkstk_ms)
{W64_LIB}/libkernel32.a(dkbbs00123.o)
                              /tmp/ccAbCdEf.ltrans0.ltrans.o (__imp_GetLastError)
{W64_LIB}/libkernel32.a(dkbbt.o)
                              {W64_LIB}/libkernel32.a(dkbbs00123.o) (_head_lib64_libkernel32_a)

Discarded input sections

Memory Configuration

Linker script and memory map

LOAD {W64_LIB}/crt2.o
LOAD {GCC_W64}/crtbegin.o
LOAD /tmp/ccAbCdEf.ltrans0.ltrans.o
LOAD CMakeFiles/quendal.dir/app/main.cpp.obj
LOAD {W64_LIB}/libmingw32.a
LOAD {GCC_W64}/libgcc.a
LOAD {W64_LIB}/libkernel32.a
LOAD dll stuff
LOAD linker stubs
"""

GLIBC_COPYRIGHT = """This is the Debian prepackaged version of the GNU C Library.

The GNU C Library is free software; see /usr/share/common-licenses/LGPL-2.1.
"""
GCC_COPYRIGHT = """This is the Debian GNU/Linux prepackaged version of the GNU compiler
collection. See /usr/share/common-licenses/GPL-3.
"""
MINGW_COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mingw-w64

Files: *
Copyright: 2009-2022 mingw-w64 project
License: ZPL-2.1

Files: mingw-w64-headers/ddk/*
Copyright: none
License: public-domain

License: ZPL-2.1
 Zope Public License (ZPL) Version 2.1, its text here.
"""

# package: (version, source, source version, Built-Using, copyright, its files).
PACKAGES = {
    "libc6-dev:amd64": ("2.36-9+deb12u4", "glibc", "2.36-9+deb12u4", "", GLIBC_COPYRIGHT,
                        ["/usr/lib/x86_64-linux-gnu/libc.a", "/usr/lib/x86_64-linux-gnu/crt1.o",
                         "/usr/lib/x86_64-linux-gnu/crti.o"]),
    "libgcc-12-dev:amd64": ("12.2.0-14", "gcc-12", "12.2.0-14", "", GCC_COPYRIGHT,
                            ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginT.o",
                             "/usr/lib/gcc/x86_64-linux-gnu/12/libgcc_eh.a"]),
    "libstdc++-12-dev:amd64": ("12.2.0-14", "gcc-12", "12.2.0-14", "", GCC_COPYRIGHT,
                               ["/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"]),
    "gcc-mingw-w64-x86-64-win32": ("12.2.0-14+25.2", "gcc-mingw-w64", "25.2",
                                   "gcc-12 (= 12.2.0-14)", GCC_COPYRIGHT,
                                   ["/usr/lib/gcc/x86_64-w64-mingw32/12-win32/crtbegin.o",
                                    "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libgcc.a"]),
    "mingw-w64-x86-64-dev": ("10.0.0-3", "mingw-w64", "10.0.0-3", "", MINGW_COPYRIGHT,
                             ["/usr/x86_64-w64-mingw32/lib/crt2.o",
                              "/usr/x86_64-w64-mingw32/lib/libmingw32.a",
                              "/usr/x86_64-w64-mingw32/lib/libkernel32.a"]),
}

# map, the files asked about, and what the components file says of each
# source: its licences, {package: files}, the packages that it is built into.
CASES = {
    "GNU ld": (GNU_MAP, {
        ("gcc-12", "12.2.0-14"): (
            [{"name": "GPL-3"}],
            {"libgcc-12-dev:amd64": ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginT.o",
                                     "/usr/lib/gcc/x86_64-linux-gnu/12/libgcc_eh.a"],
             "libstdc++-12-dev:amd64": ["/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"]}, []),
        ("glibc", "2.36-9+deb12u4"): (
            [{"name": "LGPL-2.1"}],
            {"libc6-dev:amd64": ["/usr/lib/x86_64-linux-gnu/crt1.o",
                                 "/usr/lib/x86_64-linux-gnu/crti.o",
                                 "/usr/lib/x86_64-linux-gnu/libc.a"]}, [])}),
    "MinGW": (MINGW_MAP, {
        ("gcc-12", "12.2.0-14"): ([{"name": "GPL-3"}], {}, ["gcc-mingw-w64-x86-64-win32"]),
        ("gcc-mingw-w64", "25.2"): (
            [{"name": "GPL-3"}],
            {"gcc-mingw-w64-x86-64-win32": ["/usr/lib/gcc/x86_64-w64-mingw32/12-win32/crtbegin.o",
                                            "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libgcc.a"]},
            []),
        ("mingw-w64", "10.0.0-3"): (
            [{"id": "ZPL-2.1"}, {"name": "public-domain"}],
            {"mingw-w64-x86-64-dev": ["/usr/x86_64-w64-mingw32/lib/crt2.o",
                                      "/usr/x86_64-w64-mingw32/lib/libkernel32.a",
                                      "/usr/x86_64-w64-mingw32/lib/libmingw32.a"]}, [])}),
}
# Each linked archive's members, as its NOTICES line counts them.
MEMBERS = {"libc.a": 2, "libstdc++.a": 1, "libgcc_eh.a": 1, "libmingw32.a": 1, "libgcc.a": 1,
           "libkernel32.a": 2}


class NoticesFromLinkMaps(tooling.Work):
    def setUp(self):
        super().setUp()
        self.system = self.work / "system"
        self.docs = self.work / "doc"
        self.licences = self.work / "common-licenses"
        self.licences.mkdir()
        for name in ["GPL-3", "LGPL-2.1", "ZPL-2.1"]:
            (self.licences / name).write_text(f"The text of {name}.\n")
        # The tree that notices takes as the source tree: its LICENSE, and a
        # stub owning-packages in its scripts/.
        self.tree = self.copy_scripts()
        shutil.copy(tooling.ROOT / "LICENSE", self.tree / "LICENSE")
        self.asked = self.work / "asked"
        owners = self.work / "owners"
        fields = self.work / "fields"
        owners.write_text("".join(f"{package} {self.system}{path}\n"
                                  for package, row in PACKAGES.items() for path in row[5]))
        fields.write_text("".join("\t".join([package, *row[:4]]) + "\n"
                                  for package, row in PACKAGES.items()))
        for package, row in PACKAGES.items():
            (self.docs / package.split(":")[0]).mkdir(parents=True)
            (self.docs / package.split(":")[0] / "copyright").write_text(row[4])
        tooling.stub(self.tree / "scripts" / "lib", "owning-packages", f"""
printf '%s\\n' "$@" >>{self.asked}
for file in "$@"; do
  awk -v path="$file" '$2 == path {{ print; found = 1 }} END {{ exit !found }}' {owners} ||
    {{ echo "owning-packages: no package holds $file" >&2; exit 1; }}
done | sort -u
""")
        self.bin = tooling.stub(self.work / "bin", "dpkg-query", f"""
[[ $1 == -W && $2 == -f=* ]] || exit 2
shift 2
for package in "$@"; do
  awk -F '\\t' -v p="$package" '$1 == p {{ print; found = 1 }} END {{ exit !found }}' {fields} ||
    {{ echo "dpkg-query: no packages found matching $package" >&2; exit 1; }}
done
""").parent

    def notices(self, map_text):
        """Runs notices on the map in the scratch tree, with the copyright
        files and licence texts made here: (NOTICES, BUILT_USING, components,
        asked)."""
        build = self.work / "build"
        for own in ["CMakeFiles/quendal.dir/app/main.cpp.o",
                    "CMakeFiles/quendal.dir/app/main.cpp.obj", "calendar/libquendal_calendar.a"]:
            (build / own).parent.mkdir(parents=True, exist_ok=True)
            (build / own).touch()
        (build / "quendal.map").write_text(map_text.replace("{S}", str(self.system)))
        argv = ["notices", "--components", build / "components.json", build / "quendal.map",
                build, build / "NOTICES", build / "BUILT_USING"]
        with unittest.mock.patch.object(notices, "ROOT", self.tree), \
                unittest.mock.patch.object(notices, "LICENCES", self.licences), \
                unittest.mock.patch.object(notices, "copyright_file",
                                           lambda p: self.docs / p.split(":")[0] / "copyright"), \
                unittest.mock.patch.object(sys, "argv", [str(a) for a in argv]), \
                unittest.mock.patch.dict(os.environ,
                                         {"PATH": f"{self.bin}{os.pathsep}{os.environ['PATH']}"}):
            try:
                notices.main("usage")
            except SystemExit as stop:
                self.fail(f"notices stopped: {stop}")
        asked = self.asked.read_text().splitlines()
        return ((build / "NOTICES").read_text(), (build / "BUILT_USING").read_text(),
                json.loads((build / "components.json").read_text()), asked)

    def test_each_source_gets_one_section_and_the_outputs_agree(self):
        for case, (map_text, expected) in CASES.items():
            with self.subTest(case):
                if self.asked.exists():
                    self.asked.unlink()
                shutil.rmtree(self.work / "build", ignore_errors=True)
                text, built_using, components, asked = self.notices(map_text)
                linked = sorted(f"{self.system}{path}" for _, files, _ in expected.values()
                                for paths in files.values() for path in paths)
                self.assertEqual(sorted(asked), linked)
                headings = re.findall(r"^Component: (\S+) (\S+) \(Debian source package\)$",
                                      text, flags=re.M)
                self.assertEqual(headings, sorted(expected))
                self.assertEqual(built_using, ", ".join(f"{source} (= {version})"
                                                        for source, version in sorted(expected))
                                 + "\n")
                self.assertEqual(components["program"], "quendal")
                self.assertEqual(
                    {(c["source"], c["version"]): (
                        c["licences"],
                        {p["package"]: p["files"] for p in c["linked"]},
                        [p["package"] for p in c["built_into"]]) for c in components["components"]},
                    {key: (licences, {p: [f"{self.system}{f}" for f in files]
                                      for p, files in linked_files.items()}, built_into)
                     for key, (licences, linked_files, built_into) in expected.items()})
                self.assertEqual([(c["source"], c["version"]) for c in components["components"]],
                                 sorted(expected))
                for path in linked:
                    name = pathlib.PurePath(path).name
                    count = MEMBERS.get(name)
                    line = f"    {path}" + (f" ({count} member{'s' * (count != 1)})"
                                             if count else "")
                    self.assertEqual(text.splitlines().count(line), 1, line)
                sections = dict(re.findall(r"^Component: (\S+ \S+) .*?\n(.*?)(?=^={76}$)", text,
                                           flags=re.M | re.S))
                for (source, version), (_, linked_files, _) in expected.items():
                    for package in linked_files:
                        self.assertIn(PACKAGES[package][4], sections[f"{source} {version}"])
                for temporary in ["ltrans", ".lto.o", "lto-llvm", "linker stubs", "dll stuff",
                                  "quendal_calendar", "main.cpp"]:
                    self.assertNotIn(temporary, text)


if __name__ == "__main__":
    tooling.main()
