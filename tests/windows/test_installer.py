#!/usr/bin/env python3
"""An installer under Wine's msiexec, in the build's own prefix:
test_installer.py machine|user VERSION MANUFACTURER EXE PREFIX. It installs
into that prefix (build/windows-x86/wineprefix) and changes its PATHs there.

"machine" tests the machine-wide installer, "user" the per-user one. The test
makes two packages with scripts/lib/tools make-msi: this version, and a higher,
test-only one whose README differs. It installs the first silently, and a new
cmd.exe started in C:\\ (which holds no quendal.exe) must find the program on
PATH; the higher version then replaces it (a major upgrade); the older
package, tried over the newer one, must be refused and change nothing;
uninstalling removes it all. The installed folder must hold the program,
the README, the notices, the scripting guide and the manual page's text,
which must read as man shows app/quendal.1. Before the install the PATH that the installer
changes (the system's, or the user's) gets a marker entry of the test's own
at its end; while Quendal is installed that PATH must be exactly what it was
followed by Quendal's folder, and after uninstalling exactly what it was. The
other PATH must not change at all. The marker goes when the test ends. The
per-user installer must also keep its registry value while installed and
remove it with the rest, and stand beside a machine-wide install, whose
quendal a script then finds first on PATH, even when the per-user one is
newer.

Empty entries of PATH are left out of every comparison: Wine leaves an empty
separator where an entry was removed, which Windows does not. Wine's cmd.exe
also stops its PATH search at an empty entry, so the test first removes those
that earlier runs left in the prefix, from both PATHs.

Windows logs the text of a failed launch condition; Wine only shows it in a
message box, which /qn suppresses. So for the refused downgrade the test finds
in the /l*v log that the newer version was detected and the launch conditions
failed, and in the package that the downgrade check is one of its launch
conditions, with the DowngradeErrorMessage text of the .wxs."""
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

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
import console_text  # noqa: E402
import msi_package  # noqa: E402
import wine_registry  # noqa: E402
from facts import man_text, windows_path  # noqa: E402

SCOPE, VERSION, MANUFACTURER, EXE, PREFIX = sys.argv[1:6]
ROOT = msi_package.ROOT
# msiexec, reg and cmd are 64-bit programs, quick even where 32-bit code is
# emulated; only quendal.exe itself runs as 32-bit code.
WINE = [str(ROOT / "scripts/lib/wine-run"), "win64", PREFIX]
SYSTEM_KEY = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment"
USER_KEY = "HKCU\\Environment"
UNINSTALL_KEY = "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# The per-user installer's KeyPath values.
USER_VALUES_KEY = "HKCU\\Software\\Quendal"
MARKER = "C:\\quendal-test-marker"
WIX = "{http://schemas.microsoft.com/wix/2006/wi}"
# What msiexec returns when an action fails, of which Wine passes the low 8 bits.
ERROR_INSTALL_FAILURE = 1603


def wxs_product(name):
    return ElementTree.parse(ROOT / "cmake/windows" / name).find(f"{WIX}Product")


def unix_path(path):
    """Where a path on Wine's drive C: is in the prefix."""
    drive, _, rest = path.rstrip("\\").partition("\\")
    assert drive.upper() == "C:", path
    return pathlib.Path(PREFIX, "drive_c", *rest.split("\\"))


def wine(*args):
    return subprocess.run([*WINE, *args], capture_output=True, stdin=subprocess.DEVNULL,
                          env={**os.environ, "TZ": "UTC"})


def msiexec(*args):
    result = wine("msiexec", *args, "/qn")
    assert result.returncode == 0, f"msiexec {args}: {result}"


def registry_values(key):
    return wine_registry.registry_values(wine, key)


def path_entries(key):
    """The entries of the PATH under a key, empty ones left out."""
    # An uninstall that takes away every entry may leave the value empty, or none.
    return [entry for entry in registry_values(key).get("PATH", "").split(";") if entry]


def set_path(key, entries):
    if entries:
        result = wine("reg", "add", key, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d",
                      ";".join(entries), "/f")
    else:
        result = wine("reg", "delete", key, "/v", "PATH", "/f")
    assert result.returncode == 0 or not entries, f"reg: {result}"


