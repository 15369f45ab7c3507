#!/usr/bin/env python3
"""Checks the built packages: check_packages.py PACKAGES_DIR (as scripts/package
leaves it: a .deb and a static tarball for the build machine and for each
target of cmake/linux-targets.txt, the two .zip, the two .msi, the source
tarball, BUILDINFO, the bill of materials and SHA256SUMS).

SHA256SUMS must check, and list every other file there. Each .deb is
installed with dpkg into a scratch root with an admin directory of its own
(that knows the package's architecture), its program run (through the
target's emulator), its manual page and its notices found, and its
Built-Using must name the sources that dpkg gives for what its link map shows;
then it is purged, and nothing of it may be left. Each static tarball,
quendal-<version>-linux-<machine>.tar.gz, must hold under its folder the very
program that its architecture's .deb holds, the manual page, the README, the
scripting guide, the licence and the notices, owned by root, stamped with BUILDINFO's time, and
gzipped without a name or a time; its program's ELF header (and ARM
attributes) must be those of the machine that it is named for. The x86 .zip must hold the 32-bit Windows
program, its manual page as text (the very text that man --nh shows of the
page that the .deb ships, as `type` shows it right in a console on code page
437 or 850: with CR LF line ends, no byte order mark, and ASCII but for the
start-up's line that it quotes), the README, the scripting guide, the
licence and the notices, and the machine-wide and the per-user .msi the very
same files (and so the same manual text); the x64 .zip the 64-bit program
(PE32+, with the 32-bit one's version resource and minimum Windows) and its
own notices. Every program must be the very file that the tests ran, in
build/release, build/linux-<arch>, build/windows-x86 and build/windows-x64. The source tarball must hold exactly the files of
BUILDINFO's commit, as git holds them (scripts/check-source-tarball).

The project's address is the QUENDAL_HOME of each build's cache: each .deb's
Homepage, each installer's About link (ARPURLINFOABOUT), the bill of
materials' website and the manual page's SEE ALSO must be exactly it, or be
left out where it is empty; no installer property and no Homepage may name
a made-up .invalid address.

dpkg --root needs root: another user runs it under fakeroot, and without
fakeroot the check reports itself skipped (77)."""
import gzip
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
GUIDE = "docs/scripting.md"  # in every package, as scripting.md
sys.path.insert(0, str(ROOT / "scripts/lib"))
sys.path.insert(0, str(ROOT / "tests/support"))
import console_text  # noqa: E402
import linked_sources  # noqa: E402
from facts import man_text  # noqa: E402
from quendal_tools import pe, release  # noqa: E402

packages = pathlib.Path(sys.argv[1])
[archive] = packages.glob(release.windows_zip("*", "x86"))
[archive_x64] = packages.glob(release.windows_zip("*", "x64"))
VERSION = release.parse(archive.name)[1]["version"]
# The machine-wide installer and the per-user one.
installers = [packages / release.msi(VERSION), packages / release.user_msi(VERSION)]
problems = []

HOST = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                      check=True).stdout.strip()
# Debian architecture: (build folder, the emulator that runs its programs).
TARGETS = {}
# Debian architecture: the machine that its static tarball is named for.
MACHINES = {}
for row in subprocess.run([ROOT / "scripts/lib/linux-targets"], capture_output=True, text=True,
                          check=True).stdout.splitlines():
    arch, _, qemu, machine = row.split()
    TARGETS[arch] = ("release", []) if arch == HOST else \
        (f"linux-{arch}", [f"/usr/bin/qemu-{qemu}-static"])
    MACHINES[arch] = machine


def cached_home(build):
    """The project's address that a build was configured with, or ""."""
    cache = (ROOT / "build" / build / "CMakeCache.txt").read_text()
    found = re.search(r"^QUENDAL_HOME:INTERNAL=(.*)$", cache, re.M)
    if found is None:
        problems.append(f"build/{build}/CMakeCache.txt holds no QUENDAL_HOME")
        return ""
    return found.group(1)


# A host in the domain that is reserved never to resolve.
MADE_UP = re.compile(r"[\w-]\.invalid(?![\w-])", re.I)


def shipped_manual(home):
    """The manual page as a build with this address ships it."""
    page = (ROOT / "app/quendal.1").read_bytes()
    return page + f".SH SEE ALSO\n.UR {home}\nThe project's home\n.UE\n".encode() if home \
        else page


def control_fields(deb):
    text = subprocess.run(["dpkg-deb", "-f", str(deb)], capture_output=True, text=True,
                          check=True).stdout
    return dict(line.split(": ", 1) for line in text.splitlines() if line[:1] not in " \t")


