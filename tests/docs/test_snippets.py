#!/usr/bin/env python3
"""Runs the command snippets of the documents as a reader would, on 7 March
2009, and compares each with the output that the document shows for it.

  test_snippets.py posix FIXED_CLOCK FAILING_STARTUP DOCUMENT...
  test_snippets.py windows FIXED_CLOCK_EXE FAILING_STARTUP_EXE DOCUMENT... -- WINE_RUN...

A fence's info string says what it holds: `sh` and `bat` are run here (the
shell ones by sh, the batch ones each in a cmd.exe of its own, all started
by one run of Wine's cmd.exe), `shell`, `batch` and `powershell` are
commands that install, sign, build for long or need the network, checked by
hand, and `text` is text; a `text` fence that
follows a run one with nothing but blank lines between is its output, and
a run one that no such fence follows must print nothing. A `text` fence
that names variants, anywhere after a run one in the same document, is what
that snippet shows (standard output and error together) when run again on
each: `failed-start-up` on the program that fails to start,
`unreadable-clock` on a clock that names no date, `usage-screen` with each
quendal that it runs given the mistyped option /YMDD first, and
`first-day` and `last-day` on 1 January 1970 and 31 December 9999, the
first and last days that /ED gives, where a count of days ago or ahead is
refused. On each it must stop with exit status 1. Any other
fence fails, so that no snippet goes untested by accident. Each
snippet runs in a folder of its own that holds a copy of docs/examples, with
FIXED_CLOCK first on PATH as quendal, and must write nothing on standard
error. Every document of the source tree with a snippet of the mode's kind
must be among the DOCUMENTs. For a foreign Linux target, QUENDAL_EMULATOR
names its emulator.
The batch snippets run in the Windows build's own Wine prefix.
"""
import os
import pathlib
import re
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
MODE, PROGRAM = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
FAILING_STARTUP = pathlib.Path(sys.argv[3]).resolve()
ARGS = sys.argv[4:]
DOCUMENTS = [pathlib.Path(a) for a in (ARGS[:ARGS.index("--")] if "--" in ARGS else ARGS)]
WINE_RUN = ARGS[ARGS.index("--") + 1:] if "--" in ARGS else []
RUN = {"posix": "sh", "windows": "bat"}[MODE]
KINDS = {"sh", "bat", "shell", "batch", "powershell", "text"}
CLOCK = "2009 3 6 7 12 0 0 0"  # Saturday 7 March 2009, 12:00
# The runs of a snippet: (program, clock reading, option put first on each
# quendal that the snippet runs) for each variant, None the run on 7 March 2009.
VARIANTS = {None: (PROGRAM, CLOCK, None), "failed-start-up": (FAILING_STARTUP, CLOCK, None),
            "unreadable-clock": (PROGRAM, "2001 2 4 29 12 0 0 0", None),  # 29 February 2001
            "usage-screen": (PROGRAM, CLOCK, "/YMDD"),
            "first-day": (PROGRAM, "1970 1 4 1 12 0 0 0", None),  # 1 January 1970, day 0
            "last-day": (PROGRAM, "9999 12 5 31 12 0 0 0", None)}  # 31 December 9999
FENCE = re.compile(r"^( *)```(.*)$")
# Where a snippet runs quendal: at the start of a line, in $(...) or in for
# /f's ('...'); not as a word of a message.
COMMAND = re.compile(r"(?:^[ \t]*|\$\(|\(')quendal(?![\w.])", re.M)


class Snippet:
    def __init__(self, document, line, kind, text):
        self.document, self.line, self.kind, self.text = document, line, kind, text
        self.output = None
        self.variants = {}  # variant: what the snippet shows on it

    def __str__(self):
        return f"{self.document.name}:{self.line}"

    def text_on(self, variant):
        """The snippet as VARIANT runs it."""
        option = VARIANTS[variant][2]
        return self.text if option is None else COMMAND.sub(rf"\g<0> {option}", self.text)


def snippets(document):
    """Every fenced block of DOCUMENT, each run one with its output attached."""
    found, lines, last_end = [], document.read_text().splitlines(), None
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        indent, kind, end = len(match.group(1)), match.group(2).strip(), i + 1
        while lines[end].strip() != "```":
            end += 1
        text = "".join(line[indent:] + "\n" for line in lines[i + 1:end])
        follows = last_end is not None and not any(line.strip() for line in lines[last_end:i])
        runs = [s for s in found if s.kind in ("sh", "bat")]
        words = kind.split()
        if kind == "text" and follows and found[-1].kind in ("sh", "bat") and \
                found[-1].output is None:
            found[-1].output = text
        elif words[:1] == ["text"] and words[1:] and runs and \
                all(w in VARIANTS and w not in runs[-1].variants for w in words[1:]):
            runs[-1].variants.update(dict.fromkeys(words[1:], text))
        else:
            found.append(Snippet(document, i + 1, kind, text))
        last_end = i = end + 1
    return found


def scratch_folder(work, number):
    folder = work / f"snippet-{number}"
    shutil.copytree(SOURCE / "docs" / "examples", folder / "docs" / "examples")
    return folder


