#!/usr/bin/python3
"""The variables through which an environment offers signing keys are
listed once, in scripts/lib/signing: the scripts and checks that must never
sign or pass a key on take that list, so a variable added there reaches
each of them."""
import importlib.machinery
import importlib.util
import pathlib
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import tooling  # noqa: E402

sys.path.insert(0, str(tooling.LIB))
from quendal_tools import verify  # noqa: E402


def listed_in_signing():
    return tuple(subprocess.run(
        ["bash", "-c", 'source "$1" && printf "%s\\n" "${signing_variables[@]}"', "bash",
         tooling.LIB / "signing"], capture_output=True, text=True, check=True).stdout.split())


def load(path, name):
    loader = importlib.machinery.SourceFileLoader(name, str(path))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


class KeyVariables(unittest.TestCase):
    def test_every_reader_takes_the_one_list(self):
        variables = listed_in_signing()
        self.assertIn("QUENDAL_AUTHENTICODE_PASSWORD_FILE", variables)
        readers = {
            "verify-release": verify.KEYS,
            "test_signed_release.py": load(tooling.ROOT / "tests/packaging/test_signed_release.py",
                                           "test_signed_release").KEY_VARIABLES,
        }
        for name, keys in readers.items():
            with self.subTest(name):
                self.assertEqual(variables, keys)


if __name__ == "__main__":
    tooling.main()
