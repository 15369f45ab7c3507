#!/usr/bin/env python3
"""Runs the scripts of docs/examples against a build, each in a fresh folder
with the build's program first on PATH, and checks what they leave behind.

  test_examples.py posix BUILD_DIR
  test_examples.py windows BUILD_DIR WINE_RUN...   (the .cmd files, in Wine's cmd.exe)
"""
import datetime
import os
import pathlib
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


def run_example(name, folder):
    """Runs docs/examples/NAME.sh or NAME.cmd in FOLDER; returns its output."""
    if MODE == "posix":
        env = {**ENV, "PATH": f"{BUILD}:{os.environ['PATH']}"}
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
