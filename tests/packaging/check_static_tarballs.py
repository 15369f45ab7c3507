#!/usr/bin/python3
"""Runs each static tarball's program where nothing else is: in an empty
root that holds only the program and one zone file as /etc/localtime (and,
for a foreign architecture, its QEMU emulator, itself static), entered
through an unprivileged user namespace (unshare), with an empty environment.
check_static_tarballs.py PACKAGES_DIR

Each run must give the bytes and exit code that the .deb's program gives on
this machine in that zone, and today's date must be that zone's: the zone
is picked so that its date is not UTC's, so a program that read no zone
file would be caught."""
import datetime
import io
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zoneinfo

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(ROOT / "scripts/lib"))
from quendal_tools import release  # noqa: E402

ZONES = pathlib.Path("/usr/share/zoneinfo")
packages = pathlib.Path(sys.argv[1])
HOST = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                      check=True).stdout.strip()
CASES = [[], ["/E"], ["/Y"], ["/ED", "14310"], ["/ED", "-719529"], ["/?"], ["/bogus"]]
problems = []


def zone_off_utc_date():
    """A zone whose date differs from UTC's now: UTC-12 in the first half of
    UTC's day, UTC+14 in the second."""
    return "Etc/GMT+12" if datetime.datetime.now(datetime.timezone.utc).hour < 12 else \
        "Etc/GMT-14"


def today(zone):
    return datetime.datetime.now(zoneinfo.ZoneInfo(zone)).strftime("%Y-%m-%d").encode()


def run(command, env):
    result = subprocess.run(command, capture_output=True, env=env, stdin=subprocess.DEVNULL)
    return result.stdout, result.stderr, result.returncode


def deb_program(deb, folder):
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True,
                         check=True).stdout
    program = folder / "quendal"
    with tarfile.open(fileobj=io.BytesIO(tar)) as members:
        program.write_bytes(members.extractfile("./usr/bin/quendal").read())
    program.chmod(0o755)
    return program


def check(arch, qemu, machine, work):
    [deb] = packages.glob(release.deb("*", arch))
    [tarball] = packages.glob(release.linux_tarball("*", machine))
    zone = zone_off_utc_date()
    root = work / f"root-{arch}"
    (root / "etc").mkdir(parents=True)
    with tarfile.open(tarball) as members:
        [member] = [m for m in members.getmembers() if m.name.endswith("/quendal")]
        (root / "quendal").write_bytes(members.extractfile(member).read())
    (root / "quendal").chmod(0o755)
    shutil.copyfile(ZONES / zone, root / "etc/localtime")
    emulator = []
    if arch != HOST:
        shutil.copy(f"/usr/bin/qemu-{qemu}-static", root / "qemu")
        emulator = ["/qemu"]
    held = sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())
    outside = deb_program(deb, work)
    for args in CASES:
        # Run again once if the date turned between the runs.
        for _ in range(2):
            expected_today = today(zone)
            inside = run(["unshare", "--map-root-user", f"--root={root}", *emulator,
                          "/quendal", *args], env={})
            deb = run([*([f"/usr/bin/qemu-{qemu}-static"] if emulator else []), outside, *args],
                      env={"TZ": zone})
            if inside == deb and (args or inside[0] == expected_today):
                break
        else:
            if inside != deb:
                problems.append(f"{tarball.name}: quendal {' '.join(args)} in an empty root "
                                f"gave {inside}, the .deb's program {deb}")
            else:
                problems.append(f"{tarball.name}: quendal in an empty root in {zone} printed "
                                f"{inside[0]!r}, not {expected_today.decode()}")
            continue
        shown = inside[0] if len(inside[0]) < 40 else inside[0][:36] + b"..."
        print(f"{tarball.name}: quendal {' '.join(args)}: {shown!r} exit {inside[2]}, "
              "as the .deb's program")
    print(f"{tarball.name}: ran in an empty root holding {', '.join(held)} ({zone})")


with tempfile.TemporaryDirectory(prefix="quendal-empty-root-") as work:
    rows = subprocess.run([ROOT / "scripts/lib/linux-targets"], capture_output=True, text=True,
                          check=True).stdout.splitlines()
    for row in rows:
        arch, _, qemu, machine = row.split()
        check(arch, qemu, machine, pathlib.Path(work))
if problems:
    sys.exit("\n".join(problems))
