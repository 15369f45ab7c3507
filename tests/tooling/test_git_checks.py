#!/usr/bin/python3
"""scripts/lib/git-checks, under sh and bash, on scratch repositories: a tree is
its own repository as a checkout or a worktree, not unpacked inside another
repository, not through the caller's GIT_DIR, not without git; only a change
to a tracked file of its own repository is an uncommitted change. The
scripts that stop on one stop with their own messages."""
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

CHECKS = tooling.LIB / "git-checks"
# What each script says when it stops on a change.
REFUSALS = {
    "test": "scripts/test: uncommitted changes: commit them first"
            " (scripts/check-reproducible refuses them)\n",
    "check-reproducible": "check-reproducible: uncommitted changes: commit them, then run"
                          " scripts/package\n",
}


def git(folder, *args):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid", "-C", str(folder),
                    *args], check=True, capture_output=True)


def repository(folder):
    (folder / "scripts").mkdir(parents=True)
    (folder / "tracked").write_text("committed\n")
    git(folder, "init", "-q")
    git(folder, "add", ".")
    git(folder, "commit", "-q", "-m", "c")
    return folder


class GitChecks(tooling.Work):
    def setUp(self):
        super().setUp()
        if shutil.which("git") is None:
            self.skipTest("no git on PATH")
        self.work = self.work.resolve()

    def check(self, shell, name, top, path=None, env=None):
        """(exit status, stderr) of check NAME on TOP under SHELL."""
        result = self.run_script([shell, "-c", '. "$1" && "$2" "$3"', shell, CHECKS, name, top],
                                 path=path, env=env)
        return result.returncode, result.stderr

    def trees(self):
        """(name, top, PATH, environment, own repository, uncommitted changes)."""
        clean = repository(self.work / "clean")
        git(clean, "worktree", "add", "-q", str(self.work / "worktree"))
        modified = repository(self.work / "modified")
        (modified / "tracked").write_text("changed\n")
        staged = repository(self.work / "staged")
        (staged / "new").write_text("added\n")
        git(staged, "add", "new")
        untracked = repository(self.work / "untracked")
        (untracked / "build.log").write_text("left by a build\n")
        # Its own change would be the tree's if git were asked from inside.
        outer = repository(self.work / "outer")
        (outer / "tracked").write_text("changed\n")
        inside = outer / "unpacked"
        (inside / "scripts").mkdir(parents=True)
        plain = self.work / "plain"
        plain.mkdir()
        caller = {"GIT_DIR": str(outer / ".git")}
        no_git = tooling.link_tools(self.work / "no-git", "sh", "bash")
        return [
            ("checkout", clean, None, None, True, False),
            ("worktree", self.work / "worktree", None, None, True, False),
            ("tracked file changed", modified, None, None, True, True),
            ("new file staged", staged, None, None, True, True),
            ("untracked file", untracked, None, None, True, False),
            ("tree inside another repository", inside, None, None, False, False),
            ("plain tree, caller's GIT_DIR", plain, None, caller, False, False),
            ("checkout, caller's GIT_DIR", clean, None, caller, True, False),
            ("no git at all", modified, [no_git], None, False, False),
        ]

    def test_each_kind_of_tree(self):
        for name, top, path, env, own, changed in self.trees():
            for shell in ("sh", "bash"):
                with self.subTest(f"{name}, {shell}"):
                    self.assertEqual(self.check(shell, "tree_is_own_repository", top, path, env),
                                     (0 if own else 1, ""))
                    self.assertEqual(
                        self.check(shell, "tree_has_uncommitted_changes", top, path, env),
                        (0 if changed else 1, ""))

    def test_the_scripts_stop_on_changes_with_their_messages(self):
        tree = repository(self.work / "tree")
        self.copy_scripts("lib/git-checks", "lib/signing", *REFUSALS, into=tree)
        git(tree, "add", ".")
        git(tree, "commit", "-q", "-m", "scripts")
        # Should scripts/test go on, it stops at the target table, before it
        # installs anything; and finds no apt-get on PATH.
        tooling.stub(tree / "scripts" / "lib", "linux-targets", "echo 'went on' >&2; exit 1")
        path = [tooling.link_tools(self.work / "bin", "bash", "git", "dirname", "grep")]
        (tree / "tracked").write_text("changed\n")
        for script, message in REFUSALS.items():
            with self.subTest(script):
                result = self.run_script([tree / "scripts" / script], path=path)
                self.assertEqual((result.returncode, result.stderr), (1, message))
        # Untracked files pass: check-reproducible goes on to ask for packages.
        git(tree, "checkout", "-q", "tracked")
        (tree / "untracked").write_text("left by a build\n")
        result = self.run_script([tree / "scripts" / "check-reproducible"], path=path)
        self.assertIn("check-reproducible: build/packages was not built from", result.stderr)


if __name__ == "__main__":
    tooling.main()
