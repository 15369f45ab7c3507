"""What the tooling tests share: the source tree, scripts/lib/ on sys.path
for the quendal_tools package, stub programs on PATH, a copy of scripts/ to
plant stubs in, and a main that exits 77 on a skip."""
import os
import pathlib
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SCRIPTS = ROOT / "scripts"
# What only the tools call: the helpers, the sourced files, the Python
# package and its one entry, tools.
LIB = SCRIPTS / "lib"
# scripts/package and what it runs or reads in, for a scratch tree whose
# other tools are stubs.
PACKAGE_SCRIPTS = ("package", "lib/signing", "lib/source-date-epoch", "lib/git-checks",
                   "lib/linux-targets")
# As the entries import it: without bytecode in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(LIB))
sys.path.insert(0, str(ROOT / "tests/support"))
from facts import EPOCH  # noqa: E402,F401

# A stub gpgv's body that finds one good signature, in the status lines that
# verify-release asks for, as gpgv 2.2 prints them.
GPGV_GOOD = """
[ "$1 $2" = "--status-fd 1" ] || exit 2
echo "[GNUPG:] NEWSIG"
echo "[GNUPG:] GOODSIG 1644490F18A25FFC Quendal Test <test@example.invalid>"
echo "[GNUPG:] VALIDSIG C1A98FB4FB722DB40A41DC791644490F18A25FFC 2026-12-18 1797576508 0 4 0 \
22 8 00 C1A98FB4FB722DB40A41DC791644490F18A25FFC"
echo 'gpgv: Good signature from "Quendal Test <test@example.invalid>"' >&2
"""


def stub(folder, name, body):
    """An executable bash script FOLDER/NAME running BODY."""
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / name
    path.write_text("#!/bin/bash\n" + body.strip("\n") + "\n")
    path.chmod(0o755)
    return path


def stub_tools(tree, commands):
    """TREE's scripts/lib/tools with COMMANDS, {command: bash body}, as
    stubs (the body sees the command's own arguments) and every other
    command the real one's."""
    lib = tree / "scripts/lib"
    lib.mkdir(parents=True, exist_ok=True)
    shutil.copy2(LIB / "tools", lib / "tools.real")
    cases = "".join(f"  {name})\n    shift\n{body.strip(chr(10))}\n    ;;\n"
                    for name, body in commands.items())
    return stub(lib, "tools", f'case $1 in\n{cases}  *) exec /usr/bin/python3 '
                f'"$(dirname "$0")/tools.real" "$@" ;;\nesac')


def others_pass(folder):
    """Whether a user of no group of its owners may pass through FOLDER and
    every folder above it."""
    folder = pathlib.Path(folder).resolve()
    return all(p.stat().st_mode & stat.S_IXOTH for p in (folder, *folder.parents))


def link_tools(folder, *names):
    """FOLDER holding links to the named programs of this machine, for a PATH
    that offers nothing else."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in names:
        found = shutil.which(name)
        if found is None:
            raise unittest.SkipTest(f"no {name} on PATH")
        (folder / name).symlink_to(found)
    return folder


# A project whose tests pass, skip as the tree's do (exit status 77, the
# reason on the last line) and need the network.
CTEST_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(stub NONE)
enable_testing()
add_test(NAME calendar_test COMMAND sh -c "echo ran")
add_test(NAME far_instants_test COMMAND sh -c "echo running; echo '$ENV{SKIPPED}'; exit 77")
add_test(NAME sbom_validator COMMAND true)
set_tests_properties(calendar_test PROPERTIES LABELS none)
set_tests_properties(far_instants_test PROPERTIES SKIP_RETURN_CODE 77 LABELS zoneinfo)
set_tests_properties(sbom_validator PROPERTIES LABELS network)
"""
CTEST_SKIPPED = "skipped: no zone file /usr/share/zoneinfo/UTC: install tzdata"


def real_ctest(folder):
    """What the real ctest prints of CTEST_PROJECT, built in FOLDER: its
    output when it runs every test but the network's ("console"), their
    results as --output-junit writes them ("junit") and the list that
    --show-only=json-v1 gives ("json")."""
    for tool in ("cmake", "ctest"):
        if shutil.which(tool) is None:
            raise unittest.SkipTest(f"no {tool} on PATH")
    source, build = folder / "project", folder / "project-build"
    source.mkdir(parents=True)
    (source / "CMakeLists.txt").write_text(CTEST_PROJECT)
    environment = {**os.environ, "SKIPPED": CTEST_SKIPPED}
    # Ninja, which the quick tier has: not make, which it may lack.
    subprocess.run(["cmake", "-G", "Ninja", "-S", source, "-B", build], check=True,
                   capture_output=True, env=environment)
    console = subprocess.run(["ctest", "-LE", "^network$", "--output-junit", "results.xml"],
                             cwd=build, check=True, capture_output=True, text=True).stdout
    listed = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                            capture_output=True, text=True).stdout
    return {"console": console, "junit": (build / "results.xml").read_text(), "json": listed}


