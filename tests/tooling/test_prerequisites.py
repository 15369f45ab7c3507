#!/usr/bin/python3
"""scripts/lib/prerequisites.txt, the one list of Debian packages: its
reader prints a tier's missing packages by what shows each installed (a
glob that matches nothing shows nothing), one per foreign Linux target for
g++-<triplet>, A|B by what apt knows or the release, a backport from its
suite on its release alone, or those among the packages named, refusing a
name that is no row of the tier; CONTRIBUTING.md's apt line is
the quick tier and its table the whole list; scripts/test asks the reader,
so that a row added or taken out changes what it installs, 32-bit ones
after the i386 architecture and backports from their suite."""
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

TABLE = tooling.LIB / "prerequisites.txt"
# Two foreign targets, whatever the build machine is.
TARGETS = "echo 'arm64 aarch64-linux-gnu aarch64 aarch64'; echo 's390x s390x-linux-gnu s390x s390x'"


def rows(text):
    """The table's rows as (package, tier, shown by, why)."""
    return [tuple(line.split(None, 3)) for line in text.splitlines()
            if line.strip() and not line.startswith("#")]


def machine_release():
    """This machine's Debian release number and codename, as the reader reads
    them: (None, None) where it has neither."""
    try:
        number = pathlib.Path("/etc/debian_version").read_text().split(".")[0].strip()
    except OSError:
        number = ""
    codename = None
    try:
        for line in pathlib.Path("/etc/os-release").read_text().splitlines():
            if line.startswith("VERSION_CODENAME="):
                codename = line.split("=", 1)[1].strip().strip('"') or None
    except OSError:
        pass
    return (int(number) if number.isdigit() else None), codename


def on_debian_12(package):
    """A package's name on Debian 12, as CONTRIBUTING's apt line gives it."""
    return package.split("|")[0].split("@")[0]


