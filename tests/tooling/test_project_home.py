#!/usr/bin/python3
"""The project's address (QUENDAL_HOME) where make-msi and sbom put it: the
installer's About link (the About variable that wixl's .wxs reads) and the
release's website reference, each exactly the address given, and none at
all, never a made-up one, where it is empty or not given. sbom takes the
option anywhere after the folder, as verify-release passes it on."""
import json
import pathlib
import sys
import tarfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402
from test_msi_oldest_windows import program  # noqa: E402

HOME = "https://example.org/quendal"
# (make-msi's or sbom's option, the address that it gives)
OPTIONS = [([f"--home={HOME}"], HOME), (["--home="], ""), ([], "")]
BUILDINFO = f"""Version: 2.1
Commit: 0123456789abcdef0123456789abcdef01234567
Source-Date-Epoch: {tooling.EPOCH}
Installed-Build-Depends:
 cmake (= 3.25.1-1)
"""


class Installer(tooling.Work):
    """make-msi with wixl, msibuild and faketime stubbed: what wixl is given."""

    def setUp(self):
        super().setUp()
        self.stubs = self.work / "stubs"
        tooling.stub(self.stubs, "faketime", 'shift 2\nexec "$@"')
        tooling.stub(self.stubs, "msibuild", "exit 0")
        # Each argument on a line, and the package that it is asked for.
        tooling.stub(self.stubs, "wixl", '''
printf '%s\\n' "$@" >>"$WIXL_LOG"
while [ $# -gt 0 ]; do
  [ "$1" = -o ] && echo draft >"$2"
  shift
done''')
        self.files = []
        for name, data in [("quendal.exe", program("PE32", (5, 1))), ("README.md", b"read\n"),
                           ("LICENSE", b"MIT\n"), ("NOTICES", b"notices\n"),
                           ("quendal.txt", b"manual\r\n"), ("scripting.md", b"guide\n")]:
            (self.work / name).write_bytes(data)
            self.files.append(self.work / name)

    def defines(self, *options):
        log = self.work / "wixl.log"
        log.unlink(missing_ok=True)
        result = self.run_script(
            [tooling.LIB / "tools", "make-msi", *options, self.work / "quendal.msi", "2.1",
             "The Quendal developers", *self.files],
            path=[self.stubs, "/usr/bin", "/bin"],
            env={"WIXL_LOG": str(log), "SOURCE_DATE_EPOCH": str(tooling.EPOCH)})
        self.assertEqual(0, result.returncode, result.stderr)
        arguments = log.read_text().splitlines()
        return [value for flag, value in zip(arguments, arguments[1:]) if flag == "-D"]

    def test_the_link_is_the_home_or_empty(self):
        for scope in [[], ["--per-user"]]:
            for options, about in OPTIONS:
                with self.subTest(scope=scope, options=options):
                    defines = self.defines(*scope, *options)
                    self.assertEqual([f"About={about}"],
                                     [d for d in defines if d.startswith("About=")])
                    self.assertEqual([], [d for d in defines if ".invalid" in d])

    def test_an_unknown_option_is_refused(self):
        result = self.run_script([tooling.LIB / "tools", "make-msi", "--homepage=x",
                                  self.work / "quendal.msi", "2.1", "v", *self.files])
        self.assertEqual((1, ""), (result.returncode, result.stdout))
        self.assertIn("usage: make-msi [--per-user] [--home=URL]", result.stderr)


class BillOfMaterials(tooling.Work):
    """sbom on a release of BUILDINFO and one static tarball."""

    def setUp(self):
        super().setUp()
        self.out = self.work / "packages"
        self.out.mkdir()
        (self.out / "BUILDINFO").write_text(BUILDINFO)
        program_file = self.work / "quendal"
        program_file.write_bytes(b"\x7fELF the program\n")
        self.tarball = "quendal-2.1-linux-x86_64.tar.gz"
        with tarfile.open(self.out / self.tarball, "w:gz") as tar:
            tar.add(program_file, "quendal-2.1-linux-x86_64/quendal")
        components = self.work / "components.json"
        components.write_text(json.dumps({"program": "quendal", "components": []}))
        self.package = f"{self.tarball}={components}"

    def made(self, *arguments):
        result = self.run_script([tooling.LIB / "tools", "sbom", self.out, *arguments])
        self.assertEqual(0, result.returncode, result.stderr)
        return (self.out / "quendal-2.1.cdx.json").read_bytes()

    def test_the_website_is_the_home_or_none(self):
        for options, home in OPTIONS:
            with self.subTest(options):
                release = json.loads(self.made(*options, self.package))["metadata"]["component"]
                self.assertEqual([{"type": "website", "url": home}] if home else None,
                                 release.get("externalReferences"))

    def test_the_option_stands_anywhere_after_the_folder(self):
        option = f"--home={HOME}"
        self.assertEqual(self.made(option, self.package), self.made(self.package, option))
        self.assertEqual(self.made(self.package), self.made("--home=", self.package))


if __name__ == "__main__":
    tooling.main()