AS_ROOT = [] if os.geteuid() == 0 else ["fakeroot"]
if AS_ROOT and not shutil.which("fakeroot"):
    print("skipped: dpkg --root needs root, or fakeroot (package fakeroot)")
    sys.exit(77)


def dpkg(root, *args):
    return subprocess.run([*AS_ROOT, "dpkg", f"--root={root}", *args], capture_output=True,
                          text=True, check=True).stdout


def check_install_and_purge(deb, arch):
    build, emulator = TARGETS[arch]
    with tempfile.TemporaryDirectory() as root:
        admin = pathlib.Path(root, "var/lib/dpkg")
        for folder in ["info", "updates"]:
            (admin / folder).mkdir(parents=True)
        (admin / "status").touch()
        if arch != HOST:
            dpkg(root, "--add-architecture", arch)
        dpkg(root, "--install", str(deb))
        program = pathlib.Path(root, "usr/bin/quendal")
        if program.read_bytes() != (ROOT / "build" / build / "quendal").read_bytes():
            problems.append(f"{deb.name}: the packaged program is not the one that the tests ran")
        try:
            result = subprocess.run([*emulator, str(program), "/ED", "14310"],
                                    capture_output=True)
            if (result.stdout, result.returncode) != (b"2009-3-7\n", 20090307 & 0xFF):
                problems.append(f"{deb.name}: the installed program gave {result}")
        except OSError as error:
            problems.append(f"{deb.name}: the installed program does not run as {arch}: {error}")
        pages = [line for line in dpkg(root, "--listfiles", "quendal").splitlines()
                 if line.startswith("/usr/share/man/man1/quendal.1")]
        if pages != ["/usr/share/man/man1/quendal.1.gz"]:
            problems.append(f"{deb.name}: the installed manual pages are {pages}")
        elif gzip.decompress(pathlib.Path(root + pages[0]).read_bytes()) != \
                shipped_manual(cached_home(build)):
            problems.append(f"{deb.name}: the installed manual page is not the source's with "
                            "the build's SEE ALSO")
        guide = pathlib.Path(root, "usr/share/doc/quendal/scripting.md.gz")
        if not guide.is_file() or \
                gzip.decompress(guide.read_bytes()) != (ROOT / GUIDE).read_bytes():
            problems.append(f"{deb.name}: installs no /usr/share/doc/quendal/scripting.md.gz "
                            f"that is {GUIDE}")
        notices = pathlib.Path(root, "usr/share/doc/quendal/NOTICES.gz")
        if not notices.is_file():
            problems.append(f"{deb.name}: installs no /usr/share/doc/quendal/NOTICES.gz")
        elif gzip.decompress(notices.read_bytes()) != \
                (ROOT / "build" / build / "NOTICES").read_bytes():
            problems.append(f"{deb.name}: the installed NOTICES are not the build's")
        dpkg(root, "--purge", "quendal")
        left = [str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*")
                if not p.is_relative_to(admin) and p not in admin.parents]
        if left:
            problems.append(f"{deb.name}: left after purging: {left}")


def manual_text(home):
    """The manual page that a build with this address ships, as man --nh
    shows it on an 80-column terminal."""
    with tempfile.NamedTemporaryFile(suffix=".1") as page:
        page.write(shipped_manual(home))
        page.flush()
        return man_text(page.name)


def zipped_program(zipped_path, build):
    """A Windows .zip's members, and its quendal.exe if they are the six
    expected: the program must be the one that build/BUILD's tests ran, the
    README, the scripting guide, the licence and that build's notices the
    very files, and the manual page the text that man --nh shows of it."""
    with zipfile.ZipFile(zipped_path) as zipped:
        names = sorted(zipped.namelist())
        top = release.windows_folder(VERSION, build.removeprefix("windows-"))
        if names != [f"{top}/LICENSE", f"{top}/NOTICES", f"{top}/README.md",
                     f"{top}/{release.PROGRAM}", f"{top}/quendal.txt", f"{top}/scripting.md"]:
            problems.append(f"{zipped_path.name} holds {names}")
            return names, None
        _, exe = release.zipped_program(zipped_path)
        if exe != (ROOT / "build" / build / "quendal.exe").read_bytes():
            problems.append(f"the quendal.exe in {zipped_path.name} is not the one that the "
                            f"{build} tests ran")
        for name, path in [("README.md", ROOT / "README.md"), ("LICENSE", ROOT / "LICENSE"),
                           ("NOTICES", ROOT / "build" / build / "NOTICES"),
                           ("scripting.md", ROOT / GUIDE)]:
            if zipped.read(f"{top}/{name}") != path.read_bytes():
                problems.append(f"{zipped_path.name}: its {name} differs")
        text = zipped.read(f"{top}/quendal.txt")
        if text.replace(b"\r\n", b"\n") != manual_text(cached_home(build)):
            problems.append(f"{zipped_path.name}: its quendal.txt is not the manual page as "
                            "man --nh shows it")
        for problem in console_text.problems(text):
            problems.append(f"{zipped_path.name}: its quendal.txt: {problem}")
        return names, exe


