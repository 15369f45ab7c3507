"""Checks a downloaded release: verify-release DIR [--keyring FILE] [--ca FILE].

It prints one verdict a line, "good: ", "BAD: " or "not tried: " and the
file it judges, and exits 0 only if every verdict is good:
  - SHA256SUMS.asc and the source tarball's .asc, with gpgv, against the
    keyring FILE, else gpgv's default keyring (trustedkeys.kbx in GNUPGHOME),
    each signature in the file good by a key neither revoked nor expired;
  - each file against its line in SHA256SUMS, and any file in DIR that no
    line names;
  - the Authenticode signature of quendal.exe in each .zip and of each .msi,
    with osslsigncode, against the CA certificates in FILE, else the system
    store;
  - a rebuild: BUILDINFO's commit, cloned from the repository that this
    script lives in into a temporary folder; the source tarball must hold
    exactly that commit's files (check-source-tarball), and scripts/package,
    run at BUILDINFO's SOURCE_DATE_EPOCH with --signatures-from DIR, must
    make each published file but BUILDINFO, SHA256SUMS and the OpenPGP
    signatures above (the .deb, .zip, .msi and .tar.gz packages) byte for
    byte, and the release must hold each package that it makes;
    the bill of materials (.cdx.json), made again by the rebuilt commit's
    scripts/lib/tools sbom from the published files and the rebuild's link maps, must
    give the published bytes.
BUILDINFO is the record of one build: each tool version in which the rebuild's
differs is listed ("note: "), and the verdict rests on the packages alone.
The rebuild takes minutes; it is not tried when a check before it failed."""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from . import archives
from . import release as names

ROOT = pathlib.Path(__file__).resolve().parents[3]
SYSTEM_CA = "/etc/ssl/certs/ca-certificates.crt"
# The variables through which an environment offers keys, as scripts/lib/signing
# lists them for every script that must not sign.
KEYS = tuple(subprocess.run(
    ["bash", "-c", 'source "$1" && printf "%s\\n" "${signing_variables[@]}"', "bash",
     ROOT / "scripts/lib/signing"], capture_output=True, text=True, check=True).stdout.split())


def kind(name):
    return (names.parse(name) or [None])[0]


class Verdicts:
    def __init__(self):
        self.bad = []

    def good(self, name, why):
        print(f"good: {name}: {why}")

    def fail(self, name, why):
        print(f"BAD: {name}: {why}")
        self.bad.append(name)


