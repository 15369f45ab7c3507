#!/usr/bin/env python3
"""scripts/source-date-epoch in each kind of tree that a builder may hold:
SOURCE_DATE_EPOCH wins; else the tree's own commit time, also in a git
worktree and a submodule, whose .git is a file; a tree without git, also one
unpacked inside another repository, fails with the script's own message and
prints no time."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts" / "source-date-epoch"
COMMIT_TIME, OUTER_TIME = "1700000000", "1600000000"


def git(folder, *args, time=COMMIT_TIME):
    dated = {"GIT_AUTHOR_DATE": f"@{time} +0000", "GIT_COMMITTER_DATE": f"@{time} +0000"}
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid",
                    "-c", "protocol.file.allow=always", "-C", str(folder), *args],
                   check=True, capture_output=True, env={**os.environ, **dated})


def tree(folder):
    """A source tree with the script in its scripts/ folder."""
    (folder / "scripts").mkdir(parents=True)
    shutil.copy(SCRIPT, folder / "scripts")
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
        result = subprocess.run([folder / "scripts" / "source-date-epoch"], capture_output=True,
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

    def test_the_builder_s_time_wins_and_must_be_whole_seconds(self):
        main = repository(self.work / "main")
        self.assertEqual((0, "1234"), self.run_in(main, SOURCE_DATE_EPOCH="1234")[:2])
        code, out, err = self.run_in(main, SOURCE_DATE_EPOCH="12.5")
        self.assertEqual((1, ""), (code, out))
        self.assertIn("not a whole number", err)


if __name__ == "__main__":
    unittest.main()
