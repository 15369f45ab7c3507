#!/usr/bin/python3
"""scripts/verify-release judging files against SHA256SUMS, with a stub
gpgv: a listed file that cannot be read, or that is a folder, gets a BAD
verdict that names it and why, and the other verdicts still come, instead of
a traceback. A file that no line names is BAD whatever it is, but for the
signatures that gpgv judges."""
import hashlib
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402


class CheckSums(tooling.Work):
    def test_each_listed_file_gets_a_verdict(self):
        # Root reads any file: as root, judged by nobody, who cannot read locked.txt.
        as_user, scripts = self.as_nobody("verify-release", "lib/signing")
        release = self.work / "release"
        release.mkdir()
        sums = []
        for name, body in [("good.txt", "good\n"), ("changed.txt", "before\n"),
                           ("locked.txt", "locked\n"), ("notes", "a folder now\n"),
                           ("missing.txt", "gone\n")]:
            sums.append(f"{hashlib.sha256(body.encode()).hexdigest()}  {name}\n")
            (release / name).write_text(body)
        (release / "changed.txt").write_text("after\n")
        (release / "locked.txt").chmod(0)
        (release / "notes").unlink()
        (release / "notes").mkdir()
        (release / "missing.txt").unlink()
        (release / "SHA256SUMS").write_text("".join(sums))
        (release / "SHA256SUMS.asc").write_text("")
        bin = self.work / "bin"
        tooling.stub(bin, "gpgv", tooling.GPGV_GOOD)
        result = self.run_script([*as_user, scripts / "verify-release", release],
                                 path=[bin, *os.environ["PATH"].split(os.pathsep)])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, "")
        verdicts = {line.split(": ")[1]: line for line in result.stdout.splitlines()
                    if line.startswith(("good: ", "BAD: "))}
        self.assertEqual(verdicts["good.txt"], "good: good.txt: sha256 as SHA256SUMS says")
        self.assertTrue(verdicts["changed.txt"].startswith("BAD: changed.txt: sha256 "))
        self.assertRegex(verdicts["locked.txt"],
                         r"^BAD: locked\.txt: unreadable: sha256sum: .*locked\.txt: "
                         r"Permission denied$")
        self.assertEqual(verdicts["notes"], "BAD: notes: listed in SHA256SUMS, not a file")
        self.assertEqual(verdicts["missing.txt"], "BAD: missing.txt: listed in SHA256SUMS, missing")
        self.assertIn("FAILS: ", result.stdout.splitlines()[-1])

    def test_a_file_that_no_line_names_is_bad(self):
        release = self.work / "release"
        release.mkdir()
        listed = {"quendal-2.1.tar.gz": "the source\n", "quendal_2.1_amd64.deb": "a package\n"}
        unlisted = {"NOTES.txt": "slipped in\n",
                    # A package of the release, and a signature that gpgv never judges.
                    "quendal-2.1-windows-x86.msi": "an installer\n",
                    "quendal_2.1_amd64.deb.asc": "a signature\n",
                    "quendal-2.0.tar.gz.asc": "a signature of no tarball here\n"}
        for name, body in {**listed, **unlisted}.items():
            (release / name).write_text(body)
        (release / "SHA256SUMS").write_text("".join(
            f"{hashlib.sha256(body.encode()).hexdigest()}  {name}\n"
            for name, body in listed.items()))
        # Judged by gpgv, not summed.
        for signature in ["SHA256SUMS.asc", "quendal-2.1.tar.gz.asc"]:
            (release / signature).write_text("a signature\n")
        bin = self.work / "bin"
        tooling.stub(bin, "gpgv", tooling.GPGV_GOOD)
        result = self.run_script([tooling.SCRIPTS / "verify-release", release],
                                 path=[bin, *os.environ["PATH"].split(os.pathsep)])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted(line for line in result.stdout.splitlines()
                                if line.endswith(": not in SHA256SUMS")),
                         [f"BAD: {name}: not in SHA256SUMS" for name in sorted(unlisted)])


if __name__ == "__main__":
    tooling.main()
