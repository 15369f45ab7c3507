#!/usr/bin/python3
"""scripts/package's refusals before anything is built, run from a scratch
tree with stub cmake, cpack, dpkg, git and osslsigncode that record each call:
a bad argument, a key variable beside --signatures-from, a tree without a
vendor or a certificate for another publisher, a --signatures-from
folder that the build would replace, one without an installer or without
exactly one .zip of each Windows program, a .zip without quendal.exe. Each
stops with its message and status, nothing is built, and a refusal after the
arguments leaves no build/packages (the argument checks leave it alone)."""
import os
import pathlib
import shutil
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from quendal_tools.verify import KEYS as KEY_VARIABLES  # noqa: E402

USAGE = "usage: package [--signatures-from DIR]: the packages come from the presets alone\n"
# Every stub records its call; only dpkg's question and a lifted signature
# are answered, everything that would build fails.
RECORD = 'echo "$(basename "$0") $*" >>"$RECORD"'
STUBS = {
    "cmake": "exit 1",
    "cpack": "exit 1",
    "git": "exit 1",
    "dpkg": '[ "$*" = --print-architecture ] && echo amd64 && exit 0\nexit 1',
    "osslsigncode": '[ "$1" = extract-signature ] && [ -z "${LIFT_FAILS:-}" ] || exit 1\n'
                    'echo signature >"${@: -1}"',
    # A certificate that opens, has not expired and names CERTIFICATE_FOR.
    "openssl": 'case " $* " in\n'
               '  " pkcs12 "*) echo certificate ;;\n'
               '  *" -enddate "*) echo notAfter=never ;;\n'
               '  *" -subject "*) printf "subject=\\n    commonName = %s\\n" "$CERTIFICATE_FOR" ;;\n'
               'esac',
}
VENDOR = "Quendal Test"


