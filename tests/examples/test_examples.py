#!/usr/bin/env python3
"""Runs the scripts of docs/examples against a build, each from a scratch copy
of the checkout with the build's program first on PATH, and checks that they
write only into the folder they are given, or else into a new temporary one.
The scratch copies are made in the build folder, and removed; the .cmd files
run in the build's own Wine prefix.

  test_examples.py posix BUILD_DIR
  test_examples.py windows BUILD_DIR WINE_RUN...   (the .cmd files, in Wine's cmd.exe)

For a foreign Linux target, QUENDAL_EMULATOR names its emulator: the scripts
then find a quendal on PATH that runs the build's program through it.
"""
import atexit
import datetime
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from facts import windows_path  # noqa: E402

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
MODE, BUILD = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
WINE_RUN = sys.argv[3:]
ENV = {**os.environ, "TZ": "UTC"}


def today():
    return datetime.datetime.now(datetime.timezone.utc).date()


def program_folder():
    """The folder that puts the build's quendal first on PATH."""
    emulator = os.environ.get("QUENDAL_EMULATOR", "")
    if not emulator:
        return BUILD
    folder = pathlib.Path(tempfile.mkdtemp())
    atexit.register(shutil.rmtree, folder)
    wrapper = folder / "quendal"
    command = shlex.join([*shlex.split(emulator), str(BUILD / "quendal")])
    wrapper.write_text(f'#!/bin/sh\nexec {command} "$@"\n')
    wrapper.chmod(0o755)
    return folder


def builds_and_history(source, build):
    """copytree's filter for a copy of the checkout SOURCE: it leaves out the
    history, the presets' build folder, the folder BUILD, which may lie in the
    tree under any name and then holds the copy, and any other build folder
    (one with a CMakeCache.txt)."""
    def left_out(folder, names):
        folder = pathlib.Path(folder)
        return [name for name in names
                if name == ".git" or (folder == source and name == "build")
                or (folder / name).resolve() == build
                or (folder / name / "CMakeCache.txt").is_file()]
    return left_out


def copy_checkout(source, build, copy):
    """Copies SOURCE to COPY without its builds and history. Links are copied
    as links: an editor's lock file is a link to nowhere."""
    shutil.copytree(source, copy, symlinks=True, ignore=builds_and_history(source, build))


def copy_of_checkout():
    """A scratch copy of the source tree, without its builds and history."""
    copy = pathlib.Path(tempfile.mkdtemp(dir=BUILD)) / "checkout"
    copy_checkout(SOURCE, BUILD, copy)
    return copy


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))


def run_example(name, checkout, args, temp, status=False):
    """Runs docs/examples/NAME.sh or NAME.cmd from CHECKOUT, the current folder,
    with ARGS and the temporary folder TEMP; returns its output, and with
    STATUS its exit status too (else a shell example must exit with 0)."""
    if MODE == "posix":
        env = {**ENV, "PATH": f"{PROGRAM_FOLDER}:{os.environ['PATH']}", "TMPDIR": str(temp)}
        result = subprocess.run(["sh", f"docs/examples/{name}.sh", *args], cwd=checkout,
                                env=env, capture_output=True, check=not status)
        output = result.stdout.decode()
        return (output, result.returncode) if status else output
    # The example is the wrapper's last line, run without call: Wine's
    # cmd.exe gives any other code of a called batch file as 1.
    wrapper = temp.parent / "run.cmd"
    wrapper.write_bytes(f'@set "PATH={windows_path(BUILD)};%PATH%"\r\n'
                        f'@set "TEMP={windows_path(temp)}"\r\n'
                        f'@cd /d "{windows_path(checkout)}"\r\n'
                        f'@docs\\examples\\{name}.cmd {" ".join(args)}\r\n'.encode())
    result = subprocess.run([*WINE_RUN, "cmd", "/c", windows_path(wrapper)], env=ENV,
                            stdin=subprocess.DEVNULL, capture_output=True)
    wrapper.unlink()
    output = result.stdout.decode().replace("\r\n", "\n")
    return (output, result.returncode) if status else output


def host_path(printed):
    """The path that an example printed, as this side sees it."""
    if MODE == "posix":
        return pathlib.Path(printed)
    assert printed.upper().startswith("Z:\\"), printed
    return pathlib.Path(printed[2:].replace("\\", "/"))


PROGRAM_FOLDER = program_folder() if MODE == "posix" else BUILD


