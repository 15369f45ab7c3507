#!/usr/bin/python3
"""tests/support/console_text.py, which the packages' check and the Windows
builds' manual_text test hold quendal.txt to: a text for `type` in a console
on code page 437 or 850 passes; a byte order mark, a line end that is not
CR LF, a word broken at a line end, or a character beyond ASCII outside the
start-up's line that DIAGNOSTICS quotes in another script, each fails."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402,F401  (puts tests/support on sys.path)
import console_text  # noqa: E402

# A formatted page as the packages carry it.
GOOD = ("QUENDAL(1)\r\n\r\nNAME\r\n       quendal - print today's date\r\n\r\n"
        "DIAGNOSTICS\r\n       \uc2ec\uac01\ud55c \uc624\ub958: MFC\ub97c.\r\n\r\n"
        "EXAMPLES\r\n       today=$(quendal) || exit 1\r\n")

# (what is wrong, the text, what the problem says)
CASES = [
    ("a byte order mark", "\ufeff" + GOOD, "byte order mark"),
    ("an LF-only line end", GOOD.replace("NAME\r\n", "NAME\n"), "CR LF"),
    ("a CR alone", GOOD.replace("NAME\r\n", "NAME\r"), "CR LF"),
    ("no line end at the end", GOOD.removesuffix("\r\n"), "CR LF"),
    ("a hyphen that hyphenation adds", GOOD.replace("today's date", "to\u2010\r\n       day's"),
     "U+2010"),
    ("a word broken with an ASCII hyphen", GOOD.replace("today's date", "to-\r\n       day's"),
     "breaks a word"),
    ("a typographic quote", GOOD.replace("today's", "today\u2019s"), "U+2019"),
    ("an en dash", GOOD.replace(" - ", " \u2013 "), "U+2013"),
    ("a Latin letter beyond ASCII", GOOD.replace("date", "d\u00e1te"), "U+00E1"),
    ("another script outside DIAGNOSTICS", GOOD.replace("print", "\uc2ec"), "U+C2EC"),
    ("a symbol in the quoted line", GOOD.replace("MFC", "MFC\u2026"), "U+2026"),
    ("bytes that are not UTF-8", GOOD.replace("date", "d\udce1te"), "not UTF-8"),
]


class ConsoleText(unittest.TestCase):
    def test_a_text_for_the_console_passes(self):
        self.assertEqual([], console_text.problems(GOOD.encode()))

    def test_each_fault_is_named(self):
        for fault, text, said in CASES:
            with self.subTest(fault=fault):
                found = console_text.problems(text.encode(errors="surrogateescape"))
                self.assertTrue(any(said in problem for problem in found), found)


if __name__ == "__main__":
    tooling.main()
