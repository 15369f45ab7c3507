#!/usr/bin/env python3
"""scripts/lib/source-tarball in the trees that a builder may hold: any clone or
worktree of a commit gives the same bytes, the commit's files as git holds
them (scripts/check-source-tarball), whatever line ends, attributes and umask
the builder's git settings and the clone's own info/attributes ask for; a
tree without git of its own, also one committed inside another repository or
run by a caller whose GIT_DIR names one, makes no tarball and says why."""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts"
FILES = {
    "CMakeLists.txt": b'project(quendal VERSION 7.3 DESCRIPTION "d" LANGUAGES CXX)\n',
    "notes.txt": b"two\nlines\n",
    "docs/run.cmd": b"@echo off\r\necho kept\r\n",
}


def git(folder, *args):
    return subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t.invalid",
                           "-C", str(folder), *args], check=True, capture_output=True).stdout


def tree(folder):
    """A source tree with the script, and the tools entry that it takes the
    names from, in its scripts/lib/ folder."""
    (folder / "scripts/lib").mkdir(parents=True)
    for name in ("source-tarball", "tools"):
        shutil.copy(SCRIPTS / "lib" / name, folder / "scripts/lib")
    shutil.copytree(SCRIPTS / "lib/quendal_tools", folder / "scripts/lib/quendal_tools",
                    ignore=shutil.ignore_patterns("__pycache__"))
    for name, data in FILES.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
    (folder / ".gitattributes").write_text("*.cmd -text\n")
    return folder


def repository(folder):
    tree(folder)
    git(folder, "init", "-q")
    git(folder, "add", ".")
    git(folder, "commit", "-q", "-m", "c")
    return folder


class SourceTarball(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quendal-tarball-"))
        self.addCleanup(shutil.rmtree, self.work)
        self.home = self.work / "home"
        self.home.mkdir()

    def run_in(self, folder, out, **env):
        """source-tarball's exit status, output and error, with a home and
        git settings of the test's own."""
        environment = {k: v for k, v in os.environ.items() if not k.startswith("GIT_")}
        environment.update(HOME=str(self.home), GIT_CONFIG_NOSYSTEM="1")
        result = subprocess.run([folder / "scripts/lib/source-tarball", out], capture_output=True,
                                text=True, env={**environment, **env})
        return result.returncode, result.stdout.strip(), result.stderr

    def test_every_checkout_gives_the_commit_s_files_in_the_same_bytes(self):
        main = repository(self.work / "main")
        git(main, "worktree", "add", "-q", str(self.work / "worktree"))
        git(self.work, "clone", "-q", "--no-local", str(main), "clone")
        (self.work / "crlf.attributes").write_text("* text eol=crlf\n")
        settings = ("[core]\n\tautocrlf = true\n\teol = crlf\n"
                    f"\tattributesFile = {self.work / 'crlf.attributes'}\n[tar]\n\tumask = 002\n")
        digests = {}
        for name, folder, configured in [("checkout", main, False),
                                         ("worktree", self.work / "worktree", False),
                                         ("clone", self.work / "clone", False),
                                         ("clone, CRLF and umask 002 asked", self.work / "clone",
                                          True)]:
            with self.subTest(name):
                (self.home / ".gitconfig").write_text(settings if configured else "")
                # The clone's own attributes, which git archive reads too.
                (self.work / "clone/.git/info").mkdir(exist_ok=True)
                (self.work / "clone/.git/info/attributes").write_text(
                    "* text eol=crlf\nnotes.txt export-ignore\n" if configured else "")
                out = self.work / f"out-{len(digests)}"
                code, printed, error = self.run_in(folder, out)
                self.assertEqual((0, str(out / "quendal-7.3.tar.gz")), (code, printed), error)
                checked = subprocess.run([SCRIPTS / "check-source-tarball", printed, main,
                                          "HEAD"], capture_output=True, text=True)
                self.assertEqual(0, checked.returncode, checked.stdout + checked.stderr)
                digests[name] = hashlib.sha256(pathlib.Path(printed).read_bytes()).hexdigest()
                self.assertEqual(["quendal-7.3.tar.gz"], os.listdir(out))
        self.assertEqual(1, len(set(digests.values())), digests)

    def test_a_tree_without_its_own_git_makes_none(self):
        outer = repository(self.work / "outer")
        tree(outer / "unpacked")
        git(outer, "add", ".")
        git(outer, "commit", "-q", "-m", "the tree inside")
        for name, folder, env in [
                ("plain tree", tree(self.work / "plain"), {}),
                ("tree committed inside another repository", outer / "unpacked", {}),
                ("a caller's GIT_DIR", tree(self.work / "other"), {"GIT_DIR": str(outer / ".git")})]:
            with self.subTest(name):
                out = self.work / f"out-{name}"
                code, printed, error = self.run_in(folder, out, **env)
                self.assertEqual((1, ""), (code, printed))
                self.assertIn("is not a git checkout: a source tarball is made from git", error)
                self.assertFalse(out.exists())


if __name__ == "__main__":
    if not shutil.which("git"):
        print("skipped: git is not installed")
        sys.exit(77)
    unittest.main()
