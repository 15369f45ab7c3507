#!/usr/bin/python3
"""A clone made with core.autocrlf=true, as a Windows builder's git makes
one, holds every file as the repository does: text with LF line ends, so
that the scripts run, the batch files with their CRLF, and binary files
untouched. The clone is of HEAD, or of a commit of the working tree's state
in a scratch repository when the tree has changes. A batch file added later,
.cmd or .bat, keeps its CRLF, and a script added with CRLF is held with LF."""
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# Read-only and quick: one sh script that reads a table, one bash script and
# one Python entry.
COMMANDS = [["scripts/lib/linux-targets"], ["scripts/x86-32", "state"],
            ["scripts/lib/tools", "release-names", "windows-zip", "2.1", "x64"]]
BATCH = (".cmd", ".bat")
# Git without the builder's own settings, which the test sets itself.
GIT_ENV = {"GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.devnull}
# Settings that a builder's HOME may hold, and that the test must not read:
# each would change the bytes of a checkout, or refuse a normalising add.
HOME_SETTINGS = "[core]\n\tautocrlf = input\n\teol = crlf\n\tsafecrlf = true\n"


class LineEnds(tooling.Work):
    def git(self, folder, *args):
        home = self.work / "home"
        if not home.exists():
            home.mkdir()
            (home / ".gitconfig").write_text(HOME_SETTINGS)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
        return subprocess.run(["git", "-c", "user.name=Test",
                               "-c", "user.email=test@example.invalid",
                               "-C", str(folder), *args], capture_output=True, check=True,
                              env={**environment, "HOME": str(home), "XDG_CONFIG_HOME": str(home),
                                   **GIT_ENV}).stdout

    def source(self):
        """A repository whose HEAD is the tree's state: the tree's own when
        it has no changes to tracked files."""
        if shutil.which("git") is None:
            self.skipTest("no git on PATH")
        try:
            top = self.git(tooling.ROOT, "rev-parse", "--show-toplevel").decode().strip()
        except subprocess.CalledProcessError:
            top = None
        if top is None or pathlib.Path(top).resolve() != tooling.ROOT:
            self.skipTest(f"{tooling.ROOT} is not a git checkout of its own: no commit to clone")
        if not self.git(tooling.ROOT, "status", "--porcelain", "--untracked-files=no"):
            return tooling.ROOT
        scratch = self.work / "working-state"
        for name in self.git(tooling.ROOT, "ls-files", "-z").decode().split("\0"):
            path = tooling.ROOT / name
            if name and path.is_file():
                (scratch / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(path, scratch / name)
        self.git(scratch, "init", "-q")
        self.git(scratch, "add", ".")
        self.git(scratch, "commit", "-q", "-m", "the working state")
        return scratch

    def start(self, tree, command):
        try:
            return self.run_script([tree / command[0], *command[1:]])
        except OSError as error:  # a first line that ends in CR names no interpreter
            self.fail(f"{command[0]} in {tree} does not start: {error}")

    def test_a_crlf_clone_holds_the_repository_s_bytes(self):
        source = self.source()
        clone = self.work / "clone"
        self.git(self.work, "-c", "core.autocrlf=true", "clone", "-q", source, clone)
        names = self.git(clone, "ls-files", "-z").decode().split("\0")[:-1]
        with self.subTest("the tree's bytes"):
            self.assertEqual([n for n in names if (clone / n).read_bytes() !=
                              (tooling.ROOT / n).read_bytes()], [])
        with self.subTest("the line ends that git holds"):
            # i/ is the line end in the repository, w/ in the clone.
            lines = self.git(clone, "ls-files", "--eol").decode().splitlines()
            self.assertEqual([line for line in lines
                              if line.split()[0][2:] != line.split()[1][2:]], [])
        with self.subTest("added again"):
            self.git(clone, "-c", "core.autocrlf=true", "add", "--renormalize", ".")
            self.assertEqual(self.git(clone, "status", "--porcelain").decode(), "")
        batch_files = [name for name in names if name.endswith(BATCH)]
        self.assertTrue(batch_files, "no batch file in the tree")
        for name in batch_files:
            with self.subTest(name):
                data = (clone / name).read_bytes()
                self.assertIn(b"\r\n", data)
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
        for command in COMMANDS:
            with self.subTest(command[0]):
                ran = [self.start(tree, command) for tree in (source, clone)]
                self.assertEqual(ran[1].stderr, ran[0].stderr.replace(str(source), str(clone)))
                self.assertEqual((ran[1].returncode, ran[1].stdout),
                                 (ran[0].returncode, ran[0].stdout))
                self.assertEqual(ran[0].returncode, 0, ran[0].stderr)

    def test_a_file_added_later_takes_the_line_ends_of_its_kind(self):
        if shutil.which("git") is None:
            self.skipTest("no git on PATH")
        added = {f"new{suffix}": b"@echo off\r\necho new\r\n" for suffix in BATCH}
        added["new.sh"] = b"#!/bin/sh\r\necho new\r\n"
        repository = self.work / "added"
        repository.mkdir()
        shutil.copy2(tooling.ROOT / ".gitattributes", repository)
        for name, data in added.items():
            (repository / name).write_bytes(data)
        self.git(repository, "init", "-q")
        self.git(repository, "-c", "core.autocrlf=true", "add", ".")
        self.git(repository, "commit", "-q", "-m", "added")
        clone = self.work / "added-clone"
        self.git(self.work, "-c", "core.autocrlf=true", "clone", "-q", repository, clone)
        for name, data in added.items():
            with self.subTest(name):
                kept = data if name.endswith(BATCH) else data.replace(b"\r\n", b"\n")
                self.assertEqual(kept, (clone / name).read_bytes())


if __name__ == "__main__":
    tooling.main()
