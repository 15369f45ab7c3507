#!/usr/bin/python3
"""scripts/lib/wine-prefix with stub Wine programs (no Wine runs): a wrong verb
or argument count is a usage error, exit 2, before anything is made; a
failing wineboot or reg stops up with the program's own output."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# The real wine_env, with the server and the loader that boots the prefix
# swapped for stubs.
WINE_ENV = f'''
source {tooling.LIB / "wine-env"}
eval "real_$(declare -f wine_env)"
wine_env() {{
  real_wine_env "$@"
  WINESERVER=$STUBS/wineserver
  wine_boot=$STUBS/wine64
}}
'''


class WinePrefix(tooling.Work):
    def setUp(self):
        super().setUp()
        self.tree = self.copy_scripts("lib/wine-prefix")
        (self.tree / "scripts" / "lib" / "wine-env").write_text(WINE_ENV)
        self.stubs = self.work / "stubs"
        tooling.stub(self.stubs, "wineserver", "exit 0")
        self.prefix = self.work / "prefix"

    def wine_prefix(self, *args, wine64="exit 0"):
        tooling.stub(self.stubs, "wine64", f'echo "$*" >>"$STUBS/ran"\n{wine64}')
        return self.run_script([self.tree / "scripts" / "lib" / "wine-prefix", *args],
                               env={"STUBS": str(self.stubs)})

    def test_a_wrong_verb_or_count_is_a_usage_error(self):
        for args in [(), ("up",), ("up", "win64"), ("upp", "win64", "p"), ("Up", "win64", "p"),
                     ("up", "win64", "p", "extra")]:
            with self.subTest(args):
                result = self.wine_prefix(*[str(self.prefix) if a == "p" else a for a in args])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("usage: wine-prefix up|down", result.stderr)
                self.assertFalse(self.prefix.exists())
                self.assertFalse((self.stubs / "ran").exists())

    def test_up_boots_and_sets_no_debugger(self):
        result = self.wine_prefix("up", "win64", str(self.prefix))
        self.assertEqual(result.returncode, 0, result.stderr)
        ran = (self.stubs / "ran").read_text().splitlines()
        self.assertEqual(ran[0], "wineboot")
        self.assertEqual([line.split()[-1] for line in ran[1:]], ["/reg:64", "/reg:32"])
        self.assertEqual(result.stdout + result.stderr, "")

    def test_a_failing_wine_command_shows_its_output(self):
        for failing in ["wineboot", "reg"]:
            with self.subTest(failing):
                (self.stubs / "ran").unlink(missing_ok=True)
                result = self.wine_prefix(
                    "up", "win64", str(self.prefix),
                    wine64=f'echo "loader said $1"\n[ "$1" != {failing} ] || '
                           '{ echo "err: cannot boot" >&2; exit 3; }')
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"wine-prefix: {self.stubs}/wine64 {failing}", result.stderr)
                self.assertIn(f"loader said {failing}\nerr: cannot boot\n", result.stderr)


if __name__ == "__main__":
    tooling.main()