def check_archive():
    names, exe = zipped_program(archive, "windows-x86")
    if exe is not None:
        header = pe_header(exe)
        if header is None or header.machine != pe.MACHINE_I386:
            problems.append(f"the quendal.exe in {archive.name} is not a 32-bit x86 Windows "
                            "program")
    return names


def buildinfo_time():
    found = re.search(r"^Source-Date-Epoch: (\d+)$", (packages / release.BUILDINFO).read_text(),
                      re.M)
    return int(found.group(1)) if found else None


def deb_program(deb):
    """/usr/bin/quendal as the .deb holds it."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True,
                         check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as members:
        return members.extractfile("./usr/bin/quendal").read()


# Each name that `uname -m` gives and the static tarballs take, as the
# program's ELF header shows that machine: (class, byte order, e_machine),
# and for ARM the processor architecture that its attributes require.
UNAME_MACHINES = {
    "x86_64": (2, 1, 62, None), "aarch64": (2, 1, 183, None), "i686": (1, 1, 3, None),
    "armv7l": (1, 1, 40, "v7"), "armv5tel": (1, 1, 40, "v5TE"), "ppc64le": (2, 1, 21, None),
    "riscv64": (2, 1, 243, None), "s390x": (2, 2, 22, None)}


def machine_problem(machine, program):
    """Why a program does not fit the machine that its tarball is named for,
    or None."""
    if machine not in UNAME_MACHINES:
        return f"{machine} is no machine that uname -m names"
    elf_class, order, number, arm = UNAME_MACHINES[machine]
    header = (program[4], program[5],
              int.from_bytes(program[18:20], "little" if program[5] == 1 else "big"))
    if program[:4] != b"\x7fELF" or header != (elf_class, order, number):
        return f"its program is an ELF {header}, not {machine}'s {(elf_class, order, number)}"
    if arm:
        with tempfile.NamedTemporaryFile() as copy:
            copy.write(program)
            copy.flush()
            attributes = subprocess.run(["readelf", "-A", copy.name], capture_output=True,
                                        text=True, check=True).stdout
        found = re.findall(r"^\s*Tag_CPU_arch: (\S+)$", attributes, re.M)
        if found != [arm]:
            return f"its program is for ARM {found}, not {machine}'s {arm}"
    return None


def check_linux_tarball(deb, arch, version):
    build = ROOT / "build" / TARGETS[arch][0]
    top = release.linux_folder(version, MACHINES[arch])
    tarball = packages / release.linux_tarball(version, MACHINES[arch])
    if not tarball.is_file():
        problems.append(f"there is no {tarball.name} beside {deb.name}")
        return
    header = tarball.read_bytes()[:10]
    # FLG (byte 3) without FNAME, and MTIME (bytes 4-7) zero.
    if header[:3] != b"\x1f\x8b\x08" or header[3] & 0x08 or header[4:8] != bytes(4):
        problems.append(f"{tarball.name}: its gzip header holds a name or a time")
    expected = {"LICENSE": ((ROOT / "LICENSE").read_bytes(), 0o644),
                "NOTICES": ((build / "NOTICES").read_bytes(), 0o644),
                "README.md": ((ROOT / "README.md").read_bytes(), 0o644), "quendal": (None, 0o755),
                "scripting.md": ((ROOT / GUIDE).read_bytes(), 0o644),
                "quendal.1": (shipped_manual(cached_home(TARGETS[arch][0])), 0o644)}
    with tarfile.open(tarball) as members:
        names = members.getnames()
        # tarfile gives the folder's name without its slash.
        if names != [top, *(f"{top}/{name}" for name in sorted(expected))]:
            problems.append(f"{tarball.name} holds {names}")
            return
        stamp = buildinfo_time()
        for member in members.getmembers():
            name = member.name.removeprefix(f"{top}/")
            mode = 0o755 if member.isdir() else expected[name][1]
            owner = (member.uid, member.gid, member.uname, member.gname)
            if owner != (0, 0, "root", "root") or member.mtime != stamp or member.mode != mode:
                problems.append(f"{tarball.name}: {member.name} is {oct(member.mode)} of {owner}"
                                f" at {member.mtime}, not {oct(mode)} of root at {stamp}")
            if member.isfile():
                body = members.extractfile(member).read()
                if name == "quendal":
                    if body != deb_program(deb):
                        problems.append(f"{tarball.name}: its program is not the one that "
                                        f"{deb.name} holds")
                    if machine_problem(MACHINES[arch], body):
                        problems.append(f"{tarball.name}: {machine_problem(MACHINES[arch], body)}")
                elif body != expected[name][0]:
                    problems.append(f"{tarball.name}: its {name} differs")
    print(f"{tarball.name}: {', '.join(names)}")


def version_resource(exe):
    """The version resource as windres writes it out."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as copy:
        copy.write(exe)
        copy.flush()
        rc = subprocess.run(["x86_64-w64-mingw32-windres", "-i", copy.name, "-O", "rc"],
                            capture_output=True, text=True, check=True).stdout
    return re.findall(r"^\S+ VERSIONINFO$.*?^END$", rc, re.M | re.S)


