#!/usr/bin/python3
"""cmake/QuendalTestLabels.cmake, in a scratch project that configures in a
moment: a test without labels, with a label outside the table (first or
after a good one), or with none beside another stops configuring, named; so
does a folder that adds tests and never checks them; well-labelled tests
configure. CONTRIBUTING.md's table of labels is the module's list."""
import pathlib
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

MODULE = tooling.ROOT / "cmake/QuendalTestLabels.cmake"
CHECK = "cmake_language(DEFER CALL quendal_check_test_labels)\n"


def project(module):
    return ("cmake_minimum_required(VERSION 3.25)\nproject(labels NONE)\nenable_testing()\n"
            f"include({module})\n{CHECK}")


class Labels(tooling.Work):
    def configure(self, top, below=None):
        """A project whose top folder runs TOP after the check is deferred, and
        with BELOW, a folder under it running BELOW; cmake's status and output."""
        folder = pathlib.Path(tempfile.mkdtemp(dir=self.work))
        source = folder / "source"
        source.mkdir()
        text = project(MODULE) + top
        if below is not None:
            (source / "below").mkdir()
            (source / "below/CMakeLists.txt").write_text(below)
            text += "add_subdirectory(below)\n"
        (source / "CMakeLists.txt").write_text(text)
        result = self.run_script(["cmake", "-G", "Ninja", "-S", source, "-B", folder / "build"])
        return result.returncode, result.stdout + result.stderr, folder / "build"

    def test_what_configuring_refuses(self):
        add = "add_test(NAME t COMMAND true)\n"
        # (the case, the top folder's lines, a folder below's, words of the error)
        cases = [
            ("no labels", add, None, "test t has no labels"),
            ("labels set empty", add + 'set_tests_properties(t PROPERTIES LABELS "")\n', None,
             "test t has no labels"),
            ("a label outside the table", add + "quendal_test_needs(t NEEDS gpu)\n", None,
             "test t: label gpu is none of none;git;"),
            ("one after a good one", add + "quendal_test_needs(t NEEDS git gpu)\n", None,
             "test t: label gpu is none of"),
            ("the start of one", add + "quendal_test_needs(t NEEDS win)\n", None,
             "test t: label win is none of"),
            ("a label's case changed", add + "quendal_test_needs(t NEEDS Git)\n", None,
             "test t: label Git is none of"),
            ("none and another", add + "quendal_test_needs(t NEEDS git none)\n", None,
             "test t needs none and yet git;none"),
            ("a folder below without labels", "", CHECK + add, "test t has no labels"),
            ("a folder below that does not check", "",
             add + "quendal_test_needs(t NEEDS gpu)\n",
             "below adds tests (t) but does not check their labels"),
        ]
        for case, top, below, error in cases:
            with self.subTest(case):
                status, output, _ = self.configure(top, below)
                self.assertNotEqual(0, status, output)
                self.assertIn(error, " ".join(output.split()))

    def test_well_labelled_tests_configure(self):
        status, output, build = self.configure(
            "add_test(NAME a COMMAND true)\nadd_test(NAME b COMMAND true)\n"
            "quendal_test_needs(a)\nquendal_test_needs(b NEEDS git zoneinfo qemu)\n"
            'quendal_add_skipped_test(c "no such tool" wine)\n',
            below=CHECK + "add_test(NAME d COMMAND true)\nquendal_test_needs(d NEEDS network)\n")
        self.assertEqual(0, status, output)
        listed = self.run_script(["ctest", "--test-dir", build, "-N", "-V"])
        labels = re.findall(r"^\s*Labels: (.*)$", listed.stdout, re.MULTILINE)
        # ctest lists a test's labels sorted.
        self.assertEqual(["none", "git qemu zoneinfo", "wine", "network"], labels, listed.stdout)

    def test_contributing_lists_the_labels(self):
        listed = re.search(r"^set\(QUENDAL_TEST_NEEDS ([^)]*)\)$", MODULE.read_text(),
                           re.MULTILINE)
        text = (tooling.ROOT / "CONTRIBUTING.md").read_text()
        table = text.split("| Label | The test needs | Debian packages |\n", 1)[1]
        shown = re.findall(r"^\| `([^`]+)` \|", table.split("\n\n", 1)[0], re.MULTILINE)
        self.assertEqual(listed.group(1).split(), shown)


if __name__ == "__main__":
    if not shutil.which("cmake"):
        raise unittest.SkipTest("no cmake")
    tooling.main()