def program_folders(work):
    """A folder for each variant that holds its program, as quendal."""
    folders = {}
    for number, (variant, (program, *_)) in enumerate(VARIANTS.items()):
        folder = work / f"bin-{number}"
        folder.mkdir()
        if MODE == "posix":
            emulator = shlex.split(os.environ.get("QUENDAL_EMULATOR", ""))
            wrapper = folder / "quendal"
            wrapper.write_text(f'#!/bin/sh\nexec {shlex.join([*emulator, str(program)])} "$@"\n')
            wrapper.chmod(0o755)
        else:
            shutil.copy(program, folder / "quendal.exe")
        folders[variant] = folder
    return folders


def run_posix(runs, work):
    """(stdout, stderr, exit status) of each (snippet, variant), run by sh; a
    variant's stderr is in its stdout, as a terminal shows them."""
    folders = program_folders(work)
    results = []
    for number, (snippet, variant) in enumerate(runs):
        folder = scratch_folder(work, number)
        temp = work / f"temp-{number}"
        temp.mkdir()
        env = {**os.environ, "PATH": f"{folders[variant]}:{os.environ['PATH']}",
               "QUENDAL_TEST_CLOCK": VARIANTS[variant][1], "TZ": "UTC", "TMPDIR": str(temp)}
        result = subprocess.run(["sh", "-c", snippet.text_on(variant)], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                stderr=subprocess.PIPE if variant is None else subprocess.STDOUT)
        results.append((result.stdout.decode(), (result.stderr or b"").decode(),
                        result.returncode))
    return results


def run_windows(runs, work):
    """(stdout, stderr, errorlevel) of each (snippet, variant), each in a
    cmd.exe of its own started by one run of cmd.exe; a variant's stderr is
    in its stdout. A snippet on 7 March 2009
    may leave any errorlevel: it gives 0."""
    folders = program_folders(work)
    lines = ["@echo off"]
    for number, (snippet, variant) in enumerate(runs):
        folder = scratch_folder(work, number)
        (work / f"temp-{number}").mkdir()
        text = snippet.text_on(variant)
        (work / f"{number}.cmd").write_bytes(text.replace("\n", "\r\n").encode())
        out, err = (windows_path(work / f"{number}.{name}") for name in ("out", "err"))
        lines += ["setlocal", f'set "PATH={windows_path(folders[variant])};%PATH%"',
                  f"set QUENDAL_TEST_CLOCK={VARIANTS[variant][1]}",
                  f'set "TEMP={windows_path(work / f"temp-{number}")}"',
                  f'cd /d "{windows_path(folder)}"',
                  # A cmd.exe of its own, not call: Wine's cmd.exe gives any
                  # nonzero code of a called batch file as 1.
                  f'cmd /c "{windows_path(work / f"{number}.cmd")}" >"{out}" ' +
                  (f'2>"{err}"' if variant is None else "2>&1"),
                  # The redirection first: "echo 1>file" would redirect handle 1.
                  f'>"{windows_path(work / f"{number}.code")}" echo %errorlevel%',
                  "endlocal"]
    script = work / "snippets.cmd"
    script.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    subprocess.run([*WINE_RUN, "cmd", "/c", windows_path(script)], env=os.environ,
                   stdin=subprocess.DEVNULL, capture_output=True)

    def read(path):
        return (path.read_bytes().decode(errors="backslashreplace").replace("\r\n", "\n")
                if path.exists() else None)

    def errorlevel(number, variant):
        code = read(work / f"{number}.code")
        return None if code is None else 0 if variant is None else int(code)

    return [(read(work / f"{n}.out"), read(work / f"{n}.err") or "", errorlevel(n, variant))
            for n, (_, variant) in enumerate(runs)]


class Snippets(unittest.TestCase):
    def test_every_fence_is_known(self):
        for document in DOCUMENTS:
            for snippet in snippets(document):
                with self.subTest(snippet=str(snippet)):
                    self.assertIn(snippet.kind, KINDS)

    def test_every_document_with_snippets_is_given(self):
        # A document left off the test's command line would keep its
        # snippets but run none of them.
        given = {d.resolve() for d in DOCUMENTS}
        # An editor's lock file, a link to nowhere, is no document.
        guides = sorted(d for d in (SOURCE / "docs").rglob("*.md") if d.is_file())
        for document in [SOURCE / "README.md", SOURCE / "CONTRIBUTING.md", *guides]:
            if any(s.kind == RUN for s in snippets(document)):
                with self.subTest(document=str(document.relative_to(SOURCE))):
                    self.assertIn(document.resolve(), given, "its snippets are not run")

    def test_snippets_run_as_written(self):
        found = [s for d in DOCUMENTS for s in snippets(d) if s.kind == RUN]
        self.assertTrue(found, f"no {RUN} snippet")
        runs = [(s, None) for s in found] + [(s, v) for s in found for v in s.variants]
        with tempfile.TemporaryDirectory() as work:
            run = run_posix if MODE == "posix" else run_windows
            results = run(runs, pathlib.Path(work))
        for (snippet, variant), (stdout, stderr, status) in zip(runs, results):
            with self.subTest(snippet=str(snippet), variant=variant):
                if variant is not None:
                    self.assertEqual((snippet.variants[variant], 1), (stdout, status))
                    continue
                self.assertEqual(("", 0), (stderr, status))
                # A snippet that shows no output is one that prints none.
                self.assertEqual(snippet.output or "", stdout)
        print(f"{len(found)} {RUN} snippets run and their output compared, "
              f"{sum(s.output is None for s in found)} of them showing none, "
              f"{len(runs) - len(found)} runs on a variant")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
