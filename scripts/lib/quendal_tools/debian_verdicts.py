"""The judgements of scripts/check-debian-source on what the Debian tools
print, as they print it:

  debian-verdict build-depends CONTROL base|tests
      the build dependencies by name, comma-separated: those that a nocheck
      build needs, or those that only the tests need (marked <!nocheck>);
  debian-verdict nocheck BUILD_LOG CONTROL DPKG_STATUS
      the nocheck build asked for no test-only build dependency, had none
      that the chroot (its dpkg status file) did not hold already, turned
      BUILD_TESTING off and ran no test;
  debian-verdict checked BUILD_LOG
      the checked build ran its tests (ctest's summary) and none was
      skipped or did not run;
  debian-verdict lintian OUTPUT ALIEN
      lintian's OUTPUT has no error, warning or pedantic tag other than the
      alien-tag of an override that this lintian does not know (ALIEN, a
      tag a line);
  debian-verdict autopkgtest SUMMARY TESTS_CONTROL
      autopkgtest's summary file names each test of debian/tests/control
      once, each PASS, and nothing else.

Each prints what it found wrong, a line each, and exits 1; else it is
silent (build-depends prints its list)."""
import pathlib
import re
import sys

# A lintian line that counts against the package: error, warning, pedantic.
FAILING_TAG = re.compile(r"^[EWP]: ")


def relation_names(text):
    """The package names of a dependency field's text, each alternative's."""
    names = []
    for group in text.split(","):
        for alternative in group.split("|"):
            name = re.split(r"[\s(\[<]", alternative.strip(), maxsplit=1)[0]
            # An architecture qualifier (python3:any, cmake:amd64) is no part of the name.
            name = name.split(":", 1)[0]
            if name:
                names.append(name)
    return names


def field(control, name):
    """Field NAME of CONTROL's first stanza, its lines joined."""
    found = re.search(rf"^{name}:(.*(?:\n[ \t].*)*)", control.split("\n\n")[0], re.M)
    return found.group(1) if found else ""


def build_depends(control, which):
    groups = [g for g in field(control, "Build-Depends").split(",") if g.strip()]
    tests_only = [g for g in groups if "<!nocheck>" in g]
    chosen = tests_only if which == "tests" else [g for g in groups if g not in tests_only]
    return relation_names(",".join(chosen))


def nocheck_faults(log, control, status):
    test_depends = build_depends(control, "tests")
    faults = []
    # sbuild logs the core dummy's (build-essential, fakeroot) before the package's own.
    filtered = re.findall(r"^Filtered Build-Depends: (.*)$", log, re.M)
    if not filtered:
        faults.append("the nocheck build log shows no Filtered Build-Depends")
    else:
        asked = [n for n in relation_names(filtered[-1]) if n in test_depends]
        if asked:
            faults.append("the nocheck build asked for build dependencies that only the tests need: "
                          + ", ".join(asked))
    present = {entry.split("_", 1)[0] for line in re.findall(r"^Package versions: (.*)$", log, re.M)
               for entry in line.split()}
    base = set(re.findall(r"^Package: (\S+)", status, re.M))
    for package in test_depends:
        if package in present and package not in base:
            faults.append(f"the nocheck build had {package}, which only the tests need")
    if "BUILD_TESTING:BOOL=OFF" not in log:
        faults.append("the nocheck build did not pass BUILD_TESTING=OFF")
    if re.search(r"^\d+% tests passed", log, re.M):
        faults.append("the nocheck build ran the tests")
    return faults


def checked_faults(log):
    faults = []
    summary = re.search(r"^100% tests passed, 0 tests failed out of \d+$", log, re.M)
    if not summary:
        faults.append("the build log shows no ctest summary of every test passed")
    # ctest's lines: "***Skipped", "***Not Run (Disabled)", and its list after the summary.
    for line in log.splitlines():
        if re.search(r"\*\*\*(Skipped|Not Run)|^The following tests did not run:", line):
            faults.append(f"a test did not run in the package build: {line.strip()}")
    return faults


def lintian_faults(output, alien):
    allowed = [rf"^E: \S+ source: alien-tag ({'|'.join(map(re.escape, alien))}) "] if alien else []
    # Overrides of two such tags, neither with a context, are alike to it.
    if alien:
        allowed.append(r"^W: \S+ source: duplicate-override-context ")
    return [line for line in output.splitlines()
            if FAILING_TAG.match(line) and not any(re.match(a, line) for a in allowed)]


def control_tests(tests_control):
    names = []
    for stanza in re.split(r"\n\s*\n", tests_control):
        names += field(stanza, "Tests").replace(",", " ").split()
    return names


def autopkgtest_faults(summary, tests_control):
    if summary is None:
        return ["autopkgtest left no summary"]
    expected = control_tests(tests_control)
    faults, passed = [], []
    for line in summary.splitlines():
        words = line.split()
        if words[1:] == ["PASS"] and words[0] in expected and words[0] not in passed:
            passed.append(words[0])
        elif line.strip():
            faults.append(f"autopkgtest: {line.strip()}")
    faults += [f"autopkgtest did not pass {name}" for name in expected if name not in passed]
    if not expected:
        faults.append("debian/tests/control names no test")
    return faults


def read(path):
    return pathlib.Path(path).read_text(errors="replace")


def main():
    arguments = sys.argv[1:]
    command = arguments[0] if arguments else ""
    counts = {"build-depends": 2, "nocheck": 3, "checked": 1, "lintian": 2, "autopkgtest": 2}
    if command not in counts or len(arguments) != counts[command] + 1:
        sys.exit(__doc__)
    rest = arguments[1:]
    if command == "build-depends":
        if rest[1] not in ("base", "tests"):
            sys.exit(__doc__)
        print(",".join(build_depends(read(rest[0]), rest[1])))
        return 0
    if command == "nocheck":
        faults = nocheck_faults(read(rest[0]), read(rest[1]), read(rest[2]))
    elif command == "checked":
        faults = checked_faults(read(rest[0]))
    elif command == "lintian":
        faults = lintian_faults(read(rest[0]), read(rest[1]).split())
    else:
        summary = pathlib.Path(rest[0])
        faults = autopkgtest_faults(read(summary) if summary.is_file() else None, read(rest[1]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0
