#!/usr/bin/python3
"""scripts/lib/tools debian-verdict, the Debian source check's judgements,
on what sbuild, ctest, lintian and autopkgtest print, as they print it: the
build dependencies of packaging/debian/control; a nocheck build that asked
for or had a test-only dependency (sbuild's core dummy's Filtered
Build-Depends line comes before the package's), ran a test or left testing
on; a checked build whose tests skipped or did not run; lintian's tags by
severity, alien overrides allowed and nothing else; autopkgtest's summary,
each of debian/tests/control's tests PASS and none left out."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools import debian_verdicts as verdicts  # noqa: E402

TESTS_FOLDER = tooling.ROOT / "packaging/debian/tests"
CONTROL = (tooling.ROOT / "packaging/debian/control").read_text()
TESTS_CONTROL = (TESTS_FOLDER / "control").read_text()
TEST_ONLY = ["git", "groff", "libgtest-dev", "mandoc", "python3", "tzdata"]

# sbuild's lines, the core dummy's first.
CORE = "Merged Build-Depends: build-essential, fakeroot\nFiltered Build-Depends: build-essential, fakeroot\n"
OWN = ("Merged Build-Depends: debhelper-compat (= 13), cmake (>= 3.25), ninja-build\n"
       "Filtered Build-Depends: {}\n")
NOCHECK_LOG = (CORE + OWN.format("debhelper-compat (= 13), cmake (>= 3.25), ninja-build")
               + "Package versions: apt_2.6.1 cmake_3.25.1-1 {} ninja-build_1.11.1-1\n"
               + "\t-DBUILD_TESTING:BOOL=OFF\n")
STATUS = "Package: apt\nStatus: install ok installed\n\nPackage: {}\nStatus: install ok installed\n"

CTEST = """\
      Start  1: calendar_test
 1/40 Test  #1: calendar_test ....................   Passed    0.02 sec
{}
100% tests passed, 0 tests failed out of 40

