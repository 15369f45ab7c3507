#!/usr/bin/env python3
"""The Windows installer under Wine's msiexec, in the build's own prefix:
test_installer.py MSI VERSION EXE PREFIX.

It installs the MSI silently, and a new cmd.exe started in C:\\ (which holds
no quendal.exe) must find the program on PATH; a build of a higher, test-only
version then replaces it (a major upgrade); uninstalling removes it all.
Wine leaves an empty separator in PATH where an entry was removed, which
Windows Installer itself does not: the checks count Quendal's entries, they do
not compare PATH with what it was. Wine's cmd.exe also stops its PATH search
at an empty entry, so the test first removes those that earlier runs left in
the prefix."""
import datetime
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

MSI, VERSION, EXE, PREFIX = sys.argv[1:5]
SCRIPTS = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts"
# msiexec, reg and cmd are 64-bit programs, quick even where 32-bit code is
# emulated; only quendal.exe itself runs as 32-bit code.
WINE = [str(SCRIPTS / "wine-run"), "win64", PREFIX]
FOLDER = "C:\\Program Files (x86)\\Quendal"
UNIX_FOLDER = pathlib.Path(PREFIX, "drive_c", "Program Files (x86)", "Quendal")
ENVIRONMENT_KEY = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
UNINSTALL_KEY = "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
README = pathlib.Path(SCRIPTS.parent, "README.md").read_bytes()


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def wine(*args):
    return subprocess.run([*WINE, *args], capture_output=True, stdin=subprocess.DEVNULL,
                          env={**os.environ, "TZ": "UTC"})


def msiexec(*args):
    result = wine("msiexec", *args, "/qn")
    assert result.returncode == 0, f"msiexec {args}: {result}"


def system_path():
    out = wine("reg", "query", ENVIRONMENT_KEY, "/v", "PATH").stdout.decode()
    [value] = [line.split(None, 2)[2] for line in out.splitlines()
               if line.split()[:1] == ["PATH"]]
    return value.split(";")


def quendal_in_path():
    """How many entries of the system PATH name Quendal's folder."""
    return sum(entry.rstrip("\\").lower() == FOLDER.lower() for entry in system_path())


def installed_products():
    """(name, version) of each product in Add/Remove Programs named Quendal."""
    out = wine("reg", "query", UNINSTALL_KEY, "/s").stdout.decode()
    products, current = [], {}
    for line in out.splitlines() + ["HKEY_END"]:
        if line.startswith("HKEY_"):
            if current.get("DisplayName") == "Quendal":
                products.append((current["DisplayName"], current.get("DisplayVersion"),
                                 current.get("Publisher")))
            current = {}
        elif len(line.split(None, 2)) == 3:
            name, _, value = line.split(None, 2)
            current[name] = value
    return products


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        entries = system_path()
        if "" in entries:
            wine("reg", "add", ENVIRONMENT_KEY, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d",
                 ";".join(e for e in entries if e), "/f")
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-installer-"))
        # The newer package: a test-only higher version whose README differs,
        # so that the upgrade is seen to replace the files.
        cls.newer_version = VERSION + ".1"
        cls.newer_readme = README + f"\ntest build {cls.newer_version}\n".encode()
        (cls.work / "README.md").write_bytes(cls.newer_readme)
        cls.newer = cls.work / "newer.msi"
        subprocess.run([SCRIPTS / "make-msi", cls.newer, cls.newer_version, EXE,
                        cls.work / "README.md", SCRIPTS.parent / "LICENSE"], check=True)

    @classmethod
    def tearDownClass(cls):
        for msi in [MSI, cls.newer]:  # whatever a failed step left installed
            wine("msiexec", "/x", windows_path(msi), "/qn")
        subprocess.run(["rm", "-rf", cls.work], check=True)

    def test_1_install_puts_the_program_on_path(self):
        msiexec("/i", windows_path(MSI))
        self.assertEqual([("Quendal", VERSION, "The Quendal developers")], installed_products())
        self.assertEqual(1, quendal_in_path())
        self.assertEqual(pathlib.Path(EXE).read_bytes(), (UNIX_FOLDER / "quendal.exe").read_bytes())
        # cmd.exe looks in its current folder before PATH: C:\ holds no program.
        self.assertFalse(pathlib.Path(PREFIX, "drive_c", "quendal.exe").exists())
        script = self.work / "from-path.cmd"
        script.write_bytes(b"@echo off\r\ncd /d C:\\\r\nquendal /Y\r\nset year=%errorlevel%\r\n"
                           b"echo.\r\necho %year%\r\nquendal /ED 14310\r\necho %errorlevel%\r\n")
        for _ in range(3):
            year = datetime.datetime.now(datetime.timezone.utc).year
            result = wine("cmd", "/c", windows_path(script))
            if datetime.datetime.now(datetime.timezone.utc).year == year:
                break
        self.assertEqual(f"{year}\r\n{year}\r\n2009-3-7\r\n20090307\r\n".encode(), result.stdout)

    def test_2_newer_version_replaces_the_older(self):
        msiexec("/i", windows_path(self.newer))
        self.assertEqual([("Quendal", self.newer_version, "The Quendal developers")],
                         installed_products())
        self.assertEqual(1, quendal_in_path())
        self.assertEqual(self.newer_readme, (UNIX_FOLDER / "README.md").read_bytes())
        self.assertEqual(pathlib.Path(EXE).read_bytes(), (UNIX_FOLDER / "quendal.exe").read_bytes())

    def test_3_uninstall_leaves_nothing(self):
        msiexec("/x", windows_path(self.newer))
        self.assertEqual([], installed_products())
        self.assertEqual(0, quendal_in_path())
        self.assertFalse(UNIX_FOLDER.exists())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
