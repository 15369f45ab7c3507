"""Makes installers with scripts/lib/tools make-msi and reads them back with msiinfo,
for the tests of the installers."""
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
sys.path.insert(0, str(ROOT / "scripts/lib"))
import facts  # noqa: E402
from quendal_tools import manual  # noqa: E402

README = (ROOT / "README.md").read_bytes()
# What the installers' users read of them.
WINDOWS_GUIDE = ROOT / "docs/installing-on-windows.md"
NOTICES = b"Notices of the test build\n"
# The manual page as the packages carry it, and the scripting guide.
MANUAL = manual.windows_text(ROOT / "app/quendal.1")
GUIDE = (ROOT / "docs/scripting.md").read_bytes()


def source_date_epoch():
    found = subprocess.run([ROOT / "scripts/lib/source-date-epoch"], capture_output=True, text=True)
    # Where the tree has no commit any fixed time will do: these packages are
    # never published.
    return int(found.stdout) if found.returncode == 0 else facts.EPOCH


def make_msi(folder, version, manufacturer, exe, per_user=False, readme=README, epoch=None,
             env=None, home=""):
    """Makes folder/quendal.msi from the given README, a notices file of its own,
    the manual page's text and the scripting guide,
    linking to HOME where it is given."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "README.md").write_bytes(readme)
    (folder / "NOTICES").write_bytes(NOTICES)
    (folder / "quendal.txt").write_bytes(MANUAL)
    msi = folder / "quendal.msi"
    epoch = source_date_epoch() if epoch is None else epoch
    subprocess.run([ROOT / "scripts/lib/tools", "make-msi", *(["--per-user"] if per_user else []),
                    f"--home={home}", msi, version, manufacturer, exe, folder / "README.md",
                    ROOT / "LICENSE", folder / "NOTICES", folder / "quendal.txt",
                    ROOT / "docs/scripting.md"],
                   env={**os.environ, **(env or {}), "SOURCE_DATE_EPOCH": str(epoch)}, check=True)
    return msi


def msiinfo(*args):
    return subprocess.run(["msiinfo", *map(str, args)], capture_output=True, check=True).stdout


def tables(msi):
    """The names of the package's tables, the system tables left out."""
    return [name for name in msiinfo("tables", msi).decode().split() if not name.startswith("_")
            or name == "_Validation"]


def columns(msi, table):
    return msiinfo("export", msi, table).decode().splitlines()[0].split("\t")


def rows(msi, table):
    """The rows of one table, each a tuple of its fields."""
    out = msiinfo("export", msi, table).decode()
    return [tuple(line.split("\t")) for line in out.splitlines()[3:]]


def records(msi, table):
    """The rows of one table, each a dict by column."""
    names = columns(msi, table)
    return [dict(zip(names, row)) for row in rows(msi, table)]


def properties(msi):
    return dict(rows(msi, "Property"))


def summary(msi):
    """The summary's fields by msiinfo's names, as text."""
    out = msiinfo("suminfo", msi).decode()
    return dict(re.findall(r"^([^:]+): (.*)$", out, re.MULTILINE))


def stream(msi, name):
    return msiinfo("extract", msi, name)