def show_paths(step):
    """Both PATHs, for the log."""
    print(f"\n{step}: user's PATH {path_entries(USER_KEY)}, system PATH {path_entries(SYSTEM_KEY)}",
          flush=True)


def installed_products():
    """(name, version, publisher) of each product in Add/Remove Programs named Quendal;
    Wine lists per-user products there too."""
    out = wine("reg", "query", UNINSTALL_KEY, "/s").stdout.decode()
    products, current = [], {}
    for line in out.splitlines() + ["HKEY_END"]:
        if line.startswith("HKEY_"):
            if current.get("DisplayName", "").startswith("Quendal"):
                products.append((current["DisplayName"], current.get("DisplayVersion"),
                                 current.get("Publisher")))
            current = {}
        elif len(line.split(None, 2)) == 3:
            name, _, value = line.split(None, 2)
            current[name] = value
    return sorted(products)


class Installer(unittest.TestCase):
    """The steps that both installers take."""
    per_user = False
    wxs = "quendal.wxs"
    changed_key, unchanged_key = SYSTEM_KEY, USER_KEY

    @classmethod
    def folder(cls):
        """Quendal's folder, as Windows Installer writes [INSTALLDIR] into PATH:
        with a final backslash."""
        return "C:\\Program Files (x86)\\Quendal\\"

    @classmethod
    def setUpClass(cls):
        # Class cleanups run even when this fails part way, last added first.
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-installer-"))
        cls.addClassCleanup(shutil.rmtree, cls.work)
        product = wxs_product(cls.wxs)
        cls.name = product.get("Name")
        cls.downgrade_message = product.find(f"{WIX}MajorUpgrade").get("DowngradeErrorMessage")
        cls.older = msi_package.make_msi(cls.work / "older", VERSION, MANUFACTURER, EXE,
                                         cls.per_user)
        cls.newer_version = VERSION + ".1"
        cls.newer_readme = msi_package.README + f"\ntest build {cls.newer_version}\n".encode()
        cls.newer = msi_package.make_msi(cls.work / "newer", cls.newer_version, MANUFACTURER,
                                         EXE, cls.per_user, cls.newer_readme)
        cls.install_folder = cls.folder()
        cls.unix_folder = unix_path(cls.install_folder)

        # A run that was stopped before its cleanups may have left the marker.
        entries = [entry for entry in path_entries(cls.changed_key) if entry != MARKER]
        cls.addClassCleanup(set_path, cls.changed_key, entries)
        cls.path = entries + [MARKER]
        set_path(cls.changed_key, cls.path)
        cls.other_path = path_entries(cls.unchanged_key)
        # cmd.exe searches the system PATH before the user's: an empty entry
        # in either would end its search early.
        set_path(cls.unchanged_key, cls.other_path)
        cls.addClassCleanup(cls.uninstall_all)
        show_paths("before the install")

    @classmethod
    def uninstall_all(cls):
        """Whatever a failed step left installed."""
        for msi in [cls.newer, cls.older]:
            wine("msiexec", "/x", windows_path(msi), "/qn")

    def assertInstalled(self, version, readme, step="installed"):
        show_paths(f"{version} {step}")
        self.assertEqual([(self.name, version, MANUFACTURER)], installed_products())
        self.assertEqual(self.path + [self.install_folder], path_entries(self.changed_key))
        self.assertEqual(self.other_path, path_entries(self.unchanged_key))
        for name, content in [("quendal.exe", pathlib.Path(EXE).read_bytes()),
                              ("README.md", readme), ("NOTICES", msi_package.NOTICES),
                              ("quendal.txt", msi_package.MANUAL),
                              ("scripting.md", msi_package.GUIDE)]:
            self.assertEqual(content, (self.unix_folder / name).read_bytes(), name)

    def test_1_install_puts_the_program_on_path(self):
        msiexec("/i", windows_path(self.older))
        self.assertInstalled(VERSION, msi_package.README)
        # The manual page beside the program, as man --nh shows it, for a console.
        manual = (self.unix_folder / "quendal.txt").read_bytes()
        self.assertEqual(man_text(msi_package.ROOT / "app/quendal.1"),
                         manual.replace(b"\r\n", b"\n"))
        self.assertEqual([], console_text.problems(manual))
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
        self.assertInstalled(self.newer_version, self.newer_readme)

    def test_3_older_version_is_refused(self):
        log = self.work / "downgrade.log"
        result = wine("msiexec", "/i", windows_path(self.older), "/qn", "/l*v", windows_path(log))
        self.assertEqual(ERROR_INSTALL_FAILURE & 0xFF, result.returncode, result)
        text = log.read_text(errors="replace")
        newer_code = msi_package.properties(self.newer)["ProductCode"]
        self.assertIn(newer_code, re.findall(r"WIX_DOWNGRADE_DETECTED = (\S+)", text))
        results = re.findall(r"LaunchConditions\. Return value (\d+)\.", text)
        # Windows and Wine alike log 1 for an action that succeeded.
        self.assertTrue(results and "1" not in results, f"LaunchConditions returned {results}")
        self.assertIn(("NOT WIX_DOWNGRADE_DETECTED", self.downgrade_message),
                      msi_package.rows(self.older, "LaunchCondition"))
        self.assertInstalled(self.newer_version, self.newer_readme, "kept, the downgrade refused")

    def test_4_uninstall_leaves_nothing(self):
        msiexec("/x", windows_path(self.newer))
        show_paths("after the uninstall")
        self.assertEqual([], installed_products())
        self.assertEqual(self.path, path_entries(self.changed_key))
        self.assertEqual(self.other_path, path_entries(self.unchanged_key))
        self.assertFalse(self.unix_folder.exists())


