"""Writes a Windows installer:
make-msi [--per-user] [--home=URL] MSI VERSION MANUFACTURER EXE README LICENCE NOTICES
MANUAL GUIDE, the last two the manual page as text (quendal.txt) and the
scripting guide (scripting.md), installed beside quendal.exe.

Without --per-user it is the machine-wide installer, cmake/windows/quendal.wxs:
Program Files and the system PATH, for every account. With it, the per-user
one, quendal-user.wxs: the account's own %LOCALAPPDATA%\\Programs\\Quendal and
its own PATH, installed without elevation. --home is the project's address
(QUENDAL_HOME), the link that Add/Remove Programs shows; without it, or
empty, the package has no such link.

wixl compiles the .wxs; msibuild then sets what wixl cannot write:
- the Environment row that appends the install folder to PATH, and the two
  actions that write and remove it;
- RemoveExistingProducts after InstallInitialize, where Windows Installer
  rolls the removal of the older version back when the new install fails
  (wixl puts it before, outside the transaction);
- the feature's attributes: it cannot be advertised, as an advertised
  install would write neither the program nor PATH;
- quendal.exe's File.Version, which makes it a versioned file (wixl reads no
  PE version), and so no MsiFileHash row for it;
- the _Validation table (validation.idt), so that ICE validation can run.
The oldest Windows that the package accepts is the one that quendal.exe's PE
header names, with the Windows Installer version that it ships with.

The summary's creation and save times are SOURCE_DATE_EPOCH (else the
commit's time: scripts/lib/source-date-epoch); where neither can be had, that
script says why and no package is written. A cabinet keeps each file's time
as a wall-clock reading without a zone, which Windows Installer takes as the
installing machine's local time. So the cabinet holds the reading that
SOURCE_DATE_EPOCH has in the zone furthest west, UTC-12: read in any zone,
the files are then no newer than SOURCE_DATE_EPOCH, never newer than the
install that writes them.

The ProductCode is derived from the version as three numbers, which is how
Windows Installer compares versions: 2.1 and 2.1.0 are one product. The
package code is derived from the package's own bytes: the package is first
written with a fixed placeholder code, and the code is then derived from a
hash of that draft, so that two packages that differ in any byte have
different codes and a rebuild has the same one. Both codes are name-based
UUIDs in the namespace of the .wxs's UpgradeCode, which is fixed for the
product's life and differs between the two installers."""
import hashlib
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import uuid
import xml.etree.ElementTree as ElementTree

from . import archives
from . import pe

ROOT = pathlib.Path(__file__).resolve().parents[3]
WINDOWS = ROOT / "cmake/windows"
# (the .wxs, its Environment table) of each installer.
KINDS = {False: ("quendal.wxs", "environment.idt"),
         True: ("quendal-user.wxs", "environment-user.idt")}
WIX = "{http://schemas.microsoft.com/wix/2006/wi}"
PLACEHOLDER = uuid.UUID(int=0)
SECONDS_WEST = 12 * 3600


def launch_requirement(exe):
    """(VersionNT, the Windows's name, InstallerVersion) for the program."""
    version = pe.oldest_windows(exe)
    known = pe.release(version)
    if known is None:
        raise ValueError(f"{exe} names Windows {version[0]}.{version[1]}, older than any known")
    _, name, installer = known
    return version[0] * 100 + version[1], name, installer


def version_numbers(version, count):
    fields = [int(field) for field in version.split(".")]
    if not 1 <= len(fields) <= 4 or any(field < 0 for field in fields):
        raise ValueError(f"{version} is not a version of one to four numbers")
    return ".".join(str(field) for field in (fields + [0, 0, 0])[:count])


