#!/usr/bin/python3
"""scripts/lib/tools make-zip and SOURCE_DATE_EPOCH: a missing or malformed value, or
a time that a .zip cannot store (before 1980, after 2107), stops it with its
own message and writes no archive; the two ends of the range are stored as
they are. Two files of one name stop it too."""
import os
import pathlib
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SCRIPT = [tooling.LIB / "tools", "make-zip"]


class MakeZip(tooling.Work):
    def make_zip(self, epoch):
        (self.work / "README.md").write_text("read me\n")
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        if epoch is not None:
            env["SOURCE_DATE_EPOCH"] = epoch
        return self.run_script([*SCRIPT, self.work / "out.zip", "quendal", self.work / "README.md"],
                               env=env)

    def test_a_time_that_a_zip_cannot_store_stops_it(self):
        cases = [(None, "SOURCE_DATE_EPOCH is '', not a time in seconds"),
                 ("", "SOURCE_DATE_EPOCH is '', not a time in seconds"),
                 ("soon", "SOURCE_DATE_EPOCH is 'soon', not a time in seconds"),
                 ("-1", "SOURCE_DATE_EPOCH is '-1', not a time in seconds"),
                 *[(epoch, f"SOURCE_DATE_EPOCH is not between 1980 and 2107: {epoch}")
                   for epoch in ["315532799", "4354819199", "99999999999999999999"]]]
        for epoch, said in cases:
            with self.subTest(epoch=epoch):
                result = self.make_zip(epoch)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, f"make-zip: {said}\n")
                self.assertFalse((self.work / "out.zip").exists())

    def test_the_ends_of_the_range_are_stored(self):
        for epoch, stored in [("315532800", (1980, 1, 1, 0, 0, 0)),
                              ("4354819198", (2107, 12, 31, 23, 59, 58))]:
            with self.subTest(epoch=epoch):
                result = self.make_zip(epoch)
                self.assertEqual(result.returncode, 0, result.stderr)
                with zipfile.ZipFile(self.work / "out.zip") as zipped:
                    [member] = zipped.infolist()
                self.assertEqual((member.filename, member.date_time), ("quendal/README.md", stored))

    def test_two_files_of_one_name_stop_it(self):
        for folder in ("one", "other"):
            (self.work / folder).mkdir()
            (self.work / folder / "README.md").write_text(f"{folder}\n")
        (self.work / "LICENSE").write_text("licence\n")
        result = self.run_script([*SCRIPT, self.work / "out.zip", "quendal",
                                  self.work / "one/README.md", self.work / "LICENSE",
                                  self.work / "other/README.md"],
                                 env={"SOURCE_DATE_EPOCH": str(tooling.EPOCH)})
        self.assertEqual((result.returncode, result.stderr),
                         (1, "make-zip: two files of one name among "
                             "['LICENSE', 'README.md', 'README.md']\n"))
        self.assertFalse((self.work / "out.zip").exists())


if __name__ == "__main__":
    tooling.main()
