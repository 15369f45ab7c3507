#!/usr/bin/python3
"""The reading of the oldest Windows that a program names (quendal_tools.pe):
the PE header's MajorOperatingSystemVersion and MinorOperatingSystemVersion,
in a PE32 header and in a PE32+ one, whose fields before it differ in width,
with the image and subsystem versions beside it set to other values; and
the Windows and Windows Installer that the installer (quendal_tools.msi)
then asks for."""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

sys.path.insert(0, str(tooling.LIB))
from quendal_tools import msi, pe  # noqa: E402


PE_OFFSET = 0x80
# machine, magic, the optional header's fields up to the subsystem version.
KINDS = {"PE32": (0x14C, 0x10B, "<HBBIIIIIIIIIHHHHHH"),
         "PE32+": (0x8664, 0x20B, "<HBBIIIIIQIIHHHHHH")}


def program(kind, os_version, image=(7, 8), subsystem=(9, 11)):
    """A program's first bytes: a DOS header pointing at a PE header that
    names OS_VERSION, with other image and subsystem versions."""
    machine, magic, layout = KINDS[kind]
    linker, sizes, entry = (2, 40), (0x1000, 0x200, 0), (0x1000, 0x1000)
    bases = (0x2000, 0x400000) if kind == "PE32" else (0x140000000,)
    optional = struct.pack(layout, magic, *linker, *sizes, *entry, *bases, 0x1000, 0x200,
                           *os_version, *image, *subsystem)
    # The rest of the optional header: nothing that the reader needs.
    optional += bytes((224 if kind == "PE32" else 240) - len(optional))
    coff = struct.pack("<HHIIIHH", machine, 0, 0, 0, 0, len(optional), 0x22)
    dos = bytearray(PE_OFFSET)
    dos[:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, PE_OFFSET)
    return bytes(dos) + b"PE\0\0" + coff + optional


class OldestWindows(tooling.Work):
    def write(self, data, name="quendal.exe"):
        path = self.work / name
        path.write_bytes(data)
        return path

    def test_the_operating_system_version_of_either_header(self):
        for kind in KINDS:
            for version in [(5, 1), (6, 0), (6, 1), (10, 0), (6, 3)]:
                with self.subTest(kind=kind, version=version):
                    exe = self.write(program(kind, version))
                    self.assertEqual(tuple(pe.oldest_windows(exe)), version)

    def test_the_header_of_either_kind(self):
        for kind, (machine, magic, _) in KINDS.items():
            with self.subTest(kind):
                self.assertEqual(pe.header(program(kind, (6, 0))),
                                 (machine, magic, (6, 0), (7, 8), (9, 11)))

    def test_windows_names(self):
        for version, name in [((5, 1), "5.1 (Windows XP)"), ((6, 0), "6.0 (Windows Vista)"),
                              ((10, 0), "10.0 (Windows 10)"), ((6, 4), "6.4")]:
            with self.subTest(version):
                self.assertEqual(pe.windows_name(version), name)

    def test_the_package_asks_for_that_windows_and_its_installer(self):
        for version, requirement in [
                ((4, 0), (400, "Windows NT 4.0", 200)), ((5, 2), (502, "Windows Server 2003", 200)),
                ((6, 0), (600, "Windows Vista", 400)), ((6, 1), (601, "Windows 7", 500)),
                ((6, 4), (604, "Windows 8.1", 500)), ((10, 0), (1000, "Windows 10", 500))]:
            for kind in KINDS:
                with self.subTest(kind=kind, version=version):
                    # The subsystem version says otherwise: it is not the one read.
                    exe = self.write(program(kind, version, subsystem=(5, 2)))
                    self.assertEqual(msi.launch_requirement(exe), requirement)

    def test_what_is_no_program_or_too_old_stops_it(self):
        pe32 = program("PE32", (6, 1))
        for name, data, said in [
                ("not-mz.exe", b"ZM" + pe32[2:], "is not a Windows program"),
                ("no-pe.exe", pe32[:PE_OFFSET] + b"NE\0\0" + pe32[PE_OFFSET + 4:],
                 "has no PE header"),
                ("old.exe", program("PE32+", (3, 10)), "names Windows 3.10, older than any known")]:
            with self.subTest(name):
                exe = self.write(data, name)
                with self.assertRaises(ValueError) as stop:
                    msi.launch_requirement(exe)
                self.assertEqual(str(stop.exception), f"{exe} {said}")


if __name__ == "__main__":
    tooling.main()