def make(msi, version, manufacturer, exe, readme, licence, notices, manual, guide, per_user=False,
         home=""):
    wxs, environment = (WINDOWS / name for name in KINDS[per_user])
    product = ElementTree.parse(wxs).find(f"{WIX}Product")
    namespace = uuid.UUID(product.get("UpgradeCode"))
    description = product.find(f"{WIX}Package").get("Description")
    # Windows Installer reads GUIDs in upper case only.
    product_code = str(uuid.uuid5(namespace, f"product {version_numbers(version, 3)}")).upper()
    exe = pathlib.Path(exe).resolve()
    version_nt, windows_name, installer_version = launch_requirement(exe)

    found = subprocess.run([ROOT / "scripts/lib/source-date-epoch"], stdout=subprocess.PIPE, text=True)
    if found.returncode != 0:
        sys.exit(found.returncode)  # its own message went to stderr, which is not captured
    try:
        epoch = archives.epoch_seconds(found.stdout.strip(), between=archives.ZIP_TIMES)
    except ValueError as error:
        sys.exit(f"make-msi: the time from scripts/lib/source-date-epoch {error}")
    frozen = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
    cabinet_time = max(epoch - SECONDS_WEST, archives.ZIP_TIMES[0])  # none before 1980
    # wixl writes a file's time into the cabinet as this zone reads it.
    env = {**os.environ, "TZ": "UTC"}

    with tempfile.TemporaryDirectory() as work:
        def run(*command):
            subprocess.run(["faketime", "-f", frozen, *command], cwd=work, env=env, check=True)

        def summary(package_code):
            run("msibuild", str(draft), "-s", description, manufacturer, "Intel;1033",
                f"{{{str(package_code).upper()}}}")

        draft = pathlib.Path(work, "quendal.msi")
        # wixl takes the files by name from the folder that it runs in, and the
        # cabinet keeps each file's modification time.
        for path, name in [(exe, "quendal.exe"), (readme, "README.md"), (licence, "LICENSE"),
                           (notices, "NOTICES"), (manual, "quendal.txt"), (guide, "scripting.md")]:
            staged = pathlib.Path(work, name)
            staged.write_bytes(pathlib.Path(path).read_bytes())
            os.utime(staged, (cabinet_time, cabinet_time))
        run("wixl", "-a", "x86", "-o", str(draft), "-D", f"Version={version}",
            "-D", f"ProductCode={product_code}", "-D", f"Manufacturer={manufacturer}",
            "-D", f"InstallerVersion={installer_version}", "-D", f"MinimumVersionNT={version_nt}",
            "-D", f"MinimumWindows={windows_name}", "-D", f"About={home}", str(wxs))
        queries = [
            "INSERT INTO InstallExecuteSequence (Action, Sequence) "
            "VALUES ('WriteEnvironmentStrings', 5200)",
            "INSERT INTO InstallExecuteSequence (Action, Sequence) "
            "VALUES ('RemoveEnvironmentStrings', 3300)",
            "UPDATE InstallExecuteSequence SET Sequence = 1501 "
            "WHERE Action = 'RemoveExistingProducts'",
            "UPDATE Feature SET Attributes = 8 WHERE Feature = 'Complete'",  # DisallowAdvertise
            f"UPDATE File SET Version = '{version_numbers(version, 4)}' WHERE File = 'QuendalExe'",
            "DELETE FROM MsiFileHash WHERE File_ = 'QuendalExe'",
        ]
        run("msibuild", str(draft), "-i", str(environment), "-i", str(WINDOWS / "validation.idt"),
            *(argument for query in queries for argument in ["-q", query]))
        summary(PLACEHOLDER)
        digest = hashlib.sha256(draft.read_bytes()).hexdigest()
        summary(uuid.uuid5(namespace, f"package {digest}"))
        pathlib.Path(msi).write_bytes(draft.read_bytes())


USAGE = ("usage: make-msi [--per-user] [--home=URL] MSI VERSION MANUFACTURER EXE README "
         "LICENCE NOTICES MANUAL GUIDE")


def main(arguments):
    options = {"per_user": False, "home": ""}
    while arguments[:1] and arguments[0].startswith("--"):
        option, arguments = arguments[0], arguments[1:]
        if option == "--per-user":
            options["per_user"] = True
        elif option.startswith("--home="):
            options["home"] = option.removeprefix("--home=")
        else:
            return USAGE
    if len(arguments) != 9:
        return USAGE
    try:
        make(*arguments, **options)
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        return f"make-msi: {error}"
    return 0