def first_error(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else "no output"


def tarballs(release):
    """The source tarball, which carries an OpenPGP signature of its own."""
    return sorted(p for p in release.iterdir() if kind(p.name) == "source-tarball")


def signatures(release):
    """The OpenPGP signatures, which stand beside what they sign and which
    gpgv judges: SHA256SUMS.asc and each source tarball's .asc."""
    return {names.SUMS_SIGNATURE} | {f"{t.name}.asc" for t in tarballs(release)}


def not_rebuilt(release):
    """What a rebuild does not make again: the record of the build and the
    sums and signatures over the files. Every other file is named by what it
    is not, so that one of a kind (or a case) that no pattern knows, or a
    signature of a file that gpgv never judges, is rebuilt or BAD too."""
    return {names.SUMS, names.BUILDINFO} | signatures(release)


# What gpgv's status lines say of a signature that it calls good, exiting
# 0, which a release must not rest on.
LAPSED = {"REVKEYSIG": "the key that made it is revoked",
          "EXPKEYSIG": "the key that made it has expired",
          "EXPSIG": "the signature has expired"}


def openpgp_verdict(result):
    """(signer, None) where gpgv found each signature in the file good, by a
    key that stands; else (None, why). Read from its status lines (on
    stdout), not from its words for people, which call a signature by a
    revoked key good."""
    said = [line.split(" ")[1:] for line in result.stdout.splitlines()
            if line.startswith("[GNUPG:] ")]
    keywords = [words[0] for words in said if words]
    lapsed = next((LAPSED[k] for k in keywords if k in LAPSED), None)
    if lapsed:
        return None, f"gpgv: {lapsed}"
    signatures = keywords.count("NEWSIG")
    if result.returncode != 0 or not signatures or not (
            signatures == keywords.count("GOODSIG") == keywords.count("VALIDSIG")):
        return None, first_error(result.stderr)
    return ", ".join(" ".join(words[2:]) for words in said if words[0] == "GOODSIG"), None


def check_openpgp(release, keyring, verdicts):
    command = ["gpgv", "--status-fd", "1"]
    if keyring:
        # gpgv reads a keyring named without a folder from GNUPGHOME.
        command += ["--keyring", str(pathlib.Path(keyring).resolve())]
    for signed in [release / names.SUMS, *tarballs(release)]:
        signature = signed.with_name(signed.name + ".asc")
        if not signature.is_file():
            verdicts.fail(signature.name, "missing: the release carries no OpenPGP signature"
                          + (" of its source tarball" if signed.name != names.SUMS else ""))
            continue
        result = subprocess.run([*command, signature, signed], capture_output=True, text=True,
                                stdin=subprocess.DEVNULL)
        signer, why = openpgp_verdict(result)
        if why is None:
            verdicts.good(signed.name, f"{signature.name} is a good signature from {signer}")
        else:
            verdicts.fail(signed.name, f"{signature.name} does not verify it: {why}")


def check_sums(release, verdicts):
    try:
        lines = (release / names.SUMS).read_text().splitlines()
    except (OSError, UnicodeDecodeError) as error:
        verdicts.fail(names.SUMS, f"unreadable: {error}")
        return
    listed = set()
    for line in lines:
        found = re.fullmatch(r"([0-9a-f]{64})  ([^/]+)", line)
        if not found:
            verdicts.fail(names.SUMS, f"a line that is no sum: {line!r}")
            continue
        digest, name = found.groups()
        listed.add(name)
        path = release / name
        if not path.is_file():
            verdicts.fail(name, "listed in SHA256SUMS, " + ("not a file" if path.exists()
                                                            else "missing"))
            continue
        summed = subprocess.run(["sha256sum", "--", path], capture_output=True, text=True)
        if summed.returncode != 0:
            verdicts.fail(name, f"unreadable: {first_error(summed.stderr)}")
            continue
        actual = summed.stdout.split()[0]
        if actual == digest:
            verdicts.good(name, "sha256 as SHA256SUMS says")
        else:
            verdicts.fail(name, f"sha256 {actual}, SHA256SUMS says {digest}")
    unsummed = {names.SUMS} | signatures(release)
    for path in sorted(release.iterdir()):
        if path.name not in listed | unsummed:
            verdicts.fail(path.name, "not in SHA256SUMS")


def zipped_program(archive, work):
    """quendal.exe from the .zip, written into work; None if it holds none."""
    try:
        _, data = names.zipped_program(archive)
    except ValueError:
        return None
    # One file per .zip: each is verified after all are taken out.
    program = work / f"{archive.name}.exe"
    program.write_bytes(data)
    return program


def check_authenticode(release, ca, work, verdicts):
    signed = []
    for archive in sorted(release.glob("*.zip")):
        name = f"quendal.exe in {archive.name}"
        program = zipped_program(archive, work)
        if program is None:
            verdicts.fail(name, "no single quendal.exe in the .zip")
        else:
            signed.append((name, program))
    signed += [(msi.name, msi) for msi in sorted(release.glob("*.msi"))]
    if not signed:
        verdicts.fail(str(release), "no .zip or .msi, so no Authenticode signature to check")
    for name, path in signed:
        result = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", ca],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if result.returncode == 0:
            signer = re.search(r"Signer #0:\s*Subject: (.*)", result.stdout)
            verdicts.good(name, "Authenticode signature verified"
                          + (f", signed by {signer.group(1)}" if signer else ""))
        elif "MISMATCH" in result.stdout:
            verdicts.fail(name, "Authenticode signature does not match the file's bytes")
        else:
            verdicts.fail(name, "Authenticode signature does not verify: "
                          + first_error(result.stdout + result.stderr))


def buildinfo(path):
    """The fields of a BUILDINFO file, and its Installed-Build-Depends as a
    set of 'package (= version)'."""
    text = path.read_text()
    fields = dict(re.findall(r"^([A-Za-z-]+): (.+)$", text, re.M))
    depends = text.split("Installed-Build-Depends:\n", 1)[-1]
    return fields, {line.strip().rstrip(",") for line in depends.splitlines() if line.strip()}


def rebuild(release, work, verdicts):
    try:
        fields, published_tools = buildinfo(release / names.BUILDINFO)
    except OSError as error:
        verdicts.fail("BUILDINFO", f"unreadable: {error}")
        return
    commit, epoch = fields.get("Commit", ""), fields.get("Source-Date-Epoch", "")
    if not re.fullmatch(r"[0-9a-f]{40}", commit):
        verdicts.fail("BUILDINFO", f"names no commit to rebuild (Commit: {commit})")
        return
    try:
        archives.epoch_seconds(epoch, between=archives.ZIP_TIMES)
    except ValueError as error:
        verdicts.fail("BUILDINFO", f"names no time to rebuild at: Source-Date-Epoch {error}")
        return
    source = work / "source"
    # This script's repository, not one that the caller's git points at.
    git = {key: value for key, value in os.environ.items() if not key.startswith("GIT_")}
    cloned = subprocess.run(["git", "clone", "-q", "--no-local", "--no-checkout", ROOT, source],
                            capture_output=True, text=True, env=git)
    checked_out = cloned.returncode == 0 and subprocess.run(
        ["git", "-C", source, "checkout", "-q", "--detach", commit], capture_output=True,
        env=git).returncode == 0
    if not checked_out:
        verdicts.fail("rebuild", f"commit {commit} is not in {ROOT}")
        return
    for tarball in tarballs(release):
        checked = subprocess.run([ROOT / "scripts/check-source-tarball", tarball, source, commit],
                                 capture_output=True, text=True, env=git)
        if checked.returncode == 0:
            verdicts.good(tarball.name, f"the files of commit {commit}, as git holds them")
        else:
            found = (checked.stdout + checked.stderr).splitlines() or ["no output"]
            verdicts.fail(tarball.name, f"not the files of commit {commit}: "
                          + found[0].removeprefix(f"{tarball.name}: "))
    if verdicts.bad:
        print("not tried: rebuild: the checks above failed")
        return
    print(f"rebuilding {commit} at SOURCE_DATE_EPOCH {epoch} in {source} (minutes)", flush=True)
    env = {key: value for key, value in os.environ.items() if key not in KEYS}
    env["SOURCE_DATE_EPOCH"] = epoch
    log = work / "package.log"
    with log.open("w") as output:
        built = subprocess.run([source / "scripts/package", "--signatures-from", release],
                               stdout=output, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               env=env)
    if built.returncode != 0:
        verdicts.fail("rebuild", f"scripts/package failed: {first_error(log.read_text())}")
        return
    rebuilt = source / "build/packages"
    skipped = not_rebuilt(release)
    published = {p.name for p in release.iterdir()} - skipped
    made = {p.name for p in rebuilt.iterdir()} - skipped
    _, rebuilt_tools = buildinfo(rebuilt / names.BUILDINFO)
    for name in sorted(published | made):
        if name.endswith(".cdx.json") and name in published and name in made:
            check_bill_of_materials(release, source, name, work, verdicts)
        elif name not in made:
            verdicts.fail(name, "the rebuild makes no such package")
        elif name not in published:
            verdicts.fail(name, "the rebuild makes it, the release lacks it")
        elif (release / name).read_bytes() == (rebuilt / name).read_bytes():
            verdicts.good(name, "the rebuild gives the same bytes")
        else:
            verdicts.fail(name, "the rebuild gives other bytes")
    for tool in sorted(published_tools - rebuilt_tools):
        print(f"note: BUILDINFO names {tool}; "
              f"the rebuild's has {rebuilt_version(tool, rebuilt_tools)}")
    for tool in sorted(rebuilt_tools - published_tools):
        if rebuilt_version(tool, published_tools) == "no such package":
            print(f"note: the rebuild's BUILDINFO names {tool}; "
                  "the published one has no such package")


def check_bill_of_materials(release, source, name, work, verdicts):
    """The bill of materials records BUILDINFO (its hash and tools), which a
    rebuild with other tool versions does not reproduce: it is made again
    from the published files, with the rebuild's own readings of its link
    maps, and must give the published bytes."""
    again = work / "bill-of-materials"
    again.mkdir()
    for path in release.iterdir():
        if path.is_file() and path.name != name:
            shutil.copyfile(path, again / path.name)
    # What scripts/package gave scripts/lib/tools sbom after the folder, one a line.
    arguments = (source / "build/sbom-programs").read_text().splitlines()
    made = subprocess.run([source / "scripts/lib/tools", "sbom", again, *arguments], cwd=source,
                          capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if made.returncode != 0:
        verdicts.fail(name, f"scripts/lib/tools sbom failed on the published files: "
                      f"{first_error(made.stderr)}")
    elif (again / name).read_bytes() == (release / name).read_bytes():
        verdicts.good(name, "made again from the published files and the rebuild's link maps, "
                      "the same bytes")
    else:
        verdicts.fail(name, "made again from the published files and the rebuild's link maps, "
                      "other bytes")
    shutil.rmtree(again)


def rebuilt_version(tool, tools):
    name = tool.split(" ", 1)[0]
    return next((t for t in sorted(tools) if t.split(" ", 1)[0] == name), "no such package")


def main(arguments=None):
    parser = argparse.ArgumentParser(prog="verify-release", description=__doc__.splitlines()[0])
    parser.add_argument("dir", type=pathlib.Path)
    parser.add_argument("--keyring", help="the publisher's OpenPGP public key(s)")
    parser.add_argument("--ca", default=SYSTEM_CA, help="CA certificates for Authenticode")
    args = parser.parse_args(arguments)
    release = args.dir.resolve()
    if not (release / names.SUMS).is_file():
        sys.exit(f"verify-release: {args.dir} holds no SHA256SUMS")
    sys.stdout.reconfigure(line_buffering=True)
    verdicts = Verdicts()
    with tempfile.TemporaryDirectory(prefix="quendal-verify-") as work:
        work = pathlib.Path(work)
        check_openpgp(release, args.keyring, verdicts)
        check_sums(release, verdicts)
        check_authenticode(release, args.ca, work, verdicts)
        if verdicts.bad:
            print("not tried: rebuild: the checks above failed")
        else:
            rebuild(release, work, verdicts)
        # Its build trees are large: gone before the verdict, whatever it is.
        shutil.rmtree(work / "source", ignore_errors=True)
    if verdicts.bad:
        print(f"verify-release: {args.dir} FAILS: {', '.join(dict.fromkeys(verdicts.bad))}")
        return 1
    print(f"verify-release: {args.dir} is good: signed, summed and rebuilt bit for bit")
    return 0

