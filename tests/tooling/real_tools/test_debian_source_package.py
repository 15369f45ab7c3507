#!/usr/bin/python3
"""scripts/lib/debian-source-package of HEAD's source tarball, with the real
gpg, dpkg-source and lintian and a throwaway key: a signed release's .dsc
lists the orig tarball's signature, that signature is the release's, and
debian/upstream/signing-key.asc is the key's public part; an unsigned one
lists none; a key that did not make the signature stops it. With the
project's address and maintainer set in a scratch tree, lintian needs none
of the overrides of their absence."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import tooling  # noqa: E402
from quendal_tools import debian_verdicts  # noqa: E402

PACKAGE = tooling.LIB / "debian-source-package"
HOME_TAGS = ["debian-watch-file-is-missing", "no-homepage-field",
             "upstream-metadata-file-is-missing"]


class DebianSourcePackage(tooling.Work):
    def setUp(self):
        super().setUp()
        for tool in ("dpkg-source", "gpg"):
            if shutil.which(tool) is None:
                self.skipTest(f"no {tool} on PATH")
        self.gnupghome = self.work / "gnupg"
        self.fingerprint = tooling.gpg_key(self, self.gnupghome)
        self.env = dict(os.environ, GNUPGHOME=str(self.gnupghome))
        result = self.run_script([tooling.LIB / "source-tarball", self.work], cwd=tooling.ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.tarball = pathlib.Path(result.stdout.strip())

    def gpg(self, *arguments, env=None):
        return subprocess.run(["gpg", "--batch", *arguments], env=env or self.env,
                              capture_output=True, check=True).stdout

    def sign(self, tarball):
        self.gpg("--armor", "--detach-sign", "--output", f"{tarball}.asc", tarball)
        key = self.work / "signing-key.asc"
        key.write_bytes(self.gpg("--armor", "--export", self.fingerprint))
        return key

    def package(self, name, tarball, *key):
        return self.run_script([PACKAGE, self.work / name, tarball, *key], env=self.env)

    def listed(self, dsc):
        files = re.search(r"^Files:\n((?: .*\n)+)", dsc.read_text(), re.M).group(1)
        return sorted(line.split()[2] for line in files.splitlines())

    def debian_member(self, folder, name):
        [debian] = folder.glob("*.debian.tar.xz")
        with tarfile.open(debian) as archive:
            names = archive.getnames()
            return archive.extractfile(name).read() if name in names else None

    def test_the_signature_travels_into_the_dsc(self):
        version = self.tarball.name[len("quendal-"):-len(".tar.gz")]
        orig = f"quendal_{version}.orig.tar.gz"
        unsigned = self.package("unsigned", self.tarball)
        self.assertEqual(unsigned.returncode, 0, unsigned.stderr)
        dsc = pathlib.Path(unsigned.stdout.strip())
        self.assertEqual(self.listed(dsc), sorted([orig, dsc.name.replace(".dsc", ".debian.tar.xz")]))
        self.assertIsNone(self.debian_member(dsc.parent, "debian/upstream/signing-key.asc"))

        key = self.sign(self.tarball)
        signed = self.package("signed", self.tarball, key)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        dsc = pathlib.Path(signed.stdout.strip())
        self.assertIn(f"{orig}.asc", self.listed(dsc))
        self.assertEqual((dsc.parent / f"{orig}.asc").read_bytes(),
                         pathlib.Path(f"{self.tarball}.asc").read_bytes())
        self.assertEqual((dsc.parent / orig).read_bytes(), self.tarball.read_bytes())
        self.assertEqual(self.debian_member(dsc.parent, "debian/upstream/signing-key.asc"),
                         key.read_bytes())

        # (what is wrong, the key given, the message)
        other = self.work / "other-gnupg"
        other_key = self.work / "other-key.asc"
        other_key.write_bytes(self.gpg("--armor", "--export", tooling.gpg_key(self, other, "Other"),
                                       env=dict(os.environ, GNUPGHOME=str(other))))
        for what, given, message in [("another key", [other_key], "signature"),
                                     ("no key", [], "is signed")]:
            with self.subTest(what):
                result = self.package(what.replace(" ", "-"), self.tarball, *given)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(message, result.stderr)

    def test_with_a_home_lintian_needs_no_override_of_its_absence(self):
        if shutil.which("lintian") is None:
            self.skipTest("no lintian on PATH")
        # The tarball again, from a scratch tree that has an address and a maintainer.
        tree = self.work / "tree"
        with tarfile.open(self.tarball) as archive:
            # The tarball is this tree's own; Debian 12's Python has no filters yet.
            archive.extractall(tree, **({"filter": "tar"} if hasattr(tarfile, "tar_filter") else {}))
        [folder] = tree.iterdir()
        for name, field, value in [("QuendalIdentity.cmake", "QUENDAL_HOME", "https://example.org/quendal"),
                                   ("QuendalPackaging.cmake", "QUENDAL_MAINTAINER", "team@example.org")]:
            path = folder / "cmake" / name
            text, count = re.subn(rf'^set\({field} "[^"]*"', f'set({field} "{value}"', path.read_text(),
                                  flags=re.M)
            self.assertEqual(count, 1, f"{name} sets {field}")
            path.write_text(text)
        homed = self.work / "homed" / self.tarball.name
        homed.parent.mkdir()
        subprocess.run(["tar", "-czf", homed, "-C", tree, folder.name], check=True)
        result = self.package("home", homed, self.sign(homed))
        self.assertEqual(result.returncode, 0, result.stderr)
        dsc = pathlib.Path(result.stdout.strip())
        overrides = self.debian_member(dsc.parent, "debian/source/lintian-overrides") or b""
        for tag in HOME_TAGS:
            self.assertNotIn(tag.encode(), overrides)
        lintian = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on", "none", dsc],
                                 capture_output=True, text=True)
        self.assertEqual(lintian.returncode, 0, lintian.stderr)
        # Neither the tags nor their overrides, used or unused.
        for tag in HOME_TAGS:
            self.assertNotIn(f" {tag}", lintian.stdout)
        # This lintian may be older than the suite whose tags the package
        # overrides: those overrides are alien to it, and nothing else, as
        # the Debian source check judges it.
        overridden = re.findall(r"^\S+ source: ([a-z0-9-]+)", overrides.decode(), re.M)
        alien = [tag for tag in overridden
                 if subprocess.run(["lintian-explain-tags", tag], capture_output=True).returncode != 0]
        self.assertEqual(debian_verdicts.lintian_faults(lintian.stdout, alien), [])

if __name__ == "__main__":
    tooling.main()
