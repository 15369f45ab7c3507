#!/usr/bin/python3
"""CMakePresets.json against cmake/linux-targets.txt (read through
scripts/lib/linux-targets) and scripts/test: every architecture but the build
machine's has its linux-<arch> configure, build, test, package and workflow
preset, each of that architecture's own; no linux-* preset names an
architecture the table lacks; the build machine's own row has the release
presets; and every workflow that scripts/test runs exists, and it runs
every one but the build machine's own linux-<arch>; and every test preset
shows a failing test's output, with no label time summary after it."""
import json
import pathlib
import re
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

# The kinds of preset that scripts/test (workflow) and scripts/package
# (configure, build, cpack) run for a Linux target.
KINDS = ("configurePresets", "buildPresets", "testPresets", "packagePresets",
         "workflowPresets")


def linux_targets(which):
    listed = subprocess.run([tooling.LIB / "linux-targets", which], capture_output=True,
                            text=True, check=True).stdout
    return [line.split()[0] for line in listed.splitlines()]


class Presets(unittest.TestCase):
    def setUp(self):
        data = json.loads((tooling.ROOT / "CMakePresets.json").read_text())
        self.presets = {kind: {p["name"]: p for p in data.get(kind, [])} for kind in KINDS}
        self.all = linux_targets("all")
        self.foreign = linux_targets("foreign")
        self.assertTrue(self.foreign)
        self.assertLess(len(self.foreign), len(self.all))

    def test_every_foreign_row_has_its_presets(self):
        for arch in self.foreign:
            name = f"linux-{arch}"
            for kind in KINDS:
                with self.subTest(name, kind=kind):
                    self.assertIn(name, self.presets[kind])
                    preset = self.presets[kind][name]
                    if kind == "configurePresets":
                        self.assertFalse(preset.get("hidden", False))
                        self.assertEqual(preset.get("cacheVariables", {}).get(
                            "QUENDAL_DEBIAN_ARCH"), arch)
                    elif kind == "workflowPresets":
                        self.assertEqual([(s["type"], s["name"]) for s in preset["steps"]],
                                         [("configure", name), ("build", name), ("test", name)])
                    else:
                        self.assertEqual(preset.get("configurePreset"), name)

    def test_tests_end_with_a_failure_in_view(self):
        # A failed run shows only its last lines: a failing test's output
        # must be among them, not pushed above by the label time summary.
        tests = self.presets["testPresets"]

        def output(preset):
            parents = preset.get("inherits", [])
            found = {}
            for parent in [parents] if isinstance(parents, str) else parents:
                found.update(output(tests[parent]))
            return {**found, **preset.get("output", {})}
        for name, preset in tests.items():
            if not preset.get("hidden", False):
                with self.subTest(name):
                    shown = output(preset)
                    self.assertEqual((True, False), (shown.get("outputOnFailure"),
                                                     shown.get("labelSummary", True)))

    def test_the_build_machine_has_the_release_presets(self):
        for kind in KINDS:
            with self.subTest(kind):
                self.assertIn("release", self.presets[kind])

    def test_no_linux_preset_names_an_architecture_the_table_lacks(self):
        for kind, presets in self.presets.items():
            for name, preset in presets.items():
                if not name.startswith("linux-") or preset.get("hidden", False):
                    continue
                with self.subTest(name, kind=kind):
                    self.assertIn(name.removeprefix("linux-"), self.all)

    def test_every_workflow_that_scripts_test_runs_exists(self):
        text = (tooling.SCRIPTS / "test").read_text()
        lists = re.findall(r"^workflow_steps \S+ \S+ (.*)$", text, re.MULTILINE)
        self.assertGreater(len(lists), 1, "scripts/test's lists of workflows have changed")
        words = [w for workflows in lists for w in workflows.split()]
        linux = '"${linux_workflows[@]}"'
        self.assertEqual(words.count(linux), 1)
        self.assertIn('linux_workflows=("${linux_targets[@]/#/linux-}")', text)
        workflows = [w for w in words if w != linux] + [f"linux-{a}" for a in self.foreign]
        self.assertEqual(len(workflows), len(set(workflows)), "a workflow runs twice")
        for workflow in workflows:
            with self.subTest(workflow):
                self.assertRegex(workflow, r"^[a-z0-9-]+$")
                self.assertIn(workflow, self.presets["workflowPresets"])
        # And none is left out: the build machine's own linux-<arch> is release.
        host = set(self.all) - set(self.foreign)
        self.assertEqual(set(self.presets["workflowPresets"]) - set(workflows),
                         {f"linux-{a}" for a in host})

if __name__ == "__main__":
    tooling.main()