class PackageRefusals(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts(*tooling.PACKAGE_SCRIPTS)
        (self.tree / "cmake").mkdir()
        # package takes the version from project(), as each build's cache repeats it.
        (self.tree / "CMakeLists.txt").write_text("project(quendal VERSION 1.0 LANGUAGES CXX)\n")
        shutil.copy2(tooling.ROOT / "cmake/linux-targets.txt", self.tree / "cmake")
        self.identity = self.tree / "cmake/QuendalIdentity.cmake"
        self.identity.write_text(f'set(QUENDAL_VENDOR "{VENDOR}" CACHE INTERNAL "")\n')
        self.assertFalse((self.tree / "scripts/package").resolve().is_relative_to(tooling.ROOT))
        self.bin = self.work / "bin"
        for name, body in STUBS.items():
            tooling.stub(self.bin, name, f"{RECORD}\n{body}")
        self.record = self.work / "calls"
        self.tmp = self.work / "tmp"
        self.packages = self.tree / "build/packages"

    def package(self, *args, **env):
        """scripts/package ARGS over a build/packages that an earlier run
        left; the calls of the stubs."""
        shutil.rmtree(self.packages, ignore_errors=True)
        self.packages.mkdir(parents=True)
        (self.packages / "SHA256SUMS").write_text("from before\n")
        self.record.write_text("")
        shutil.rmtree(self.tmp, ignore_errors=True)
        self.tmp.mkdir()
        environment = {k: "" for k in KEY_VARIABLES}
        environment.update(RECORD=str(self.record), TMPDIR=str(self.tmp),
                           SOURCE_DATE_EPOCH="1700000000")
        environment.update(env)
        result = self.run_script([self.tree / "scripts/package", *args], env=environment,
                                 path=[self.bin, *os.environ["PATH"].split(os.pathsep)],
                                 cwd=self.work)
        return result, self.record.read_text().splitlines()

    def release(self, name, msis=("quendal-1.0-windows-x86.msi",),
                zips=("quendal-1.0-windows-x86.zip", "quendal-1.0-windows-x64.zip"),
                program="quendal.exe"):
        """A folder of published files: installers and .zips whose one
        folder holds PROGRAM."""
        folder = self.work / name
        folder.mkdir(parents=True)
        for msi in msis:
            (folder / msi).write_bytes(b"installer")
        for zipped in zips:
            with zipfile.ZipFile(folder / zipped, "w") as archive:
                archive.writestr(f"{zipped.removesuffix('.zip')}/README.md", "read me\n")
                archive.writestr(f"{zipped.removesuffix('.zip')}/{program}", b"MZ program")
        return folder

    def assert_refused(self, result, calls, status, said, packages_left):
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertTrue(result.stderr.endswith(said), result.stderr)
        built = [c for c in calls if c.split()[0] in ("cmake", "cpack", "git")]
        self.assertEqual(built, [])
        self.assertTrue(all(c.startswith(("dpkg --print-architecture", "openssl ",
                                          "osslsigncode extract-signature")) for c in calls),
                        calls)
        if packages_left:
            self.assertEqual((self.packages / "SHA256SUMS").read_text(), "from before\n")
        else:
            self.assertFalse(self.packages.exists(), "a refusal left build/packages")
        self.assertEqual(list(self.tmp.iterdir()), [], "its scratch folder stayed")

    def test_a_bad_argument_gets_the_usage(self):
        folder = self.release("published")
        for args in [["--signatures-from"], ["--sign", folder], [folder],
                     ["--signatures-from", folder, "again"], ["--help"]]:
            with self.subTest(args=args):
                result, calls = self.package(*args)
                self.assertEqual(result.stderr, USAGE)
                self.assert_refused(result, calls, 2, USAGE, packages_left=True)

    def test_a_key_variable_beside_signatures_from_stops_it(self):
        folder = self.release("published")
        for variable in KEY_VARIABLES:
            with self.subTest(variable):
                result, calls = self.package("--signatures-from", folder, **{variable: "given"})
                said = f"package: --signatures-from signs nothing: unset {variable}\n"
                self.assertEqual(result.stderr, said)
                self.assert_refused(result, calls, 1, said, packages_left=False)

    def test_a_release_kept_in_build_packages_is_kept(self):
        packages = self.packages.resolve()
        (self.work / "link").symlink_to(self.tree / "build")
        for given, real in [(self.packages, packages), (self.packages / "release",
                                                        packages / "release"),
                            (self.work / "link/packages/release", packages / "release"),
                            (pathlib.Path(os.path.relpath(self.packages, self.work)), packages)]:
            with self.subTest(given=given):
                result, calls = self.package("--signatures-from", given)
                said = (f"package: --signatures-from {real} is in build/packages, which the build "
                        "replaces: copy the release elsewhere first\n")
                self.assertEqual(result.stderr, said)
                self.assert_refused(result, calls, 2, said, packages_left=True)

    def test_a_folder_without_the_published_files_stops_it(self):
        x86, x64 = "quendal-1.0-windows-x86.zip", "quendal-1.0-windows-x64.zip"
        cases = [
            ("empty", {"msis": (), "zips": ()}, "holds no .msi"),
            ("zips-only", {"msis": ()}, "holds no .msi"),
            ("no-x86", {"zips": (x64,)}, "holds 0 quendal-*-windows-x86.zip, not one"),
            ("two-x86", {"zips": (x86, "quendal-0.9-windows-x86.zip", x64)},
             "holds 2 quendal-*-windows-x86.zip, not one"),
            ("no-x64", {"zips": (x86,)}, "holds 0 quendal-*-windows-x64.zip, not one"),
            ("two-x64", {"zips": (x86, x64, "quendal-0.9-windows-x64.zip")},
             "holds 2 quendal-*-windows-x64.zip, not one"),
            # Beside build/packages, not in it.
            ("tree/build/packages-old", {"msis": ()}, "holds no .msi"),
        ]
        for name, files, why in cases:
            with self.subTest(name):
                folder = self.release(name, **files)
                result, calls = self.package("--signatures-from", folder)
                said = f"package: --signatures-from: {folder} {why}\n"
                self.assertEqual(result.stderr, said)
                self.assert_refused(result, calls, 1, said, packages_left=False)

    def test_a_zip_without_quendal_exe_stops_it(self):
        folder = self.release("published", program="other.exe")
        result, calls = self.package("--signatures-from", folder)
        self.assert_refused(result, calls, 1, "package: --signatures-from: no quendal.exe in "
                            f"{folder}/quendal-1.0-windows-x86.zip\n", packages_left=False)

    def test_a_published_file_without_a_signature_stops_it(self):
        folder = self.release("published")
        result, calls = self.package("--signatures-from", folder, LIFT_FAILS="yes")
        said = (f"package: --signatures-from: {folder}/quendal-1.0-windows-x86.zip's quendal.exe "
                "carries no Authenticode signature\n")
        self.assertEqual(result.stderr, said)
        self.assert_refused(result, calls, 1, said, packages_left=False)

    def test_a_certificate_for_another_publisher_stops_it(self):
        # The certificate is held to the vendor that cmake/QuendalIdentity.cmake sets.
        keys = {"QUENDAL_AUTHENTICODE_PKCS12": self.identity,
                "QUENDAL_AUTHENTICODE_PASSWORD_FILE": self.identity}
        result, calls = self.package(CERTIFICATE_FOR="Someone else", **keys)
        said = (f'package: QUENDAL_AUTHENTICODE_PKCS12: the certificate in {self.identity} names '
                f'"Someone else", not the vendor "{VENDOR}" (cmake/QuendalIdentity.cmake) that '
                "Windows must show as the publisher\n")
        self.assertEqual(result.stderr, said)
        self.assert_refused(result, calls, 1, said, packages_left=False)
        # The vendor's own gets to the build.
        result, calls = self.package(CERTIFICATE_FOR=VENDOR, **keys)
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue(calls[-1].startswith("cmake --preset "), calls)

    def test_a_tree_without_a_vendor_stops_it(self):
        self.identity.write_text('set(QUENDAL_PRODUCT_NAME "Quendal")\n')
        result, calls = self.package()
        said = "package: cmake/QuendalIdentity.cmake sets no QUENDAL_VENDOR\n"
        self.assertEqual(result.stderr, said)
        self.assert_refused(result, calls, 1, said, packages_left=False)

    def test_a_good_folder_gets_to_the_build(self):
        # The refusals above come before the build, not instead of it.
        folder = self.release("published", msis=("quendal-1.0-windows-x86.msi",
                                                 "quendal-1.0-windows-x86-user.msi"))
        result, calls = self.package("--signatures-from", folder)
        self.assertNotEqual(result.returncode, 0)
        lifted = [c for c in calls if c.startswith("osslsigncode extract-signature")]
        self.assertEqual(len(lifted), 4, calls)
        self.assertTrue(calls[-1].startswith("cmake --preset "), calls)
        self.assertFalse(self.packages.exists(), "a failed build left build/packages")
        self.assertEqual(list(self.tmp.iterdir()), [])


if __name__ == "__main__":
    tooling.main()
