#!/usr/bin/env python3
"""scripts/lib/tools debian-sources on sample apt sources, deb822 and one-line: the
chroot's entries and the backports entry keep the machine's own mirror and
key, and leave out third-party repositories, source entries, disabled ones
and other releases; the chroot's, backports too. Another suite's entries
are the release's with the suite renamed, and for unstable only the main
entry."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOLS = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts/lib/tools"
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"

DEB822 = f"""\
# The release and its updates.
Types: deb deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: {KEYRING}

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: {KEYRING}

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main
Signed-By: {KEYRING}

Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no
"""

THIRD_PARTY = """\
Types: deb
URIs: https://vendor.example/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg

Types: deb
URIs: https://vendor.example/linux/debian
Suites: bookworm
Components: stable
Signed-By: /etc/apt/keyrings/vendor.asc

Types: deb
URIs: https://inline.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGTmpTQBEAC
 -----END PGP PUBLIC KEY BLOCK-----
"""

ONE_LINE = f"""\
# deb http://commented.example/debian bookworm main
deb-src http://mirror.example/debian bookworm main
deb [arch=amd64,i386 signed-by={KEYRING}] http://mirror.example/debian bookworm main non-free-firmware
deb\thttp://mirror.example/debian-security bookworm-security main  # security
deb http://mirror.example/debian trixie main
deb http://mirror.example/debian bookworm-backports main
deb [signed-by=/etc/apt/keyrings/vendor.gpg] https://vendor.example/debian bookworm stable
"""

MAIN = f"""\
Types: deb
URIs: http://mirror.example/debian
Suites: {{suites}}
Components: main contrib
Signed-By: {KEYRING}
"""
SECURITY = f"""\
Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: {KEYRING}
"""
ONE_LINE_MAIN = f"""\
Types: deb
URIs: http://mirror.example/debian
Suites: {{suites}}
Architectures: amd64 i386
Signed-By: {KEYRING}
Components: main non-free-firmware
"""
ONE_LINE_SECURITY = """\
Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
"""


class DebianSources(unittest.TestCase):
    def run_script(self, mode, files, codename="bookworm", *suite):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in files:
                path = pathlib.Path(folder, name)
                path.write_text(text)
                paths.append(str(path))
            result = subprocess.run([sys.executable, str(TOOLS), "debian-sources", mode, codename, *suite,
                                     *paths],
                                    capture_output=True, text=True)
        return result.returncode, result.stdout, result.stderr

    # (files, mode, the output)
    CASES = [
        ([("debian.sources", DEB822), ("vendor.sources", THIRD_PARTY)], "chroot",
         MAIN.format(suites="bookworm bookworm-updates") + "\n" + SECURITY),
        ([("vendor.sources", THIRD_PARTY), ("debian.sources", DEB822)], "backports",
         MAIN.format(suites="bookworm-backports")),
        ([("sources.list", ONE_LINE)], "chroot",
         ONE_LINE_MAIN.format(suites="bookworm") + "\n" + ONE_LINE_SECURITY),
        ([("sources.list", ONE_LINE)], "backports", ONE_LINE_MAIN.format(suites="bookworm-backports")),
        # Only the release's own suite gives backports: not its security suite.
        ([("security.sources", SECURITY.replace("mirror", "security")), ("debian.sources", DEB822)],
         "backports", MAIN.format(suites="bookworm-backports")),
    ]

    def test_entries(self):
        for files, mode, expected in self.CASES:
            with self.subTest(files=[name for name, _ in files], mode=mode):
                self.assertEqual((0, expected, ""), self.run_script(mode, files))

    # (files, another suite, the output)
    SUITE_CASES = [
        ([("debian.sources", DEB822), ("vendor.sources", THIRD_PARTY)], "trixie",
         MAIN.format(suites="trixie trixie-updates") + "\n"
         + SECURITY.replace("bookworm-security", "trixie-security")),
        ([("debian.sources", DEB822)], "sid", MAIN.format(suites="sid")),
        ([("sources.list", ONE_LINE)], "unstable", ONE_LINE_MAIN.format(suites="unstable")),
    ]

    def test_another_suite(self):
        for files, suite, expected in self.SUITE_CASES:
            with self.subTest(files=[name for name, _ in files], suite=suite):
                self.assertEqual((0, expected, ""), self.run_script("suite", files, "bookworm", suite))

    def test_no_debian_entry_stops_it(self):
        for files, codename in [([("vendor.sources", THIRD_PARTY)], "bookworm"),
                                ([("debian.sources", DEB822)], "trixie"),
                                ([("sources.list", "deb-src http://mirror.example/debian bookworm main\n")],
                                 "bookworm")]:
            for mode in ["chroot", "backports"]:
                with self.subTest(files=files[0][0], codename=codename, mode=mode):
                    code, out, err = self.run_script(mode, files, codename)
                    self.assertEqual((1, ""), (code, out))
                    self.assertIn(f"no Debian entry for {codename}", err)


if __name__ == "__main__":
    unittest.main()
