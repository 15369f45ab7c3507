#!/usr/bin/python3
"""A clone made with core.autocrlf=true, as a Windows builder's git makes
one, holds every file as the repository does: text with LF line ends, so
that the scripts run, the batch files with their CRLF, and binary files
untouched. The clone is of HEAD, or of a commit of the working tree's state
in a scratch repository when the tree has changes."""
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
# Git without the builder's own settings, which the test sets itself.
GIT_ENV = {"GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.devnull}


def git(folder, *args):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
    return subprocess.run(["git", "-c", "user.name=Test", "-c", "user.email=test@example.invalid",
                           "-C", str(folder), *args], capture_output=True, check=True,
                          env={**environment, **GIT_ENV}).stdout


class LineEnds(tooling.Work):
    def source(self):
        """A repository whose HEAD is the tree's state: the tree's own when
        it has no changes to tracked files."""
        if shutil.which("git") is None:
            self.skipTest("no git on PATH")
        try:
            top = git(tooling.ROOT, "rev-parse", "--show-toplevel").decode().strip()
        except subprocess.CalledProcessError:
            top = None
        if top is None or pathlib.Path(top).resolve() != tooling.ROOT:
            self.skipTest(f"{tooling.ROOT} is not a git checkout of its own: no commit to clone")
        if not git(tooling.ROOT, "status", "--porcelain", "--untracked-files=no"):
            return tooling.ROOT
        scratch = self.work / "working-state"
        for name in git(tooling.ROOT, "ls-files", "-z").decode().split("\0"):
            path = tooling.ROOT / name
            if name and path.is_file():
                (scratch / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(path, scratch / name)
        git(scratch, "init", "-q")
        git(scratch, "add", ".")
        git(scratch, "commit", "-q", "-m", "the working state")
        return scratch

    def start(self, tree, command):
        try:
            return self.run_script([tree / command[0], *command[1:]])
        except OSError as error:  # a first line that ends in CR names no interpreter
            self.fail(f"{command[0]} in {tree} does not start: {error}")

    def test_a_crlf_clone_holds_the_repository_s_bytes(self):
        source = self.source()
        clone = self.work / "clone"
        git(self.work, "-c", "core.autocrlf=true", "clone", "-q", source, clone)
        names = git(clone, "ls-files", "-z").decode().split("\0")[:-1]
        with self.subTest("the tree's bytes"):
            self.assertEqual([n for n in names if (clone / n).read_bytes() !=
                              (tooling.ROOT / n).read_bytes()], [])
        with self.subTest("the line ends that git holds"):
            # i/ is the line end in the repository, w/ in the clone.
            lines = git(clone, "ls-files", "--eol").decode().splitlines()
            self.assertEqual([line for line in lines
                              if line.split()[0][2:] != line.split()[1][2:]], [])
        with self.subTest("added again"):
            git(clone, "-c", "core.autocrlf=true", "add", "--renormalize", ".")
            self.assertEqual(git(clone, "status", "--porcelain").decode(), "")
        batch_files = [name for name in names if name.endswith(".cmd")]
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


if __name__ == "__main__":
    tooling.main()
