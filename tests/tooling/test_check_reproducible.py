#!/usr/bin/python3
"""scripts/check-reproducible in a scratch checkout with a stub reprotest:
build/packages must hold what its SHA256SUMS lists, no more and no less,
before reprotest is asked to copy it out of each build. A file that no build
makes, or one that is gone, is a verdict of its own, named, and reprotest
never runs. Run as root, nobody's build (of a stub package) gets a home and
a temporary folder of its own, whatever root's environment names."""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

PACKAGES = ["quendal_1.0_amd64.deb", "quendal-1.0-windows-x86.zip", "BUILDINFO"]
DIFFERS = "DIFFERS from what scripts/package made: build/packages "
STUB_PACKAGE = """
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
commit=$(git rev-parse HEAD)
rm -rf build "$scratch"
mkdir -p build/packages build/release build/windows-x86 build/windows-x64
for file in build/release/quendal build/windows-x86/quendal.exe build/windows-x64/quendal.exe \\
    build/windows-x86/quendal.txt build/windows-x64/quendal.txt build/packages/quendal_1.0_amd64.deb; do
  echo "$file" >"$file"
done
echo "Commit: $commit" >build/packages/BUILDINFO
(cd build/packages && sha256sum -- * >SHA256SUMS)
"""


class CheckReproducible(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts("check-reproducible", "lib/signing", "lib/git-checks")
        (self.tree / ".gitignore").write_text("/build/\n")
        git = ["git", "-C", str(self.tree), "-c", "user.name=Test", "-c",
               "user.email=test@example.invalid"]
        subprocess.run(["git", "init", "-q", str(self.tree)], check=True)
        subprocess.run([*git, "add", "."], check=True)
        subprocess.run([*git, "commit", "-q", "-m", "scripts"], check=True)
        self.commit = subprocess.run([*git, "rev-parse", "HEAD"], capture_output=True,
                                     text=True, check=True).stdout.strip()
        self.stubs = self.work / "stubs"
        self.record = self.work / "reprotest.calls"
        # Past the check, reprotest stops it: the builds are not the point here.
        tooling.stub(self.stubs, "reprotest", f'echo "$*" >>"{self.record}"\nexit 3')

    def check(self, listed, present, env=None):
        """check-reproducible over build/packages holding PRESENT, whose
        SHA256SUMS lists LISTED."""
        packages = self.tree / "build/packages"
        packages.mkdir(parents=True)
        for name in present:
            text = f"Commit: {self.commit}\n" if name == "BUILDINFO" else name
            (packages / name).write_text(text)
        (packages / "SHA256SUMS").write_text("".join(
            f"{hashlib.sha256(name.encode()).hexdigest()}  {name}\n" for name in listed))
        return self.run_script([self.tree / "scripts/check-reproducible"],
                               path=[self.stubs, *os.environ["PATH"].split(os.pathsep)], env=env)

    def test_build_packages_against_its_sha256sums(self):
        cases = [
            ("extra", PACKAGES, [*PACKAGES, "stray.txt"],
             [DIFFERS + "holds stray.txt, which its SHA256SUMS does not list"]),
            ("hidden", PACKAGES, [*PACKAGES, ".hidden", "notes"],
             [DIFFERS + "holds .hidden, notes, which its SHA256SUMS does not list"]),
            ("missing", PACKAGES, PACKAGES[1:],
             [DIFFERS + "lacks quendal_1.0_amd64.deb, which its SHA256SUMS lists"]),
            ("both", PACKAGES, [*PACKAGES[1:], "quendal_0.9_amd64.deb"],
             [DIFFERS + "holds quendal_0.9_amd64.deb, which its SHA256SUMS does not list",
              DIFFERS + "lacks quendal_1.0_amd64.deb, which its SHA256SUMS lists"]),
        ]
        for name, listed, present, said in cases:
            with self.subTest(name):
                result = self.check(listed, present)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout.splitlines(), said)
                self.assertFalse(self.record.exists(), "reprotest ran")
                (self.tree / "build").rename(self.work / f"build-{name}")

    def test_signed_packages_are_refused(self):
        result = self.check(PACKAGES, [*PACKAGES, "SHA256SUMS.asc", "quendal-1.0.tar.gz.asc"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr, "check-reproducible: build/packages is signed "
                         "(SHA256SUMS.asc, quendal-1.0.tar.gz.asc): it judges unsigned packages: "
                         "run scripts/package without keys\n")
        self.assertFalse(self.record.exists(), "reprotest ran")

    def test_matching_packages_go_on_to_reprotest(self):
        result = self.check(PACKAGES, PACKAGES)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(len(self.record.read_text().splitlines()), 1)

    def test_the_callers_git_dir_is_not_asked(self):
        # Another repository, whose HEAD no build/packages here names.
        other = self.work / "other"
        subprocess.run(["git", "init", "-q", str(other)], check=True)
        subprocess.run(["git", "-C", str(other), "-c", "user.name=Test", "-c",
                        "user.email=test@example.invalid", "commit", "-q", "--allow-empty",
                        "-m", "other"], check=True)
        result = self.check(PACKAGES, PACKAGES, env={"GIT_DIR": str(other / ".git")})
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(len(self.record.read_text().splitlines()), 1)

    def test_the_unprivileged_build_needs_nothing_of_roots(self):
        """A stub package that makes the same bytes on each build, in a
        temporary folder of its own, and asks git for the commit; reprotest
        takes this tree's build as its control build."""
        package = tooling.stub(self.tree / "scripts", "package", STUB_PACKAGE)
        git = ["git", "-C", str(self.tree), "-c", "user.name=Test", "-c",
               "user.email=test@example.invalid"]
        subprocess.run([*git, "add", "scripts/package"], check=True)
        subprocess.run([*git, "commit", "-q", "-m", "package"], check=True)
        subprocess.run([package], check=True, capture_output=True)
        tooling.stub(self.stubs, "reprotest", 'store=${2#--store-dir=}\n'
                     'mkdir -p "$store/control/source-root"\n'
                     'cp -r build "$store/control/source-root/"')
        tooling.stub(self.stubs, "diffoscope", 'echo "diffoscope $*"')
        if os.geteuid() == 0 and not shutil.which("setpriv"):
            self.skipTest("run as root without setpriv, which check-reproducible drops with")
        # Root's own, in the scratch folder (0700), which nobody cannot enter.
        (self.work / "tmp").mkdir()
        result = self.run_script([self.tree / "scripts/check-reproducible"],
                                 path=[self.stubs, *os.environ["PATH"].split(os.pathsep)],
                                 env={"TMPDIR": str(self.work / "tmp")})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        said = ("the unprivileged build (nobody) gave root's bytes" if os.geteuid() == 0 else
                "not root: no other user was tried; every build ran as ")
        self.assertIn(said, result.stdout)
        self.assertNotIn("DIFFERS", result.stdout)


if __name__ == "__main__":
    tooling.main()
