#!/usr/bin/python3
"""scripts/lib/buildinfo with stub compilers, tools and dpkg: the packages that
scripts/lib/owning-packages names are what Installed-Build-Depends lists, and a
lookup that names none stops it rather than list every package that dpkg
knows (dpkg-query -W without a name)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

COMPILER = r'''
lib=$(dirname "$0")/../lib
case $1 in
  -print-prog-name=*|-print-file-name=*) echo "$lib/${1#*=}" ;;
  -print-multiarch) echo "../..$lib" ;;  # /usr/lib/../..$lib/faketime/...
  -M) cat >/dev/null; echo "-: $lib/include/linux/errno.h" ;;
esac
'''
DPKG_QUERY = r'''
shift 2  # -W -f=...
if [ $# = 0 ]; then
  : >"$(dirname "$0")/../asked-for-every-package"
  printf '%s\n' "every-installed-package (= 1)" "and-another (= 2)"; exit 0
fi
for name in "$@"; do echo "$name (= 1.0)"; done
'''
COMPILERS = ["g++", "aarch64-linux-gnu-g++", "i686-w64-mingw32-g++-posix",
             "x86_64-w64-mingw32-g++-posix", "i686-w64-mingw32-gcc-posix",
             "x86_64-w64-mingw32-gcc-posix"]
TOOLS = ["cmake", "cpack", "ninja", "gzip", "wixl", "msibuild", "faketime",
         "i686-w64-mingw32-windres", "x86_64-w64-mingw32-windres"]
LIBRARY_FILES = ["cc1plus", "cc1", "lto1", "lto-wrapper", "collect2", "as", "ld", "libstdc++.a",
                 "libgcc.a", "libgcc_eh.a", "libc.a", "libmsvcrt.a", "libwinpthread.a", "crt2.o",
                 "include/linux/errno.h", "faketime/libfaketime.so.1"]


class Buildinfo(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts("lib/buildinfo", "lib/source-date-epoch", "lib/git-checks")
        tooling.stub(self.tree / "scripts" / "lib", "linux-targets", "echo 'arm64 aarch64-linux-gnu arm64'")
        self.bin = self.work / "stubs" / "bin"
        for name in COMPILERS:
            tooling.stub(self.bin, name, COMPILER)
        for name in TOOLS:
            tooling.stub(self.bin, name, "exit 0")
        tooling.stub(self.bin, "git", "exit 1")  # not a checkout
        tooling.stub(self.bin, "ldd", "exit 1")  # stubs link nothing; the real one is slow
        tooling.stub(self.bin, "dpkg", "echo amd64")
        tooling.stub(self.bin, "dpkg-query", DPKG_QUERY)
        for name in LIBRARY_FILES:
            path = self.work / "stubs" / "lib" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("")

    def buildinfo(self, owning_packages):
        tooling.stub(self.tree / "scripts" / "lib", "owning-packages", owning_packages)
        return self.run_script([self.tree / "scripts" / "lib" / "buildinfo", "2.1"],
                               path=[self.bin, "/usr/bin", "/bin"],
                               env={"SOURCE_DATE_EPOCH": "1700000000"})

    def test_lists_the_packages_that_hold_the_tools(self):
        result = self.buildinfo('for file in "$@"; do echo "toolchain $file"; done')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Source-Date-Epoch: 1700000000\n", result.stdout)
        self.assertTrue(result.stdout.endswith("Installed-Build-Depends:\n toolchain (= 1.0)\n"),
                        result.stdout)

    def test_a_lookup_that_names_no_package_stops_it(self):
        result = self.buildinfo("exit 0")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("buildinfo: no package holds the tools", result.stderr)
        self.assertNotIn("every-installed-package", result.stdout)
        self.assertNotIn("Installed-Build-Depends", result.stdout)
        # Not even asked: the listing would be thrown away, but it reads the whole machine.
        self.assertFalse((self.work / "stubs/asked-for-every-package").exists(),
                         "dpkg-query -W ran without a name")


if __name__ == "__main__":
    tooling.main()
