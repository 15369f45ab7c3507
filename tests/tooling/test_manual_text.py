#!/usr/bin/python3
"""scripts/lib/tools manual-text with groff stubbed: the text is groff's, as
man --nh shows it (runs of blank lines made one), with CR LF line ends and no
byte order mark, for `type` in a console on code page 437 or 850; groff is
asked for the table, the man macros, no hyphenation and plain UTF-8 in a
UTF-8 locale; the letters of another script that the page quotes are kept,
and a text holding any other character that is not ASCII, or a groff that
fails, writes no text."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# What the stub prints: its arguments and locale, then the page itself,
# which stands for what groff made of it.
GROFF = r'''
[ "${!#}" = fail ] && exit 3
printf 'args %s\n' "$*" "LC_ALL=$LC_ALL"
cat "${!#}"
'''
# A page with the blank lines that groff leaves at a page's top and bottom,
# and a line that quotes Hangul.
PAGE = "QUENDAL(1)\n\n\n\nNAME\n       quendal - date\n\n\n       \uc2ec\uac01: MFC\n\nEND\n"
# What groff's typesetting gives and a console on code page 437 or 850 shows
# as other characters: a hyphen that hyphenation adds, a right quote, an em
# dash, a no-break space, a Latin letter beyond ASCII.
UNREADABLE = ["\u2010", "\u2019", "\u2014", "\u00a0", "\u00e1"]


class ManualText(tooling.Work):
    def manual_text(self, page, text=""):
        stubs = self.work / "bin"
        tooling.stub(stubs, "groff", GROFF)
        (self.work / page).write_text(text)
        out = self.work / "quendal.txt"
        result = self.run_script([tooling.LIB / "tools", "manual-text", page, out],
                                 path=[stubs, "/usr/bin", "/bin"], env={"LC_ALL": "C"},
                                 cwd=self.work)
        return result, out

    def test_the_text_is_groffs_for_a_console(self):
        result, out = self.manual_text("quendal.1", PAGE)
        self.assertEqual(0, result.returncode, result.stderr)
        expected = ("args -t -man -Tutf8 -P-cbou -rLL=78n -rHY=0 quendal.1\r\n"
                    "args LC_ALL=C.UTF-8\r\nQUENDAL(1)\r\n\r\nNAME\r\n       quendal - date\r\n\r\n"
                    "       \uc2ec\uac01: MFC\r\n\r\nEND\r\n")
        self.assertEqual(expected.encode(), out.read_bytes())

    def test_a_character_that_a_console_shows_otherwise_writes_nothing(self):
        for character in UNREADABLE:
            with self.subTest(character=f"U+{ord(character):04X}"):
                result, out = self.manual_text("quendal.1", f"NAME\n  up{character}per\n")
                self.assertEqual((1, False), (result.returncode, out.exists()))
                self.assertIn(f"line 4: U+{ord(character):04X}", result.stderr)

    def test_a_failing_groff_writes_nothing(self):
        result, out = self.manual_text("fail")
        self.assertEqual((1, False), (result.returncode, out.exists()))
        self.assertIn("manual-text:", result.stderr)


if __name__ == "__main__":
    tooling.main()
