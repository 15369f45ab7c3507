"""A Windows program's PE header, as far as the release reads it, and the
Windows versions that it can name.

The header is found through the DOS header's pointer at 0x3C. The optional
header's fields up to the subsystem version sit at the same offsets in PE32
and PE32+: the wider ImageBase of PE32+ takes BaseOfData's place. The oldest
Windows that a program loads on is its operating system version, the field
at offset 40 of the optional header."""
import collections
import pathlib
import struct

MACHINE_I386 = 0x14C
MACHINE_AMD64 = 0x8664
PE32 = 0x10B
PE32_PLUS = 0x20B
# MajorOperatingSystemVersion's offset in the optional header; the image and
# subsystem versions follow it.
OS_VERSION = 40

# The first Windows of each version and the Windows Installer that it ships
# with: (version, name, InstallerVersion).
WINDOWS_RELEASES = [
    ((4, 0), "Windows NT 4.0", 200),  # with the Windows Installer 2.0 redistributable
    ((5, 0), "Windows 2000", 200),
    ((5, 1), "Windows XP", 200),
    ((5, 2), "Windows Server 2003", 200),
    ((6, 0), "Windows Vista", 400),
    ((6, 1), "Windows 7", 500),
    ((6, 2), "Windows 8", 500),
    ((6, 3), "Windows 8.1", 500),
    ((10, 0), "Windows 10", 500),
]

# Each version as (major, minor).
Header = collections.namedtuple(
    "Header", "machine magic os_version image_version subsystem_version")


def optional_header(data, name):
    """The offset of the optional header, after checking that data is a
    program with a PE header."""
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise ValueError(f"{name} is not a Windows program")
    [pe] = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{name} has no PE header")
    return pe + 24


def os_version_offset(data, name="the program"):
    """Where MajorOperatingSystemVersion and the minor one are, as two
    little-endian 16-bit numbers."""
    return optional_header(data, name) + OS_VERSION


def header(data, name="the program"):
    """The Header of a program's bytes; ValueError for what is none."""
    optional = optional_header(data, name)
    try:
        [machine] = struct.unpack_from("<H", data, optional - 20)
        [magic] = struct.unpack_from("<H", data, optional)
        versions = struct.unpack_from("<HHHHHH", data, optional + OS_VERSION)
    except struct.error:
        raise ValueError(f"{name} ends inside its PE header") from None
    return Header(machine, magic, versions[0:2], versions[2:4], versions[4:6])


def oldest_windows(exe):
    """The (major, minor) operating system version that the program's header
    names."""
    return header(pathlib.Path(exe).read_bytes(), exe).os_version


def release(version):
    """The newest WINDOWS_RELEASES entry that version is, or None for one
    older than any."""
    known = [entry for entry in WINDOWS_RELEASES if entry[0] <= tuple(version)]
    return known[-1] if known else None


def windows_name(version):
    """"6.0 (Windows Vista)"; only the number for a version that no Windows
    was first released as."""
    entry = release(version)
    text = f"{version[0]}.{version[1]}"
    return f"{text} ({entry[1]})" if entry and entry[0] == tuple(version) else text
