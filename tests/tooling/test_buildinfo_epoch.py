#!/usr/bin/python3
"""BUILDINFO's Source-Date-Epoch as verify-release and sbom read it: only
ASCII digits, and only a time that scripts/lib/source-date-epoch gives (1980 to
2107); any other is refused with its own message, and verify-release does
not try the rebuild at it."""
import contextlib
import io
import os
import pathlib
import sys
import unittest.mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools import sbom, verify  # noqa: E402

BUILDINFO = """Format: 1.0
Source: quendal
Version: 2.1
Commit: 0123456789abcdef0123456789abcdef01234567
Source-Date-Epoch: {epoch}
Installed-Build-Depends:
 cmake (= 3.25.1-1)
"""
# The epoch, and what follows "Source-Date-Epoch " in the refusal.
REFUSED = [("\u0661\u0667\u0666\u0667\u0662\u0662\u0665\u0666\u0660\u0660",
            "is '\u0661\u0667\u0666\u0667\u0662\u0662\u0665\u0666\u0660\u0660', "
            "not a time in seconds"),
           ("１７６７２２５６００", "is '１７６７２２５６００', not a time in seconds"),
           ("-1", "is '-1', not a time in seconds"),
           ("315532799", "is not between 1980 and 2107: 315532799"),
           ("99999999999", "is not between 1980 and 2107: 99999999999")]


class BuildinfoEpoch(tooling.Work):
    def buildinfo(self, epoch):
        (self.work / "BUILDINFO").write_text(BUILDINFO.format(epoch=epoch), encoding="utf-8")

    def rebuild(self):
        """verify's verdicts on the rebuild, with a git that fails, should it
        get that far."""
        bin = self.work / "bin"
        tooling.stub(bin, "git", "exit 1")
        printed = io.StringIO()
        path = os.pathsep.join([str(bin), os.environ["PATH"]])
        with unittest.mock.patch.dict(os.environ, PATH=path), \
                contextlib.redirect_stdout(printed):
            verify.rebuild(self.work, self.work, verify.Verdicts())
        return printed.getvalue().splitlines()

    def test_a_time_that_is_no_release_time_is_refused(self):
        for epoch, said in REFUSED:
            with self.subTest(epoch=epoch):
                self.buildinfo(epoch)
                self.assertEqual(self.rebuild(), [
                    f"BAD: BUILDINFO: names no time to rebuild at: Source-Date-Epoch {said}"])
                with self.assertRaises(sbom.Stop) as stopped:
                    sbom.read_buildinfo(self.work)
                self.assertEqual(str(stopped.exception),
                                 f"{self.work / 'BUILDINFO'}: Source-Date-Epoch {said}")

    def test_the_ends_of_the_range_are_read(self):
        for epoch in (315532800, tooling.EPOCH, 4354819198):
            with self.subTest(epoch=epoch):
                self.buildinfo(epoch)
                self.assertEqual(sbom.read_buildinfo(self.work)[1], epoch)
                # Past the time: the stub git refuses the clone.
                self.assertEqual(self.rebuild(), [
                    "BAD: rebuild: commit 0123456789abcdef0123456789abcdef01234567 "
                    f"is not in {verify.ROOT}"])


if __name__ == "__main__":
    tooling.main()