def group_running(group):
    """The members of process group GROUP that still run, as "pid (state)":
    a zombie, which nothing may reap where the init process does not, is
    none."""
    running = []
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        if fields[2] == str(group) and fields[0] != "Z":
            running.append(f"{stat.parent.name} ({fields[0]})")
    return running


def load_script(path, name):
    """A Python program without a .py name, imported as module NAME, for a
    test to call its functions: the scripts run nothing on import. A thin
    entry's functions are in quendal_tools, imported as any module."""
    module = types.ModuleType(name)
    module.__file__ = str(path)
    exec(compile(pathlib.Path(path).read_text(), str(path), "exec"), module.__dict__)
    return module


class Work(unittest.TestCase):
    """A test with a scratch folder of its own."""

    def setUp(self):
        # As root, under a folder that nobody may pass through, for as_nobody.
        base = tempfile.gettempdir()
        if os.geteuid() == 0 and not others_pass(base):
            base = "/tmp"
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-tooling-", dir=base))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def copy_scripts(self, *names, into=None):
        """A tree under the scratch folder with the named scripts (paths
        under scripts/, such as package or lib/signing) copied into its
        scripts/, for stubs to stand beside them, and the tools entry and
        quendal_tools package that the Python commands run from."""
        tree = into or self.work / "tree"
        (tree / "scripts/lib").mkdir(parents=True, exist_ok=True)
        for name in (*names, "lib/tools"):
            shutil.copy2(SCRIPTS / name, tree / "scripts" / name)
        shutil.copytree(LIB / "quendal_tools", tree / "scripts/lib/quendal_tools",
                        ignore=shutil.ignore_patterns("__pycache__"), dirs_exist_ok=True)
        return tree

    def as_nobody(self, *scripts):
        """For a test of what a user may not read: as root (who reads any
        file), the command prefix that runs a program as nobody, and the
        scripts folder of a copy of the named scripts, under the scratch
        folder, which is opened to others. Nobody may be unable to reach this
        checkout (one under /root, say) or TMPDIR: the program gets a TMPDIR
        of nobody's own. Otherwise no prefix, and scripts/ itself."""
        if os.geteuid() != 0:
            return [], SCRIPTS
        if not shutil.which("setpriv"):
            self.skipTest("run as root without setpriv, which could drop to nobody")
        if not others_pass(self.work.parent):
            self.skipTest(f"nobody cannot reach {self.work.parent}, which holds the scratch folder")
        tree = self.copy_scripts(*scripts, into=self.work / "as-nobody")
        # The copies keep the checkout's modes, which its umask may have closed.
        for folder, _, files in os.walk(tree):
            os.chmod(folder, 0o755)
            for name in files:
                path = pathlib.Path(folder, name)
                path.chmod(0o755 if path.stat().st_mode & stat.S_IXUSR else 0o644)
        temporary = self.work / "nobody-tmp"
        temporary.mkdir()
        nobody = pwd.getpwnam("nobody")
        os.chown(temporary, nobody.pw_uid, nobody.pw_gid)
        self.work.chmod(0o755)
        return (["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
                 f"TMPDIR={temporary}"], tree / "scripts")

    def run_script(self, command, path=None, env=None, **kwargs):
        environment = dict(os.environ)
        if path is not None:
            environment["PATH"] = os.pathsep.join(str(p) for p in path)
        environment.update(env or {})
        return subprocess.run([str(c) for c in command], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, env=environment, **kwargs)


def main():
    """unittest.main, but a skipped test makes the exit status 77."""
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        sys.exit(77)
    sys.exit(0)


def gpg_key(test, home, name="Quendal Test"):
    """A throwaway signing key, without a passphrase, in the new GNUPGHOME
    HOME; its agent stops when TEST ends. Returns its fingerprint."""
    for tool in ("gpg", "gpgconf"):
        if shutil.which(tool) is None:
            test.skipTest(f"no {tool} on PATH, which makes the key")
    home.mkdir(mode=0o700, parents=True)
    env = dict(os.environ, GNUPGHOME=str(home))
    test.addCleanup(subprocess.run, ["gpgconf", "--kill", "gpg-agent"], env=env,
                    capture_output=True)
    parameters = ("%no-protection\nKey-Type: eddsa\nKey-Curve: ed25519\nKey-Usage: sign\n"
                  f"Name-Real: {name}\nName-Email: test@example.invalid\nExpire-Date: 0\n"
                  "%commit\n")
    subprocess.run(["gpg", "--batch", "--gen-key"], input=parameters, text=True, env=env,
                   capture_output=True, check=True)
    listed = subprocess.run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=env,
                            capture_output=True, text=True, check=True).stdout
    return next(line.split(":")[9] for line in listed.splitlines() if line.startswith("fpr:"))