class Examples(unittest.TestCase):
    def run_on_one_day(self, name, given_folder, args=()):
        """Runs an example with ARGS from a scratch checkout, into a folder of
        its own when GIVEN_FOLDER, else into the temporary folder; the checkout
        must hold exactly what it held before. Gives the day, the output and
        where the example may write."""
        checkout = copy_of_checkout()
        self.addCleanup(shutil.rmtree, checkout.parent)
        before = files_under(checkout)
        temp = checkout.parent / "temp"
        out = checkout.parent / "out"
        temp.mkdir()
        if given_folder:
            args = [windows_path(out) if MODE == "windows" else str(out), *args]
        for _ in range(3):
            day = today()
            output = run_example(name, checkout, args, temp)
            if today() == day:
                break
        else:
            self.fail("the day kept changing")
        after = files_under(checkout)
        self.assertEqual([], sorted(set(after) - set(before)), "new in the checkout")
        self.assertEqual(before, after)
        if given_folder:
            self.assertEqual([], files_under(temp), "written into the temporary folder")
            return day, output, out
        return day, output, temp

    # (example, its file under the folder, what the file holds or None for a folder)
    WRITERS = [
        ("log-by-day", "{day:%Y-%m-%d}.log", "job finished"),
        ("folder-per-month", "{day:%Y-%m}", None),
    ]

    def test_writers_write_only_where_they_are_told(self):
        for name, entry, content in self.WRITERS:
            for given_folder in [True, False]:
                with self.subTest(example=name, given_folder=given_folder):
                    day, output, where = self.run_on_one_day(name, given_folder)
                    written = host_path(output.strip())
                    self.assertEqual(entry.format(day=day), written.name)
                    if given_folder:
                        self.assertEqual(where.resolve(), written.parent.resolve())
                    else:  # a new folder of its own in the temporary folder
                        self.assertEqual(where.resolve(), written.parent.parent.resolve())
                    self.assertEqual([written.name], [p.name for p in written.parent.iterdir()])
                    if content is None:
                        self.assertTrue(written.is_dir())
                    else:
                        self.assertEqual(content, written.read_text().strip())

    def test_date_in_30_days(self):
        day, output, _ = self.run_on_one_day("in-30-days", given_folder=False)
        later = day + datetime.timedelta(days=30)
        self.assertEqual(f"{later.year}-{later.month}-{later.day}\n", output)

    def test_date_days_ago(self):
        # The last count reaches 5 January of last year, which needs zero fill.
        now = today()
        for count in [0, 7, (now - datetime.date(now.year - 1, 1, 5)).days]:
            with self.subTest(count=count):
                day, output, _ = self.run_on_one_day("days-ago", False, [str(count)])
                self.assertEqual(f"{day - datetime.timedelta(days=count):%Y-%m-%d}\n", output)

    def test_days_ago_stops_before_1970(self):
        checkout = copy_of_checkout()
        self.addCleanup(shutil.rmtree, checkout.parent)
        (checkout.parent / "temp").mkdir()
        count = (today() - datetime.date(1970, 1, 1)).days + 2  # before 1970, at midnight too
        self.assertEqual(("", 1), run_example("days-ago", checkout, [str(count)],
                                              checkout.parent / "temp", status=True))

    def test_days_ago_takes_a_decimal_count_only(self):
        # cmd.exe's set /a reads 010 as octal 8 and 7x as 7; sh's $((...))
        # has its own readings: both examples refuse such a count.
        checkout = copy_of_checkout()
        self.addCleanup(shutil.rmtree, checkout.parent)
        (checkout.parent / "temp").mkdir()
        for count in ["010", "08", "7x", "-3", "0x10"]:
            with self.subTest(count=count):
                self.assertEqual(("", 2), run_example("days-ago", checkout, [count],
                                                      checkout.parent / "temp", status=True))


class CopyOfCheckout(unittest.TestCase):
    def test_leaves_out_history_and_every_build_and_keeps_links(self):
        with tempfile.TemporaryDirectory() as work:
            tree = pathlib.Path(work, "tree").resolve()
            kept = ["README.md", "docs/examples/log-by-day.sh", "docs/build.txt"]
            left = [".git/HEAD", "build/release/CMakeCache.txt",
                    "obj-x86_64-linux-gnu/quendal",  # the build folder, under another name
                    "elsewhere/CMakeCache.txt", "elsewhere/app/quendal"]
            for name in kept + left:
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                (tree / name).write_text(name)
            (tree / "docs/.#build.txt").symlink_to("root@host.1234:1765000000")
            copy = pathlib.Path(work, "copy")
            copy_checkout(tree, tree / "obj-x86_64-linux-gnu", copy)
            self.assertEqual(sorted(kept), sorted(str(p.relative_to(copy)) for p in
                                                  copy.rglob("*") if p.is_file()))
            self.assertTrue((copy / "docs/.#build.txt").is_symlink())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
