#!/usr/bin/env python3
"""scripts/lib/source-date-epoch in each kind of tree that a builder may hold:
SOURCE_DATE_EPOCH wins; else the tree's own commit time, also in a git
worktree and a submodule, whose .git is a file; a tree without git, also one
unpacked inside another repository or run by a caller whose GIT_DIR names
one, fails with the script's own message and prints no time; so does a time
that a .zip cannot store."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts"
COMMIT_TIME, OUTER_TIME = "1700000000", "1600000000"


def git(folder, *args, time=COMMIT_TIME):
    dated = {"GIT_AUTHOR_DATE": f"@{time} +0000", "GIT_COMMITTER_DATE": f"@{time} +0000"}
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid",
                    "-c", "protocol.file.allow=always", "-C", str(folder), *args],
                   check=True, capture_output=True, env={**os.environ, **dated})


def tree(folder):
    """A source tree with the script in its scripts/lib/ folder, and the
    quendal_tools package that it takes the archives' range from."""
    (folder / "scripts/lib").mkdir(parents=True)
    for name in ("source-date-epoch", "git-checks"):
        shutil.copy(SCRIPTS / "lib" / name, folder / "scripts/lib")
    shutil.copytree(SCRIPTS / "lib/quendal_tools", folder / "scripts/lib/quendal_tools",
                    ignore=shutil.ignore_patterns("__pycache__"))
    return folder


def repository(folder, time=COMMIT_TIME):
    tree(folder)
    git(folder, "init", "-q")
    git(folder, "add", ".")
    git(folder, "commit", "-q", "-m", "c", time=time)
    return folder


class SourceDateEpoch(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-epoch-"))
        self.addCleanup(shutil.rmtree, self.work)

    def run_in(self, folder, **env):
        environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        result = subprocess.run([folder / "scripts/lib/source-date-epoch"], capture_output=True,
                                text=True, env={**environment, **env})
        return result.returncode, result.stdout.strip(), result.stderr

    def test_the_commit_time_of_each_kind_of_checkout(self):
        main = repository(self.work / "main")
        git(main, "worktree", "add", "-q", str(self.work / "worktree"))
        outer = repository(self.work / "outer", time=OUTER_TIME)
        git(outer, "submodule", "add", "-q", str(main), "sub")
        for name, folder in [("checkout", main), ("worktree", self.work / "worktree"),
                             ("submodule", outer / "sub")]:
            with self.subTest(name):
                self.assertEqual((0, COMMIT_TIME), self.run_in(folder)[:2])

    def test_without_git_it_fails_with_its_message(self):
        outer = repository(self.work / "outer", time=OUTER_TIME)
        for name, folder in [("plain tree", tree(self.work / "plain")),
                             ("tree inside another repository", tree(outer / "unpacked"))]:
            with self.subTest(name):
                code, out, err = self.run_in(folder)
                self.assertEqual((1, ""), (code, out))
                self.assertIn("source-date-epoch: SOURCE_DATE_EPOCH is not set", err)

    def test_a_caller_s_git_never_lends_its_commit(self):
        outer = repository(self.work / "outer", time=OUTER_TIME)
        code, out, _ = self.run_in(tree(self.work / "plain"), GIT_DIR=str(outer / ".git"))
        self.assertEqual((1, ""), (code, out))

    def test_the_builder_s_time_wins_within_what_archives_store(self):
        main = repository(self.work / "main")
        self.assertEqual((0, "315532800"), self.run_in(main, SOURCE_DATE_EPOCH="315532800")[:2])
        self.assertEqual((0, "4354819198"), self.run_in(main, SOURCE_DATE_EPOCH="4354819198")[:2])
        # Leading zeros are no other time, and no part of the one it prints.
        self.assertEqual((0, "315532800"), self.run_in(main, SOURCE_DATE_EPOCH="00315532800")[:2])
        for epoch, message in [("12.5", "not a whole number"), ("0", "not between 1980 and 2107"),
                               ("4354819199", "not between"), ("9" * 20, "not between")]:
            with self.subTest(epoch):
                code, out, err = self.run_in(main, SOURCE_DATE_EPOCH=epoch)
                self.assertEqual((1, ""), (code, out))
                self.assertIn(message, err)


if __name__ == "__main__":
    if not shutil.which("git"):
        print("skipped: git is not installed")
        sys.exit(77)
    unittest.main()
