#!/usr/bin/python3
"""scripts/package run to its end in a scratch tree with one Linux target,
stub builds (cmake, cpack, dpkg, dpkg-deb, git) and stub packaging scripts
beside it, and stub osslsigncode and gpg that record each call: what lands
in build/packages, which signatures, and the last line that says so. A
release re-made with --signatures-from carries no OpenPGP signature; a file
in build/packages that the build did not make is never published."""
import os
import pathlib
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools.verify import KEYS as KEY_VARIABLES  # noqa: E402

FINGERPRINT = "0123456789ABCDEF0123456789ABCDEF01234567"
RECORD = 'echo "$(basename "$0") $*" >>"$RECORD"'
# The tools on PATH: each build step leaves the file that the next one reads.
TOOLS = {
    "cmake": """
case $1 in
  --preset) mkdir -p "build/$2"
    printf '%s\\n' CMAKE_PROJECT_VERSION:STATIC=1.0 "QUENDAL_VENDOR:INTERNAL=${CACHED_VENDOR:-Quendal Test}" \\
      >"build/$2/CMakeCache.txt" ;;
  --build) for file in quendal quendal.exe NOTICES components.json; do
      echo "$3 $file" >"build/$3/$file"; done ;;
  *) exit 1 ;;
esac""",
    "cpack": 'arch=${2#linux-}; [ "$2" = release ] && arch=amd64\n'
             'echo deb >"build/$2/quendal_1.0_$arch.deb"',
    "dpkg": '[ "$*" = --print-architecture ] && echo amd64',
    "dpkg-deb": '[ "$1 $3" = "-f Architecture" ] || exit 1\nname=${2##*_}; echo "${name%.deb}"',
    "git": 'case " $* " in *" rev-parse --show-toplevel "*) pwd -P ;; *) exit 1 ;; esac',
    "osslsigncode": """
case $1 in
  extract-signature) echo signature >"${@: -1}" ;;
  attach-signature) cp "$5" "$7" ;;
  verify) echo "Current message digest    : 00AA"; echo "Calculated message digest : 00AA" ;;
  *) exit 1 ;;
esac""",
    # A trial signature goes to /dev/null; a real one to FILE.asc.
    "gpg": 'while [ $# -gt 1 ] && [ "$1" != --output ]; do shift; done\n'
           '[ "$1" = --output ] && echo "openpgp signature" >"$2"',
}
# The packaging commands of tools, and the helpers beside package: each writes
# its file and nothing else,
# unless STRAY names a file that the bill of materials leaves beside its own.
TOOLS_COMMANDS = {
    "make-tarball": 'echo "tarball $2" >"$1"',
    "make-zip": 'echo "zip $2 $(cat "$3")" >"$1"',
    "make-msi": 'while [ "${1#--}" != "$1" ]; do shift; done  # --per-user, --home=\n'
                'echo "msi $*" >"$1"',
    "sbom": 'echo sbom >"$1/quendal-1.0.cdx.json"\n[ -z "${STRAY:-}" ] || echo left >"$1/$STRAY"',
}
SCRIPTS = {
    "buildinfo": 'echo "Version: $1"; echo "Signing-Tools: ${*:2}"',
    "source-tarball": 'echo source >"$1/quendal-1.0.tar.gz"; echo "$1/quendal-1.0.tar.gz"',
}
PACKAGES = {"quendal_1.0_amd64.deb", "quendal-1.0-linux-x86_64.tar.gz",
            "quendal-1.0-windows-x64.zip", "quendal-1.0-windows-x86.zip",
            "quendal-1.0-windows-x86.msi", "quendal-1.0-windows-x86-user.msi",
            "quendal-1.0.tar.gz", "BUILDINFO", "quendal-1.0.cdx.json"}


