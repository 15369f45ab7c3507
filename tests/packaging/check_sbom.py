#!/usr/bin/env python3
"""Checks the release's bill of materials: check_sbom.py PACKAGES_DIR (as
scripts/package leaves it).

quendal-<version>.cdx.json (the version from BUILDINFO) must pass the
CycloneDX validator (scripts/lib/sbom-validator; its exit status is this one's
when it fails). Then it must say what the folder holds: every file but
SHA256SUMS, the *.asc signatures and itself, with its SHA-256, and nothing
else; in each .deb, Linux tarball, .zip and .msi the program, with the
SHA-256 of the one that this check takes out; each program depending on
exactly the Debian sources that dpkg gives for its build's link map
(linked_sources.py), each with the packages and files that the link took
from it; and SHA256SUMS must cover it. The build trees are this checkout's:
build/release for the build machine's own architecture, build/linux-<arch>
for the others (a tarball's by the machine that cmake/linux-targets.txt
names for it), build/windows-<x86|x64> for the Windows files."""
import hashlib
import io
import json
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(ROOT / "scripts/lib"))
import linked_sources  # noqa: E402
from quendal_tools import release  # noqa: E402

SOURCE_PURL = re.compile(r"pkg:deb/debian/([^@/?#]+)@([^?#]+)\?arch=source")


def digest(data):
    return hashlib.sha256(data).hexdigest()


def sha256_of(component):
    return {h.get("alg"): h.get("content") for h in component.get("hashes", [])}.get("SHA-256")


def package_name(relation):
    """The package of "name (= version)"."""
    return relation.split(" (= ", 1)[0]


def compare_dependencies(bom, program_ref, expected):
    """What the program program_ref depends on in bom, against expected, as
    the oracle gives it ({(source, version): {"linked": {(binary package,
    version): [files]}, "built_into": [(binary package, version)]}}): a list
    of problems."""
    graph = {d.get("ref"): d.get("dependsOn", []) for d in bom.get("dependencies", [])}
    if program_ref not in graph:
        return [f"{program_ref}: not in the dependency graph"]
    libraries = {c.get("bom-ref"): c for c in bom.get("components", [])
                 if c.get("type") == "library"}
    problems, found = [], {}
    for ref in graph[program_ref]:
        if ref in libraries:
            found[(libraries[ref].get("name"), libraries[ref].get("version"))] = libraries[ref]
        else:
            problems.append(f"{program_ref} depends on {ref}, which is no library component")
    for source, version in sorted(expected.keys() - found.keys()):
        problems.append(f"{program_ref}: no dependency on {source} {version}, which the link took")
    for source, version in sorted(found.keys() - expected.keys()):
        problems.append(f"{program_ref} depends on {source} {version}, which the link did not take")
    for key in sorted(expected.keys() & found.keys()):
        component = found[key]
        named = {p.get("name"): set() for p in component.get("properties", [])}
        for p in component.get("properties", []):
            named[p.get("name")].add(package_name(p.get("value", "")))
        linked = named.get("quendal:linked-package", set())
        occurrences = {(o.get("location"), package_name(o.get("additionalContext", "")))
                       for o in component.get("evidence", {}).get("occurrences", [])}
        for (package, _), files in sorted(expected[key]["linked"].items()):
            if package not in linked:
                problems.append(f"{key[0]} {key[1]} does not name {package}")
            # Files are evidence for the source whose package holds them, not
            # for those that its Built-Using names.
            for name in files if package in linked else []:
                if (name, package) not in occurrences:
                    problems.append(f"{key[0]} {key[1]} does not name {name} of {package}")
        for package, _ in sorted(expected[key]["built_into"]):
            if package not in named.get("quendal:built-into-package", set()):
                problems.append(f"{key[0]} {key[1]} does not name {package}, whose Built-Using "
                                "names it")
    return problems


def program_in(path):
    """(the program's path in the package, its bytes), or None for a file
    that holds none; read apart from scripts/lib/tools sbom."""
    if path.suffix == ".deb":
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(path)], capture_output=True,
                              check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            found = [("usr/bin/quendal", tar.extractfile(m).read()) for m in tar
                     if m.isfile() and m.name in ("./usr/bin/quendal", "usr/bin/quendal")]
    elif (release.parse(path.name) or [None])[0] == "linux-tarball":
        with tarfile.open(path) as tar:
            found = [(m.name, tar.extractfile(m).read()) for m in tar
                     if m.isfile() and re.fullmatch(r"[^/]+/quendal", m.name)]
    elif path.suffix == ".zip":
        try:
            found = [release.zipped_program(path)]
        except ValueError:
            found = []
    elif path.suffix == ".msi":
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["msiextract", "-C", folder, str(path)], check=True,
                           stdout=subprocess.DEVNULL)
            found = [(p.relative_to(folder).as_posix(), p.read_bytes())
                     for p in pathlib.Path(folder).rglob("quendal.exe")]
    else:
        return None
    if len(found) != 1:
        raise SystemExit(f"{path.name} holds {len(found)} programs, not one")
    return found[0]


def build_of(path, version, machines, host):
    """The build tree that made the program in the package at path."""
    if path.suffix == ".deb":
        arch = subprocess.run(["dpkg-deb", "-f", str(path), "Architecture"], capture_output=True,
                              text=True, check=True).stdout.strip()
    else:
        kind, fields = release.parse(path.name) or (None, {})
        if fields.get("version") == version and kind == "windows-zip":
            return f"windows-{fields['windows']}"
        if fields.get("version") == version and kind in ("msi", "user-msi"):
            return "windows-x86"
        # A Linux tarball is named for the machine, as uname -m names it.
        linux = fields.get("version") == version and kind == "linux-tarball"
        arch = machines.get(fields["machine"]) if linux else None
        if arch is None:
            raise SystemExit(f"{path.name}: no build of cmake/linux-targets.txt makes it")
    return "release" if arch == host else f"linux-{arch}"