def pe_header(exe):
    """The program's pe.Header, or None for what is no Windows program."""
    try:
        return pe.header(exe)
    except ValueError:
        return None


def check_archive_x64(x86_exe):
    names, exe = zipped_program(archive_x64, "windows-x64")
    if exe is None:
        return names
    header, x86_header = pe_header(exe), pe_header(x86_exe)
    if header is None or (header.machine, header.magic) != (pe.MACHINE_AMD64, pe.PE32_PLUS):
        problems.append(f"the quendal.exe in {archive_x64.name} is not a 64-bit (PE32+) "
                        "Windows program")
    elif x86_header is None or header[2:] != x86_header[2:]:
        problems.append(f"the quendal.exe in {archive_x64.name} states Windows "
                        f"{header[2:]}, the 32-bit one {x86_header and x86_header[2:]}")
    if version_resource(exe) != version_resource(x86_exe) or not version_resource(exe):
        problems.append(f"the quendal.exe in {archive_x64.name} has another version "
                        "resource than the 32-bit one")
    return names


def check_installer(installer):
    """An installer's files, which must be the .zip's, byte for byte."""
    if not installer.is_file():
        problems.append(f"there is no {installer.name}")
        return []
    with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(archive) as zipped:
        subprocess.run(["msiextract", "-C", folder, str(installer)], check=True,
                       stdout=subprocess.DEVNULL)
        files = {p.name: p.read_bytes() for p in pathlib.Path(folder).rglob("*") if p.is_file()}
        zipped_files = {pathlib.PurePath(n).name: zipped.read(n) for n in zipped.namelist()}
        differing = sorted(name for name in files.keys() | zipped_files.keys()
                           if files.get(name) != zipped_files.get(name))
        if differing:
            problems.append(f"{installer.name} and the .zip differ in {', '.join(differing)}")
        return sorted(files)


def check_buildinfo():
    """The record names the build machine and the package of every kind of
    file whose bytes reach a package: each target's C library, C++ library and
    kernel headers, the compilers' arithmetic libraries, the archive writers."""
    text = (packages / release.BUILDINFO).read_text()
    fields = dict(line.split(": ", 1) for line in text.splitlines() if ": " in line[:30]
                  and not line.startswith(" "))
    if fields.get("Build-Architecture") != HOST:
        problems.append(f"BUILDINFO: Build-Architecture {fields.get('Build-Architecture')}")
    depends = [line.split()[0] for line in text.split("Installed-Build-Depends:\n", 1)[-1]
               .splitlines() if line.startswith(" ")]
    wanted = [rf"libc6-dev:{HOST}", rf"libstdc\+\+-\d+-dev:{HOST}", rf"linux-libc-dev:{HOST}",
              r"libmpfr\d+:.*", r"libgmp\d+:.*", r"libmpc\d+:.*", r"libisl\d+:.*",
              r"libpython3\.\d+-minimal:.*", r"libfaketime:.*", "wixl", "msitools",
              "mingw-w64-i686-dev", "mingw-w64-x86-64-dev", "cmake", "ninja-build", "dpkg",
              "git", "gzip"]
    for arch in TARGETS:
        if arch != HOST:
            wanted += [rf"libc6-dev-{arch}-cross", rf"libstdc\+\+-\d+-dev-{arch}-cross",
                       rf"linux-libc-dev-{arch}-cross"]
    for pattern in wanted:
        if not any(re.fullmatch(pattern, name) for name in depends):
            problems.append(f"BUILDINFO names no package {pattern}")