class PackageRun(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts(*tooling.PACKAGE_SCRIPTS)
        tooling.stub_tools(self.tree, TOOLS_COMMANDS)
        for name, body in SCRIPTS.items():
            tooling.stub(self.tree / "scripts/lib", name, body)
        (self.tree / "cmake").mkdir()
        # package takes the version from project(), as each build's cache repeats it.
        (self.tree / "CMakeLists.txt").write_text("project(quendal VERSION 1.0 LANGUAGES CXX)\n")
        (self.tree / "cmake/QuendalIdentity.cmake").write_text(
            'set(QUENDAL_VENDOR "Quendal Test" CACHE INTERNAL "")\n')
        (self.tree / "cmake/linux-targets.txt").write_text(
            "amd64   x86_64-linux-gnu       x86_64  x86_64\n")
        self.bin = self.work / "bin"
        for name, body in TOOLS.items():
            tooling.stub(self.bin, name, f"{RECORD}\n{body}")
        self.record = self.work / "calls"
        self.packages = self.tree / "build/packages"

    def published(self):
        """A folder of published files, each with its signature to lift."""
        folder = self.work / "published"
        folder.mkdir()
        for msi in ("quendal-1.0-windows-x86.msi", "quendal-1.0-windows-x86-user.msi"):
            (folder / msi).write_bytes(b"signed installer")
        for windows in ("windows-x86", "windows-x64"):
            with zipfile.ZipFile(folder / f"quendal-1.0-{windows}.zip", "w") as archive:
                archive.writestr(f"quendal-1.0-{windows}/quendal.exe", b"MZ signed")
        return folder

    def package(self, *args, before=(), **env):
        """scripts/package ARGS over a build/packages that holds BEFORE; the
        calls of the stubs."""
        self.packages.mkdir(parents=True, exist_ok=True)
        for name in before:
            (self.packages / name).write_text("not made by this build\n")
        self.record.write_text("")
        environment = {k: "" for k in KEY_VARIABLES}
        environment.update(RECORD=str(self.record), SOURCE_DATE_EPOCH="1700000000")
        environment.update(env)
        result = self.run_script([self.tree / "scripts/package", *args], env=environment,
                                 path=[self.bin, *os.environ["PATH"].split(os.pathsep)],
                                 cwd=self.work)
        return result, self.record.read_text().splitlines()

    def assert_published(self, result, signatures):
        """build/packages holds the packages, SIGNATURES and SHA256SUMS over
        all but the signatures; it is what the output lists."""
        self.assertEqual(result.returncode, 0, result.stderr)
        files = {p.name for p in self.packages.iterdir()}
        self.assertEqual(files, PACKAGES | set(signatures) | {"SHA256SUMS"})
        sums = (self.packages / "SHA256SUMS").read_text()
        self.assertEqual(sorted(line.split("  ")[1] for line in sums.splitlines()),
                         sorted(PACKAGES))
        self.assertTrue(result.stdout.startswith(sums), result.stdout)
        return result.stdout.splitlines()[-1]

    def test_what_is_signed_and_the_last_line_that_says_so(self):
        folder = self.published()
        cases = [
            ("lifted", ["--signatures-from", folder], {}, set(),
             f"Authenticode signatures from {folder}; SHA256SUMS unsigned (its signature covers "
             "the published BUILDINFO)"),
            ("openpgp", [], {"QUENDAL_OPENPGP_KEY": FINGERPRINT},
             {"SHA256SUMS.asc", "quendal-1.0.tar.gz.asc"},
             "unsigned: quendal.exe and the installers, no Authenticode key given "
             "(QUENDAL_AUTHENTICODE_PKCS12); SHA256SUMS.asc, quendal-1.0.tar.gz.asc signed"),
            ("none", [], {}, set(), "unsigned: no Authenticode or OpenPGP key given"),
        ]
        for name, args, env, signatures, last in cases:
            with self.subTest(name):
                result, calls = self.package(*args, **env)
                self.assertEqual(self.assert_published(result, signatures), last)
                signed = [c for c in calls if c.startswith("gpg ") and "--detach-sign" in c]
                self.assertEqual(bool(signed), bool(signatures), calls)

    def test_lifted_signatures_reach_the_windows_files(self):
        result, calls = self.package("--signatures-from", self.published())
        self.assert_published(result, set())
        attached = sorted(c.split()[-1].rsplit("/", 1)[-1] for c in calls
                          if c.startswith("osslsigncode attach-signature"))
        self.assertEqual(attached, ["quendal-1.0-windows-x86-user.msi",
                                    "quendal-1.0-windows-x86.msi", "quendal.exe", "quendal.exe"])
        self.assertIn("Signing-Tools: osslsigncode\n",
                      (self.packages / "BUILDINFO").read_text())

    def test_a_cache_with_another_vendor_stops_it(self):
        # The installers would name another publisher than the certificate was checked for.
        result, calls = self.package(CACHED_VENDOR="Someone else")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.splitlines()[-1],
                         'package: build/windows-x86 has the vendor "Someone else", not '
                         'cmake/QuendalIdentity.cmake\'s "Quendal Test"')
        self.assertFalse([c for c in calls if "make-msi" in c], calls)
        self.assertFalse(self.packages.exists())

    def test_a_file_from_before_the_build_is_not_published(self):
        result, _ = self.package(before=["stray.txt", ".hidden", "quendal-0.9.tar.gz"])
        self.assert_published(result, set())

    def test_a_file_that_the_build_did_not_make_stops_it(self):
        for stray in ["notes.txt", ".partial", "quendal-1.0.cdx.json.tmp"]:
            with self.subTest(stray):
                result, _ = self.package(STRAY=stray)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.endswith(
                    f"package: build/packages holds what this build did not make: {stray}\n"),
                    result.stderr)
                self.assertFalse(self.packages.exists(), "a refusal left build/packages")


if __name__ == "__main__":
    tooling.main()