Total Test time (real) =  12.34 sec
"""

LINTIAN = """\
N: Using profile debian/main.
I: quendal source: unused-override redundant-priority-optional-field
X: quendal: some-experimental-tag [usr/bin/quendal]
I: quendal: hardening-no-fortify-functions [usr/bin/quendal]
E: quendal source: alien-tag newer-tag [debian/source/lintian-overrides:3]
"""


class DebianVerdicts(tooling.Work):
    def test_build_depends_of_the_control_file(self):
        self.assertEqual(verdicts.build_depends(CONTROL, "tests"), TEST_ONLY)
        self.assertEqual(verdicts.build_depends(CONTROL, "base"), ["debhelper-compat", "cmake", "ninja-build"])
        # A wrapped field, alternatives, qualifiers, and the next field after it.
        control = ("Source: x\nBuild-Depends: a (>= 1) [amd64], b:any <!nocheck>,\n c | d <!nocheck>,"
                   " e\nStandards-Version: 4\n\nPackage: x\nBuild-Depends: f\n")
        self.assertEqual(verdicts.build_depends(control, "tests"), ["b", "c", "d"])
        self.assertEqual(verdicts.build_depends(control, "base"), ["a", "e"])

    def test_nocheck_build(self):
        # (what, the log, the chroot's own package, the fault expected or None)
        cases = [
            ("clean", NOCHECK_LOG.format(""), "base-files", None),
            ("a test-only dependency asked for",
             CORE + OWN.format("debhelper-compat (= 13), cmake (>= 3.25), groff, ninja-build")
             + "\t-DBUILD_TESTING:BOOL=OFF\n", "base-files", "asked for build dependencies"),
            ("one with its architecture",
             CORE + OWN.format("cmake (>= 3.25), python3:any, ninja-build") + "\t-DBUILD_TESTING:BOOL=OFF\n",
             "base-files", "only the tests need: python3"),
            ("a test-only dependency installed", NOCHECK_LOG.format("mandoc_1.14.6-1"), "base-files",
             "had mandoc"),
            ("one the chroot held already", NOCHECK_LOG.format("tzdata_2024a-1"), "tzdata", None),
            ("testing left on", NOCHECK_LOG.format("").replace("OFF", "ON"), "base-files",
             "BUILD_TESTING=OFF"),
            ("tests run", NOCHECK_LOG.format("") + CTEST.format(""), "base-files", "ran the tests"),
            ("no dependency line", NOCHECK_LOG.format("").replace("Filtered", "Merged"), "base-files",
             "no Filtered Build-Depends"),
        ]
        for what, log, held, fault in cases:
            with self.subTest(what):
                faults = verdicts.nocheck_faults(log, CONTROL, STATUS.format(held))
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(fault, faults[0])

    def test_checked_build(self):
        self.assertEqual(verdicts.checked_faults(CTEST.format("")), [])
        skipped = " 5/40 Test  #5: man_page .........................***Skipped   0.01 sec"
        disabled = " 6/40 Test  #6: wine_test ........................***Not Run (Disabled)   0.00 sec"
        for what, log in [
                ("a skip", CTEST.format(skipped) + "The following tests did not run:\n"
                 "\t  5 - man_page (Skipped)\n"),
                ("a disabled test", CTEST.format(disabled)),
                ("no summary", CTEST.format("").replace("100% tests passed", "tests passed")),
                ("no test", "No tests were found!!!\n")]:
            with self.subTest(what):
                self.assertNotEqual(verdicts.checked_faults(log), [])

    def test_lintian(self):
        self.assertEqual(verdicts.lintian_faults(LINTIAN, ["newer-tag"]), [])
        duplicate = "W: quendal source: duplicate-override-context newer-tag (lines 3 5)\n"
        self.assertEqual(verdicts.lintian_faults(LINTIAN + duplicate, ["newer-tag", "other-tag"]), [])
        # (what, a line, the alien tags)
        alien_line = LINTIAN.splitlines()[-1]
        for what, line, alien in [
                ("an error", "E: quendal: statically-linked-binary [usr/bin/quendal]", ["newer-tag"]),
                ("a warning", "W: quendal source: debian-rules-missing-recommended-target", ["newer-tag"]),
                ("a pedantic tag", "P: quendal source: no-homepage-field", ["newer-tag"]),
                ("an alien tag that is not alien here",
                 "E: quendal source: alien-tag typo-of-a-tag [debian/source/lintian-overrides:3]",
                 ["newer-tag"]),
                ("an alien tag whose name only starts like one",
                 "E: quendal source: alien-tag newer-tag-two [debian/source/lintian-overrides:3]",
                 ["newer-tag"]),
                ("an alien tag where this lintian knows every tag", alien_line, []),
                ("a duplicate without an alien tag", duplicate.strip(), [])]:
            with self.subTest(what):
                output = LINTIAN.replace(alien_line + "\n", "") + line + "\n"
                if alien:
                    output += alien_line + "\n"
                self.assertEqual(verdicts.lintian_faults(output, alien), [line])

    def test_autopkgtest(self):
        passed = "day-counts           PASS\ntoday                PASS\nexample-scripts      PASS\n"
        self.assertEqual(verdicts.autopkgtest_faults(passed, TESTS_CONTROL), [])
        for what, summary in [
                ("a skip", passed.replace("today                PASS",
                                          "today                SKIP Test needs to be run as root")),
                ("a flaky failure", passed.replace("today                PASS",
                                                   "today                FLAKY non-zero exit status 1")),
                ("a failure", passed.replace("today                PASS",
                                             "today                FAIL non-zero exit status 1")),
                ("a superficial pass", passed.replace("today                PASS",
                                                      "today                PASS (superficial)")),
                ("a test left out", passed.replace("example-scripts      PASS\n", "")),
                ("no test run", "*                    SKIP no tests in this package\n"),
                ("a test twice", passed.replace("example-scripts", "today")),
                ("a whole-package failure", passed + "blame: arg:quendal_1.0-1_amd64.changes\n"
                 "badpkg: Test dependencies are unsatisfiable\n"),
                ("empty", ""),
                ("none", None)]:
            with self.subTest(what):
                self.assertNotEqual(verdicts.autopkgtest_faults(summary, TESTS_CONTROL), [])

    def test_every_test_script_is_in_the_tests_control(self):
        scripts = sorted(p.name for p in TESTS_FOLDER.iterdir() if p.name != "control")
        self.assertEqual(sorted(verdicts.control_tests(TESTS_CONTROL)), scripts)

    def test_the_command_reads_its_files_and_fails_on_a_fault(self):
        output, alien = self.work / "lintian.out", self.work / "alien"
        output.write_text(LINTIAN)
        for tags, code in [("newer-tag\n", 0), ("", 1)]:
            with self.subTest(alien=tags):
                alien.write_text(tags)
                result = self.run_script([tooling.LIB / "tools", "debian-verdict", "lintian", output, alien])
                self.assertEqual((result.returncode, result.stderr), (code, ""))
                self.assertEqual(result.stdout, "" if code == 0 else LINTIAN.splitlines()[-1] + "\n")
        missing = self.run_script([tooling.LIB / "tools", "debian-verdict", "autopkgtest",
                                   self.work / "no-summary", TESTS_FOLDER / "control"])
        self.assertEqual((missing.returncode, missing.stdout), (1, "autopkgtest left no summary\n"))


if __name__ == "__main__":
    tooling.main()
