#!/usr/bin/env python3
"""The Windows installer under Wine's msiexec, in the build's own prefix:
test_installer.py VERSION MANUFACTURER EXE PREFIX.

It makes two packages with scripts/make-msi: this version, and a higher,
test-only one whose README differs. It installs the first silently, and a new
cmd.exe started in C:\\ (which holds no quendal.exe) must find the program on
PATH; the higher version then replaces it (a major upgrade); the older
package, tried over the newer one, must be refused and change nothing;
uninstalling removes it all. Before the install the system PATH gets a marker
entry of the test's own at its end; while Quendal is installed PATH must be
exactly what it was followed by Quendal's folder, and after uninstalling
exactly what it was. The marker goes when the test ends.

Empty entries of PATH are left out of every comparison: Wine leaves an empty
separator where an entry was removed, which Windows does not. Wine's cmd.exe
also stops its PATH search at an empty entry, so the test first removes those
that earlier runs left in the prefix.

Windows logs the text of a failed launch condition; Wine only shows it in a
message box, which /qn suppresses. So for the refused downgrade the test finds
in the /l*v log that the newer version was detected and the launch conditions
failed, and in the package that its one launch condition is the downgrade
check with the DowngradeErrorMessage text of the .wxs."""
import datetime
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

VERSION, MANUFACTURER, EXE, PREFIX = sys.argv[1:5]
ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
# msiexec, reg and cmd are 64-bit programs, quick even where 32-bit code is
# emulated; only quendal.exe itself runs as 32-bit code.
WINE = [str(ROOT / "scripts/wine-run"), "win64", PREFIX]
# As Windows Installer writes [INSTALLDIR] into PATH: with a final backslash.
FOLDER = "C:\\Program Files (x86)\\Quendal\\"
UNIX_FOLDER = pathlib.Path(PREFIX, "drive_c", "Program Files (x86)", "Quendal")
MARKER = "C:\\quendal-test-marker"
ENVIRONMENT_KEY = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
UNINSTALL_KEY = "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
README = (ROOT / "README.md").read_bytes()
DOWNGRADE_MESSAGE = ElementTree.parse(ROOT / "cmake/windows/quendal.wxs").find(
    ".//{http://schemas.microsoft.com/wix/2006/wi}MajorUpgrade").get("DowngradeErrorMessage")
# What msiexec returns when an action fails, of which Wine passes the low 8 bits.
ERROR_INSTALL_FAILURE = 1603


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def wine(*args):
    return subprocess.run([*WINE, *args], capture_output=True, stdin=subprocess.DEVNULL,
                          env={**os.environ, "TZ": "UTC"})


def msiexec(*args):
    result = wine("msiexec", *args, "/qn")
    assert result.returncode == 0, f"msiexec {args}: {result}"


def source_date_epoch():
    found = subprocess.run([ROOT / "scripts/source-date-epoch"], capture_output=True, text=True)
    # Where the tree has no commit any fixed time will do: these packages are
    # never published.
    return found.stdout.strip() if found.returncode == 0 else "1767225600"


def make_msi(msi, version, readme):
    (msi.parent / "README.md").write_bytes(readme)
    subprocess.run([ROOT / "scripts/make-msi", msi, version, MANUFACTURER, EXE,
                    msi.parent / "README.md", ROOT / "LICENSE"],
                   env={**os.environ, "SOURCE_DATE_EPOCH": source_date_epoch()}, check=True)
    return msi


def msi_table(msi, table):
    """The rows of one table of a package, each a tuple of its fields."""
    out = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True,
                         check=True).stdout
    return [tuple(line.split("\t")) for line in out.splitlines()[3:]]


def system_path():
    """The entries of the system PATH, empty ones left out."""
    out = wine("reg", "query", ENVIRONMENT_KEY, "/v", "PATH").stdout.decode()
    fields = [line.split(None, 2) for line in out.splitlines() if line.split()[:1] == ["PATH"]]
    # An uninstall that takes away every entry may leave the value empty, or none.
    value = fields[0][2] if fields and len(fields[0]) == 3 else ""
    return [entry for entry in value.split(";") if entry]


def set_system_path(entries):
    result = wine("reg", "add", ENVIRONMENT_KEY, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d",
                  ";".join(entries), "/f")
    assert result.returncode == 0, f"reg add: {result}"


def installed_products():
    """(name, version, publisher) of each product in Add/Remove Programs named Quendal."""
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
        # Class cleanups run even when this fails part way, last added first.
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-installer-"))
        cls.addClassCleanup(shutil.rmtree, cls.work)
        (cls.work / "older").mkdir()
        (cls.work / "newer").mkdir()
        cls.older = make_msi(cls.work / "older" / "quendal.msi", VERSION, README)
        cls.newer_version = VERSION + ".1"
        cls.newer_readme = README + f"\ntest build {cls.newer_version}\n".encode()
        cls.newer = make_msi(cls.work / "newer" / "quendal.msi", cls.newer_version,
                             cls.newer_readme)

        # A run that was stopped before its cleanups may have left the marker.
        entries = [entry for entry in system_path() if entry != MARKER]
        cls.addClassCleanup(set_system_path, entries)
        cls.path = entries + [MARKER]
        set_system_path(cls.path)
        cls.addClassCleanup(cls.uninstall_all)

    @classmethod
    def uninstall_all(cls):
        """Whatever a failed step left installed."""
        for msi in [cls.newer, cls.older]:
            wine("msiexec", "/x", windows_path(msi), "/qn")

    def test_1_install_puts_the_program_on_path(self):
        msiexec("/i", windows_path(self.older))
        self.assertEqual([("Quendal", VERSION, MANUFACTURER)], installed_products())
        self.assertEqual(self.path + [FOLDER], system_path())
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
        self.assertEqual([("Quendal", self.newer_version, MANUFACTURER)], installed_products())
        self.assertEqual(self.path + [FOLDER], system_path())
        self.assertEqual(self.newer_readme, (UNIX_FOLDER / "README.md").read_bytes())
        self.assertEqual(pathlib.Path(EXE).read_bytes(), (UNIX_FOLDER / "quendal.exe").read_bytes())

    def test_3_older_version_is_refused(self):
        log = self.work / "downgrade.log"
        result = wine("msiexec", "/i", windows_path(self.older), "/qn", "/l*v", windows_path(log))
        self.assertEqual(ERROR_INSTALL_FAILURE & 0xFF, result.returncode, result)
        text = log.read_text(errors="replace")
        [newer_code] = [value for name, value in msi_table(self.newer, "Property")
                        if name == "ProductCode"]
        self.assertIn(newer_code, re.findall(r"WIX_DOWNGRADE_DETECTED = (\S+)", text))
        results = re.findall(r"LaunchConditions\. Return value (\d+)\.", text)
        # Windows and Wine alike log 1 for an action that succeeded.
        self.assertTrue(results and "1" not in results, f"LaunchConditions returned {results}")
        self.assertEqual([("NOT WIX_DOWNGRADE_DETECTED", DOWNGRADE_MESSAGE)],
                         msi_table(self.older, "LaunchCondition"))
        self.assertEqual([("Quendal", self.newer_version, MANUFACTURER)], installed_products())
        self.assertEqual(self.path + [FOLDER], system_path())
        self.assertEqual(self.newer_readme, (UNIX_FOLDER / "README.md").read_bytes())

    def test_4_uninstall_leaves_nothing(self):
        msiexec("/x", windows_path(self.newer))
        self.assertEqual([], installed_products())
        self.assertEqual(self.path, system_path())
        self.assertFalse(UNIX_FOLDER.exists())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
