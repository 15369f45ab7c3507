#!/usr/bin/python3
"""scripts/check-reproducible's own comparisons, reached past a stub
reprotest that makes its control build with the commit's scripts/package (a
stub here too): each artefact of this tree, and as root each of nobody's
build, must equal the control build's whole. One that differs only in its
last byte is named, with the build that made it, and the check fails;
equal ones are said to be the same."""
import os
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from committed import commit, last_byte_changed  # noqa: E402

# The programs, and the manual page's text that the Windows builds format.
PROGRAMS = ["build/release/quendal", "build/windows-x86/quendal.exe",
            "build/windows-x64/quendal.exe", "build/windows-x86/quendal.txt",
            "build/windows-x64/quendal.txt"]
PACKAGES = ["quendal_1.0_amd64.deb", "quendal-1.0-windows-x86.zip", "quendal-1.0.msi"]
# Files of the same size whatever the build; under WHO_SHOWS, the last byte
# of the .msi tells root's build from another user's.
PACKAGE = r"""
set -e
cd "$(dirname "$0")/.."
mkdir -p build/release build/windows-x86 build/windows-x64 build/packages
for file in build/release/quendal build/windows-x86/quendal.exe build/windows-x64/quendal.exe \
    build/windows-x86/quendal.txt build/windows-x64/quendal.txt \
    build/packages/quendal_1.0_amd64.deb build/packages/quendal-1.0-windows-x86.zip \
    build/packages/quendal-1.0.msi; do
  for _ in $(seq 512); do printf '%s ' "${file##*/}"; done >"$file"
done
[ -z "${WHO_SHOWS:-}" ] || [ "$(id -u)" = 0 ] || printf x >>build/packages/quendal-1.0.msi
echo "Commit: $(git rev-parse HEAD)" >build/packages/BUILDINFO
(cd build/packages && sha256sum -- * >SHA256SUMS)
"""
# reprotest's control build: a copy of the source where the build command
# runs, under the store folder.
REPROTEST = """
while [ $# -gt 0 ]; do
  case $1 in
    --store-dir=*) store=${1#*=} ;;
    -s) source=$2; build=$3; shift 3; continue ;;
  esac
  shift
done
mkdir -p "$store/control"
cp -a "$source" "$store/control/source-root"
cd "$store/control/source-root" && bash -c "$build"
"""


class ControlBuild(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts("check-reproducible", "lib/signing", "lib/git-checks")
        (self.tree / ".gitignore").write_text("/build/\n/package.log\n")
        tooling.stub(self.tree / "scripts", "package", PACKAGE)
        commit(self.tree)
        self.bin = self.work / "bin"
        tooling.stub(self.bin, "reprotest", REPROTEST)
        tooling.stub(self.bin, "diffoscope", 'echo "diffoscope: $1 and $2"')
        # The scratch folder holds the clones that nobody builds in.
        self.work.chmod(0o755)

    def check(self, changed=None, env=None):
        """check-reproducible after this tree's build, with CHANGED's last
        byte another."""
        shutil.rmtree(self.tree / "build", ignore_errors=True)
        built = self.run_script([self.tree / "scripts/package"], cwd=self.tree, env=env)
        self.assertEqual(built.returncode, 0, built.stderr)
        if changed:
            path = self.tree / changed
            path.write_bytes(last_byte_changed(path.read_bytes()))
        return self.run_script([self.tree / "scripts/check-reproducible"], env=env,
                               path=[self.bin, *os.environ["PATH"].split(os.pathsep)])

    def test_each_artefact_against_the_control_build(self):
        every = [*PROGRAMS, *(f"build/packages/{name}" for name in [*PACKAGES, "BUILDINFO"])]
        for changed in [None, "build/packages/quendal_1.0_amd64.deb",
                        "build/windows-x64/quendal.exe", "build/windows-x86/quendal.txt"]:
            with self.subTest(changed=changed):
                result = self.check(changed)
                lines = result.stdout.splitlines()
                self.assertEqual(result.returncode, 1 if changed else 0, result.stdout)
                for file in every:
                    self.assertIn(f"DIFFERS from the control build: {file} (this tree)"
                                  if file == changed else
                                  f"same as the control build: {file} (this tree)", lines)
                if changed:
                    self.assertRegex(result.stdout, rf"\ndiffoscope: \S*/{changed} and ")
                    self.assertNotIn("is what a rebuilder makes", result.stdout)
                else:
                    self.assertIn("is what a rebuilder makes", lines[-1])

    def test_a_build_by_another_user_against_roots(self):
        result = self.check(env={"WHO_SHOWS": "1"})
        if os.geteuid() != 0:
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertIn("not root: no other user was tried", result.stdout)
            return
        self.assertEqual(result.returncode, 1, result.stdout)
        lines = result.stdout.splitlines()
        self.assertIn("DIFFERS from the control build: build/packages/quendal-1.0.msi (nobody)",
                      lines)
        self.assertIn("same as the control build: build/packages/quendal-1.0.msi (this tree)",
                      lines)
        self.assertNotIn("gave root's bytes", result.stdout)


if __name__ == "__main__":
    tooling.main()