def purl_problem(component):
    """What is wrong with a source's purl, which is also its bom-ref, or
    None. The name and version are percent-encoded as a purl wants: '+' is
    %2B, and a colon (an epoch's) is never encoded."""
    match = SOURCE_PURL.fullmatch(component.get("purl", ""))
    if not match or [urllib.parse.unquote(field) for field in match.groups()] != \
            [component.get("name"), component.get("version")] or \
            re.search(r"\+|%3a", match.group(1) + match.group(2), re.I) or \
            component.get("bom-ref") != component.get("purl"):
        return (f"{component.get('name')} {component.get('version')}: the purl "
                f"{component.get('purl')!r}, bom-ref {component.get('bom-ref')!r}")
    return None


def bom_refs(components):
    for component in components:
        yield component.get("bom-ref")
        yield from bom_refs(component.get("components", []))


def main(packages):
    buildinfo = (packages / release.BUILDINFO).read_text(encoding="utf-8")
    version = re.search(r"^Version: (\S+)$", buildinfo, re.M).group(1)
    name = release.sbom(version)
    sbom = packages / name
    if not sbom.is_file():
        raise SystemExit(f"{packages} holds no {name}")
    validated = subprocess.run([ROOT / "scripts/lib/sbom-validator", sbom])
    if validated.returncode != 0:
        sys.exit(validated.returncode)
    bom = json.loads(sbom.read_text(encoding="utf-8"))
    problems = []

    top = bom.get("components", [])
    refs = list(bom_refs(top)) + list(bom_refs(bom["metadata"]["tools"].get("components", [])))
    refs.append(bom["metadata"]["component"].get("bom-ref"))
    repeated = sorted({r for r in refs if refs.count(r) > 1})
    if repeated:
        problems.append(f"bom-refs used twice: {repeated}")
    dangling = sorted({r for d in bom.get("dependencies", [])
                       for r in [d["ref"], *d.get("dependsOn", [])] if r not in refs})
    if dangling:
        problems.append(f"the dependencies name what is not there: {dangling}")

    published = {p.name: p for p in sorted(packages.iterdir())
                 if p.name not in (release.SUMS, name) and not p.name.endswith(".asc")}
    files = {c.get("name"): c for c in top if c.get("type") == "file"}
    if files.keys() - published.keys():
        problems.append(f"file components that the folder does not hold: "
                        f"{sorted(files.keys() - published.keys())}")
    if published.keys() - files.keys():
        problems.append(f"files that the SBOM does not list: "
                        f"{sorted(published.keys() - files.keys())}")
    host = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    rows = subprocess.run([ROOT / "scripts/lib/linux-targets"], capture_output=True, text=True,
                          check=True).stdout
    machines = {row.split()[3]: row.split()[0] for row in rows.splitlines()}
    wanted_sources = set()
    for entry, path in published.items():
        component = files.get(entry)
        if component is None:
            continue
        if sha256_of(component) != digest(path.read_bytes()):
            problems.append(f"{entry}: the SBOM's SHA-256 is {sha256_of(component)}, "
                            f"the file's {digest(path.read_bytes())}")
        inside = component.get("components", [])
        program = program_in(path)
        if program is None:
            if inside:
                problems.append(f"{entry} holds no program, the SBOM nests {len(inside)} in it")
            continue
        if len(inside) != 1 or inside[0].get("type") != "application" or \
                inside[0].get("name") != "quendal" or inside[0].get("version") != version:
            nested = [(c.get("name"), c.get("version")) for c in inside]
            problems.append(f"{entry}: the SBOM nests {nested}, not its program quendal {version}")
            continue
        if sha256_of(inside[0]) != digest(program[1]):
            problems.append(f"{entry}: the SBOM's program has SHA-256 {sha256_of(inside[0])}, "
                            f"its {program[0]} {digest(program[1])}")
        tree = ROOT / "build" / build_of(path, version, machines, host)
        expected = linked_sources.components(tree / "quendal.map", tree)
        wanted_sources |= expected.keys()
        problems += [f"{entry}: {p}" for p in
                     compare_dependencies(bom, inside[0].get("bom-ref"), expected)]

    libraries = [c for c in top if c.get("type") == "library"]
    have = {(c.get("name"), c.get("version")) for c in libraries}
    if len(have) != len(libraries):
        problems.append("a source is listed twice")
    if have != wanted_sources:
        problems.append("library components that no program's link took: "
                        f"{sorted(have - wanted_sources)}")
    problems += list(filter(None, map(purl_problem, libraries)))

    sums = dict(reversed(line.split(maxsplit=1)) for line in
                (packages / release.SUMS).read_text(encoding="utf-8").splitlines() if line.strip())
    if sums.get(name) != digest(sbom.read_bytes()):
        problems.append(f"SHA256SUMS gives {name} as {sums.get(name)}, "
                        f"it is {digest(sbom.read_bytes())}")

    if problems:
        sys.exit(f"{name}:\n  " + "\n  ".join(problems))
    print(f"{name}: valid; {len(files)} files, {len(wanted_sources)} sources, "
          "each program's hash and dependencies as its package and link map show")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_sbom.py PACKAGES_DIR")
    main(pathlib.Path(sys.argv[1]))