class UserInstaller(Installer):
    """The per-user installer: the user's PATH, a registry value of its own."""
    per_user = True
    wxs = "quendal-user.wxs"
    changed_key, unchanged_key = USER_KEY, SYSTEM_KEY

    @classmethod
    def folder(cls):
        local = wine("cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
        return f"{local}\\Programs\\Quendal\\"

    def assertInstalled(self, version, readme, step="installed"):
        super().assertInstalled(version, readme, step)
        self.assertEqual(self.install_folder,
                         registry_values(USER_VALUES_KEY).get("InstallLocation"))

    def test_4_uninstall_leaves_nothing(self):
        super().test_4_uninstall_leaves_nothing()
        self.assertEqual({}, registry_values(USER_VALUES_KEY))
        # Other per-user programs share Programs: it may stay, but not empty.
        programs = self.unix_folder.parent
        self.assertFalse(programs.exists() and not any(programs.iterdir()), programs)

    def test_5_stands_beside_a_machine_wide_install(self):
        machine = msi_package.make_msi(self.work / "machine", VERSION, MANUFACTURER, EXE)
        self.addCleanup(wine, "msiexec", "/x", windows_path(machine), "/qn")
        # The per-user one the newer: the machine-wide one is found first
        # whatever the versions.
        msiexec("/i", windows_path(self.newer))
        msiexec("/i", windows_path(machine))
        machine_name = wxs_product(Installer.wxs).get("Name")
        machine_folder = Installer.folder()
        # The program that a script's "quendal" runs, by cmd.exe's own PATH search.
        script = self.work / "which.cmd"
        script.write_bytes(b"@echo off\r\ncd /d C:\\\r\n"
                           b"for %%p in (quendal.exe) do echo %%~$PATH:p\r\n")
        found = wine("cmd", "/c", windows_path(script)).stdout.decode().strip()
        print(f"\nfound first on PATH: {found}", flush=True)
        self.assertEqual(f"{machine_folder}quendal.exe", found)
        self.assertEqual(sorted([(self.name, self.newer_version, MANUFACTURER),
                                 (machine_name, VERSION, MANUFACTURER)]), installed_products())
        self.assertEqual(self.path + [self.install_folder], path_entries(USER_KEY))
        self.assertEqual(self.other_path + [machine_folder], path_entries(SYSTEM_KEY))
        msiexec("/x", windows_path(self.newer))
        self.assertEqual([(machine_name, VERSION, MANUFACTURER)], installed_products())
        self.assertEqual(self.path, path_entries(USER_KEY))
        self.assertTrue((unix_path(machine_folder) / "quendal.exe").exists())
        msiexec("/x", windows_path(machine))
        self.assertEqual(self.other_path, path_entries(SYSTEM_KEY))


if __name__ == "__main__":
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(
        {"machine": Installer, "user": UserInstaller}[SCOPE])
    sys.exit(not unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful())