class Prerequisites(tooling.Work):
    def tree(self, table):
        """A scratch tree with the reader, TABLE as its list and two foreign
        Linux targets; a PATH with no tool but those the reader uses."""
        tree = pathlib.Path(tempfile.mkdtemp(dir=self.work))
        (tree / "scripts/lib").mkdir(parents=True)
        for script in ("lib/prerequisites", "lib/git-checks", "test"):
            (tree / "scripts" / script).write_bytes((tooling.SCRIPTS / script).read_bytes())
            (tree / "scripts" / script).chmod(0o755)
        (tree / "scripts/lib/prerequisites.txt").write_text(table)
        tooling.stub(tree / "scripts/lib", "linux-targets", TARGETS)
        tools = tooling.link_tools(tree / "bin", "bash", "awk", "cut", "dirname", "git",
                                   "grep")
        return tree, [tools, self.work / "stubs"]

    def read(self, tree, path, tier):
        return self.run_script([tree / "scripts/lib/prerequisites", tier], path=path)

    def test_a_tier_prints_what_is_missing(self):
        tree, path = self.tree(f"""# comment

have-command quick present-command   shown by a command
lacks-command quick absent-command   missing
have-file quick {self.work}/fil*     shown by a path, a glob
lacks-file quick {self.work}/none    missing
lacks-time quick time                a shell keyword's name, not on PATH
lacks-kill quick kill                a shell builtin's
g++-<triplet> full <triplet>-g++     one a target
wine32:i386 full /nonexistent/wine   a 32-bit one
for-bench bench absent-command       the benchmarks'
""")
        (self.work / "file").touch()
        for name in ("present-command", "s390x-linux-gnu-g++"):
            tooling.stub(self.work / "stubs", name, "exit 0")
        cases = {
            "quick": "lacks-command lacks-file lacks-time lacks-kill\n",
            "full": "lacks-command lacks-file lacks-time lacks-kill g++-aarch64-linux-gnu"
                    " wine32:i386\n",
            "bench": "for-bench\n",
        }
        for tier, printed in cases.items():
            with self.subTest(tier):
                result = self.read(tree, path, tier)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, printed, ""))

    def test_globs_that_match_two_or_none(self):
        tree, path = self.tree(f"""two quick {self.work}/two-*   a glob that matches two
none quick {self.work}/llvm-*/lib/none   one that matches nothing
""")
        for name in ("two-a", "two-b", "llvm-1/lib/other", "llvm-2/lib/other"):
            (self.work / name).parent.mkdir(parents=True, exist_ok=True)
            (self.work / name).touch()
        result = self.read(tree, path, "quick")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "none\n", ""))

    def test_a_name_that_changed_and_a_backport(self):
        # A|B: B where apt knows it (asked by that name), else by the release
        # number; NAME@CODENAME-backports from that suite on that release alone.
        number, codename = machine_release()
        table = "old-name|new-name quick absent-command  renamed in Debian 13\n"
        table += "elsewhere@nosuchrelease-backports quick absent-command  another release's\n"
        if codename:
            table += f"here@{codename}-backports quick absent-command  this release's\n"
        tree, path = self.tree(table)
        here = f" here/{codename}-backports" if codename else ""
        by_release = "old-name" if number is not None and number < 13 else "new-name"
        cases = {
            "apt knows the new name": ('[ "$*" = "show new-name" ]', "new-name"),
            "apt knows neither": ("exit 100", by_release),
        }
        for case, (apt_cache, name) in cases.items():
            with self.subTest(case):
                tooling.stub(self.work / "stubs", "apt-cache", apt_cache)
                result = self.read(tree, path, "quick")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, f"{name} elsewhere{here}\n", ""))

    def test_packages_named_are_looked_at_alone(self):
        tree, path = self.tree("""have quick present-command  shown by a command
lacks quick absent-command   missing
also-lacks quick absent-command   missing too
also quick absent-command   the start of another's name
lacks-full full absent-command   another tier's
""")
        tooling.stub(self.work / "stubs", "present-command", "exit 0")
        missing = "prerequisites: {} is no row of the quick tier in {}\n"
        table = tree / "scripts/lib/prerequisites.txt"
        # (the packages named, status, printed, said)
        cases = [
            (["have"], 0, "", ""),
            (["have", "also-lacks"], 0, "also-lacks\n", ""),
            (["also-lacks", "lacks"], 0, "lacks also-lacks\n", ""),
            (["have", "misspelt"], 2, "", missing.format("misspelt", table)),
            (["also-lacks", "also-l"], 2, "", missing.format("also-l", table)),
            (["lacks-full"], 2, "", missing.format("lacks-full", table)),
        ]
        for named, status, printed, said in cases:
            with self.subTest(named):
                result = self.run_script([tree / "scripts/lib/prerequisites", "quick", *named],
                                         path=path)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (status, printed, said))

    def test_nothing_missing_prints_nothing(self):
        tree, path = self.tree("present quick present-command here\n")
        tooling.stub(self.work / "stubs", "present-command", "exit 0")
        result = self.read(tree, path, "quick")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_what_it_refuses(self):
        bad = "prerequisites: line 2 of {} is not PACKAGE TIER PRESENT WHY: "
        cases = {
            "three fields": ("ok quick a why\nshort quick cmd\n", "quick", 1, bad),
            "an unknown tier": ("ok quick a why\npkg often cmd why\n", "quick", 1, bad),
            "an upper-case name": ("ok quick a why\nPkg quick cmd why\n", "full", 1, bad),
            "an unknown tier asked": ("ok quick a why\n", "all", 2,
                                      "usage: prerequisites quick|full|bench [PACKAGE...]"),
        }
        for why, (table, tier, status, message) in cases.items():
            with self.subTest(why):
                tree, path = self.tree(table)
                result = self.read(tree, path, tier)
                self.assertEqual((result.returncode, result.stdout), (status, ""))
                expected = message.format(tree / "scripts/lib/prerequisites.txt")
                self.assertTrue(result.stderr.startswith(expected), result.stderr)

    def test_contributing_shows_the_table(self):
        table = rows(TABLE.read_text())
        text = (tooling.ROOT / "CONTRIBUTING.md").read_text()
        section = text.split("\n## Prerequisites\n", 1)[1].split("\n## ", 1)[0]
        apt = re.findall(r"^sudo apt-get install --no-install-recommends (.*)$", section,
                         re.MULTILINE)
        self.assertEqual(len(apt), 1)
        self.assertEqual(apt[0].split(),
                         [on_debian_12(p) for p, tier, _, _ in table if tier == "quick"])
        shown = [tuple(cell.strip() for cell in line.strip("|").split(" | "))
                 for line in section.splitlines() if line.startswith("| `")]
        self.assertEqual(shown, [(f"`{p.replace('|', chr(92) + '|')}`", tier, why)
                                 for p, tier, _, why in table])

    def test_scripts_test_installs_from_the_table(self):
        # Run by another user, scripts/test says what to install and stops,
        # before anything else: the table with a row added, and one taken out.
        table = TABLE.read_text()
        self.assertIn("\ncmake ", table)
        table = re.sub(r"^cmake .*\n", "", table, flags=re.MULTILINE)
        table += "quendal-marker full /nonexistent/marker a row of this test\n"
        # A 32-bit package, and a backport of this release where it has a name.
        table += "quendal-32:i386 full /nonexistent/32 a 32-bit one\n"
        _, codename = machine_release()
        if codename:
            table += f"quendal-backport@{codename}-backports full /nonexistent/b a backport\n"
        tree, path = self.tree(table)
        tooling.stub(self.work / "stubs", "id", "echo 1000")
        git = ["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid", "-C", str(tree)]
        for command in (["init", "-q"], ["add", "."], ["commit", "-q", "-m", "c"]):
            subprocess.run(git + command, check=True, capture_output=True)
        result = self.run_script([tree / "scripts/test"], path=path)
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(lines[0], "scripts/test: as root, install what is missing first:")
        install = [line.split() for line in lines
                   if line.startswith("  apt-get install --no-install-recommends ")]
        self.assertTrue(install, result.stderr)
        plain = {word for line in install if "-t" not in line for word in line[3:]}
        self.assertIn("quendal-marker", plain)
        self.assertIn("g++-s390x-linux-gnu", plain)
        self.assertIn("quendal-32:i386", plain)
        self.assertNotIn("cmake", plain)
        self.assertIn("  dpkg --add-architecture i386 && apt-get update", lines)
        if codename:
            [backports] = [line[4:] for line in install if "-t" in line]
            self.assertEqual(f"{codename}-backports", backports[0])
            self.assertIn("quendal-backport", backports[1:])
            self.assertFalse({w for w in plain if w.startswith("quendal-backport")})


if __name__ == "__main__":
    tooling.main()
