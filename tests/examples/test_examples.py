#!/usr/bin/env python3
"""Runs the scripts of docs/examples against a build, each in a fresh folder
with the build's program first on PATH, and checks what they leave behind.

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

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent.parent / "docs" / "examples"
MODE, BUILD = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
WINE_RUN = sys.argv[3:]
ENV = {**os.environ, "TZ": "UTC"}


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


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


def run_example(name, folder):
    """Runs docs/examples/NAME.sh or NAME.cmd in FOLDER; returns its output."""
    if MODE == "posix":
        env = {**ENV, "PATH": f"{PROGRAM_FOLDER}:{os.environ['PATH']}"}
        result = subprocess.run(["sh", EXAMPLES / f"{name}.sh"], cwd=folder, env=env,
                                capture_output=True, check=True)
        return result.stdout.decode()
    wrapper = folder / "run.cmd"
    wrapper.write_bytes(f'@set "PATH={windows_path(BUILD)};%PATH%"\r\n'
                        f'@cd /d "{windows_path(folder)}"\r\n'
                        f'@call "{windows_path(EXAMPLES / (name + ".cmd"))}"\r\n'.encode())
    result = subprocess.run([*WINE_RUN, "cmd", "/c", windows_path(wrapper)], env=ENV,
                            stdin=subprocess.DEVNULL, capture_output=True)
    wrapper.unlink()
    return result.stdout.decode().replace("\r\n", "\n")


PROGRAM_FOLDER = program_folder() if MODE == "posix" else BUILD


class Examples(unittest.TestCase):
    def run_on_one_day(self, name):
        for _ in range(3):
            folder = pathlib.Path(tempfile.mkdtemp(dir=BUILD))
            self.addCleanup(shutil.rmtree, folder)
            day = today()
            output = run_example(name, folder)
            if today() == day:
                return day, folder, output
        self.fail("the day kept changing")

    def test_log_file_named_after_today(self):
        day, folder, _ = self.run_on_one_day("log-by-day")
        self.assertEqual([f"{day:%Y-%m-%d}.log"], sorted(p.name for p in folder.iterdir()))
        self.assertEqual("job finished", (folder / f"{day:%Y-%m-%d}.log").read_text().strip())

    def test_folder_per_month(self):
        day, folder, output = self.run_on_one_day("folder-per-month")
        self.assertEqual(f"{day:%Y-%m}\n", output)
        self.assertTrue((folder / f"{day:%Y-%m}").is_dir())

    def test_date_in_30_days(self):
        day, _, output = self.run_on_one_day("in-30-days")
        later = day + datetime.timedelta(days=30)
        self.assertEqual(f"{later.year}-{later.month}-{later.day}\n", output)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
