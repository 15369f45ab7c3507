#!/usr/bin/python3
"""scripts/lib/tools manual-text with groff stubbed: the text is groff's, as
man shows it (runs of blank lines made one), with a byte order mark and CR LF
line ends for Notepad; groff is asked for the table, the man macros and
plain UTF-8 in a UTF-8 locale; a groff that fails writes no text."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# What the stub prints: its arguments and locale, then a page with the
# blank lines that groff leaves at a page's top and bottom.
GROFF = r'''
[ "${!#}" = fail ] && exit 3
printf 'args %s\n' "$*" "LC_ALL=$LC_ALL"
printf 'QUENDAL(1)\n\n\n\nNAME\n       quendal \xe2\x80\x90 d\xc3\xa1te\n\n\nEND\n'
'''


class ManualText(tooling.Work):
    def manual_text(self, page):
        stubs = self.work / "bin"
        tooling.stub(stubs, "groff", GROFF)
        out = self.work / "quendal.txt"
        result = self.run_script([tooling.LIB / "tools", "manual-text", page, out],
                                 path=[stubs, "/usr/bin", "/bin"], env={"LC_ALL": "C"})
        return result, out

    def test_the_text_is_groffs_for_notepad(self):
        result, out = self.manual_text("quendal.1")
        self.assertEqual(0, result.returncode, result.stderr)
        expected = ("\ufeffargs -t -man -Tutf8 -P-cbou -rLL=78n quendal.1\r\nargs LC_ALL=C.UTF-8\r\n"
                    "QUENDAL(1)\r\n\r\nNAME\r\n       quendal \u2010 d\u00e1te\r\n\r\nEND\r\n")
        self.assertEqual(expected.encode(), out.read_bytes())

    def test_a_failing_groff_writes_nothing(self):
        result, out = self.manual_text("fail")
        self.assertEqual((1, False), (result.returncode, out.exists()))
        self.assertIn("manual-text:", result.stderr)


if __name__ == "__main__":
    tooling.main()