def check_source_tarball():
    tarballs = sorted(p for p in packages.iterdir()
                      if (release.parse(p.name) or [None])[0] == "source-tarball")
    if len(tarballs) != 1:
        problems.append(f"the source tarballs are {[t.name for t in tarballs]}, not one")
        return
    commit = re.search(r"^Commit: (\S+)", (packages / release.BUILDINFO).read_text(), re.M)
    checked = subprocess.run([ROOT / "scripts/check-source-tarball", tarballs[0], ROOT,
                              commit.group(1) if commit else "(none in BUILDINFO)"],
                             capture_output=True, text=True)
    if checked.returncode == 0:
        print(checked.stdout, end="")
    else:
        problems.append((checked.stdout + checked.stderr).strip().replace("\n", "; "))


def check_home(debs):
    """Each field that can carry the project's address holds its build's
    QUENDAL_HOME, or is left out where that is empty."""
    def compare(where, found, home):
        made_up = [value for value in found if MADE_UP.search(value)]
        if made_up:
            problems.append(f"{where} names a made-up address: {made_up}")
        elif found != ([home] if home else []):
            problems.append(f"{where} is {found}, not QUENDAL_HOME {home!r}")

    for arch, deb in debs:
        if arch in TARGETS:
            fields = control_fields(deb)
            compare(f"{deb.name}: Homepage", [fields["Homepage"]] if "Homepage" in fields else [],
                    cached_home(TARGETS[arch][0]))
    home = cached_home("windows-x86")
    for installer in filter(pathlib.Path.is_file, installers):
        table = subprocess.run(["msiinfo", "export", str(installer), "Property"],
                               capture_output=True, text=True, check=True).stdout
        properties = dict(line.split("\t", 1) for line in table.splitlines()[3:])
        compare(f"{installer.name}: the Property table",
                [value for value in properties.values() if MADE_UP.search(value)], "")
        compare(f"{installer.name}: ARPURLINFOABOUT",
                [properties["ARPURLINFOABOUT"]] if "ARPURLINFOABOUT" in properties else [], home)
    bill = packages / release.sbom(VERSION)
    references = json.loads(bill.read_text())["metadata"]["component"].get("externalReferences", [])
    compare(f"{bill.name}: the release's website",
            [r.get("url") for r in references if r.get("type") == "website"], home)
    print(f"the project's address: {home or 'none'}, or no such field")


sums = subprocess.run(["sha256sum", "-c", release.SUMS], cwd=packages, capture_output=True,
                      text=True)
released = sorted(p.name for p in packages.iterdir() if p.name != release.SUMS)
if sums.returncode != 0 or sorted(sums.stdout.splitlines()) != [f"{n}: OK" for n in released]:
    problems.append(f"SHA256SUMS does not check {released}: {sums.stdout}{sums.stderr}")
debs = [(control_fields(deb).get("Architecture", ""), deb)
        for deb in sorted(packages.glob("*.deb"))]
if sorted(arch for arch, _ in debs) != sorted(TARGETS):
    problems.append(f"the packages are for {sorted(a for a, _ in debs)}, not for {sorted(TARGETS)}")
for arch, deb in debs:
    fields = control_fields(deb)
    if fields.get("Package") != "quendal" or deb.name != release.deb(fields.get("Version"), arch):
        problems.append(f"{deb.name}: the package is {fields.get('Package')} for {arch}")
        continue
    if fields.get("Depends"):
        problems.append(f"{deb.name}: a static program depends on {fields['Depends']}")
    if arch in TARGETS:
        build = ROOT / "build" / TARGETS[arch][0]  # a preset's: Ninja links at its top
        want = linked_sources.built_using(build / "quendal.map", build)
        if fields.get("Built-Using") != want:
            problems.append(f"{deb.name}: Built-Using is {fields.get('Built-Using')!r}, "
                            f"dpkg says {want!r} for what the link took")
    if arch in TARGETS:
        check_install_and_purge(deb, arch)
        check_linux_tarball(deb, arch, fields.get("Version"))
    print(f"{deb.name}: {fields.get('Package')} {fields.get('Version')} {arch}, "
          f"Depends: {fields.get('Depends') or 'none'}, Built-Using: {fields.get('Built-Using')}, "
          "installs and purges cleanly")
check_buildinfo()
check_source_tarball()
names = check_archive()
print(f"{archive.name}: {', '.join(names)}")
names = check_archive_x64((ROOT / "build/windows-x86/quendal.exe").read_bytes())
print(f"{archive_x64.name}: {', '.join(names)}")
for installer in installers:
    print(f"{installer.name}: {', '.join(check_installer(installer))}")
check_home(debs)
if problems:
    sys.exit("; ".join(problems))
