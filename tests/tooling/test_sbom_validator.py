#!/usr/bin/python3
"""scripts/lib/sbom-validator with stub node and npm (nothing fetched): it
validates only with an install made from this very lock, skipping (77) with
none, after a failed npm ci, or once the lock or package.json has changed,
even by one version of the same length; --install makes a fresh one then,
with no file of the old left, and only then; validating runs the source's
validate.mjs as it is now, and passes back node's status."""
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

SOURCE = tooling.ROOT / "tests/packaging/sbom-validator"
# npm ci: logged, with a file in node_modules for each install; fails where
# the test says so.
NPM = '''echo "npm $* in $PWD" >>"$STUBS/ran"
[ ! -e "$STUBS/npm-fails" ] || { echo "npm error code E404" >&2; exit 1; }
installs=$(($(cat "$STUBS/installs" 2>/dev/null || echo 0) + 1))
echo "$installs" >"$STUBS/installs"
mkdir -p node_modules && touch "node_modules/from-install-$installs"'''
# node: shows the script that it runs, and exits as the test says.
NODE = '''echo "node $*" >>"$STUBS/ran"
head -n 1 "$1"
exit "$(cat "$STUBS/node-status" 2>/dev/null || echo 0)"'''


class SbomValidator(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.work / "tree"
        (self.tree / "scripts/lib").mkdir(parents=True)
        shutil.copy2(tooling.LIB / "sbom-validator", self.tree / "scripts/lib")
        shutil.copytree(SOURCE, self.tree / "tests/packaging/sbom-validator")
        self.source = self.tree / "tests/packaging/sbom-validator"
        self.installed = self.tree / "build/sbom-validator"
        self.stubs = self.work / "stubs"
        tooling.stub(self.stubs, "npm", NPM)
        tooling.stub(self.stubs, "node", NODE)
        tools = tooling.link_tools(self.work / "bin", "bash", "cat", "cmp", "cp", "dirname",
                                   "flock", "head", "mkdir", "mv", "realpath", "rm", "touch")
        self.path = [tools, self.stubs]
        self.document = self.work / "checked.cdx.json"
        self.document.write_text("{}\n")

    def validator(self, *args, path=None):
        return self.run_script([self.tree / "scripts/lib/sbom-validator", *args],
                               path=path or self.path, env={"STUBS": str(self.stubs)})

    def ran(self):
        """What the stubs ran since the last call, a line each."""
        log = self.stubs / "ran"
        lines = log.read_text().splitlines() if log.exists() else []
        log.unlink(missing_ok=True)
        return lines

    def install(self):
        result = self.validator("--install")
        self.assertEqual(0, result.returncode, result.stderr)
        return self.ran()

    def assert_not_installed(self):
        result = self.validator(self.document)
        self.assertEqual((77, []), (result.returncode, self.ran()), result.stderr)
        self.assertIn("not installed at the lock's versions", result.stdout)

    def test_it_validates_with_this_lock_s_install_alone(self):
        self.assert_not_installed()
        npm_ci = [f"npm ci --ignore-scripts --no-audit --no-fund --loglevel=error in "
                  f"{self.installed}"]
        self.assertEqual(npm_ci, self.install())
        result = self.validator(self.document)
        self.assertEqual((0, [f"node {self.installed}/validate.mjs {self.document}"]),
                         (result.returncode, self.ran()), result.stderr)
        self.assertEqual([], self.install(), "installed again for the same lock")
        # A change of the same length: 10.5.1 to 10.5.2, or package.json's alone.
        for name in ("package-lock.json", "package.json"):
            with self.subTest(name):
                changed = self.source / name
                text = changed.read_text()
                self.assertIn('"10.5.1"', text)
                changed.write_text(text.replace('"10.5.1"', '"10.5.2"'))
                self.assert_not_installed()
                before = sorted(p.name for p in (self.installed / "node_modules").iterdir())
                self.assertEqual(npm_ci, self.install())
                after = sorted(p.name for p in (self.installed / "node_modules").iterdir())
                self.assertEqual(1, len(after))
                self.assertNotEqual(before, after, "a file of the old install is left")
                self.assertEqual(0, self.validator(self.document).returncode)
                self.ran()

    def test_a_failed_install_is_not_an_install(self):
        (self.stubs / "npm-fails").touch()
        result = self.validator("--install")
        self.assertNotEqual(0, result.returncode)
        self.assertIn("npm error code E404", result.stderr)
        self.ran()
        self.assert_not_installed()
        (self.stubs / "npm-fails").unlink()
        self.assertEqual(1, len(self.install()))

    def test_validating_runs_today_s_script_and_passes_node_s_status_back(self):
        self.install()
        for status in ("1", "0", "3"):
            with self.subTest(status):
                (self.stubs / "node-status").write_text(status)
                script = self.source / "validate.mjs"
                script.write_text(f"// version {status}\n" + script.read_text())
                result = self.validator(self.document)
                self.assertEqual((int(status), f"// version {status}\n"),
                                 (result.returncode, result.stdout), result.stderr)

    def test_without_node_or_npm(self):
        result = self.validator(self.document, path=[self.work / "bin"])
        self.assertEqual(77, result.returncode)
        self.assertIn("no node here", result.stdout)
        result = self.validator("--install", path=[self.work / "bin"])
        self.assertEqual(1, result.returncode)
        self.assertIn("no node here", result.stderr)
        self.assertFalse(self.installed.exists())


if __name__ == "__main__":
    tooling.main()
