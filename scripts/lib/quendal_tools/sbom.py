"""Writes the release's software bill of materials, CycloneDX 1.6 JSON:
sbom OUT_DIR [--home=URL] PACKAGE=COMPONENTS_JSON... writes
OUT_DIR/quendal-<version>.cdx.json.

OUT_DIR is the release folder, as scripts/package fills it. The version
and the time come from its BUILDINFO, and so do the build tools
(Installed-Build-Depends), which the document names in metadata.tools: a
tool's purl has the architecture that BUILDINFO gives it, or none.
Every file there but SHA256SUMS, the *.asc signatures and the document
itself is a component of type file, with its SHA-256.

Each PACKAGE is the name of a file in OUT_DIR that holds the program:
usr/bin/quendal in a .deb, FOLDER/quendal in a .tar.gz, FOLDER/quendal.exe
in a .zip, quendal.exe in an .msi (read with msiextract, from msitools).
The program is taken out, hashed and nested in that file's component.
COMPONENTS_JSON is what scripts/lib/tools notices wrote for the build that made the
program: each Debian source whose code the link took is a library
component, once for the whole release, named by its purl, and the program
depends on each of its own.

The output depends on OUT_DIR's files, the components files and the home alone:
everything is sorted, no path or clock is read, and the serial number is a
name-based UUID of the rest of the document. A PACKAGE that names no file
in OUT_DIR, a package that does not hold exactly one program, or a
components file of another shape stops it, named, and writes nothing.

--home is the project's address (QUENDAL_HOME), the release's website
reference; without it, or empty, the release names none."""
import datetime
import hashlib
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import urllib.parse
import uuid
import zipfile

from . import archives
from . import deb
from . import release as names

ROOT = pathlib.Path(__file__).resolve().parents[3]
# Fixed for the product's life: the serial numbers of every release's
# document are names in it.
NAMESPACE = uuid.UUID("d4ac18f2-53f9-40a6-ae06-53318e0e646c")
LICENCE = "MIT"
PROPERTY_LINKED = "quendal:linked-package"
PROPERTY_BUILT_INTO = "quendal:built-into-package"


class Stop(Exception):
    pass


def sha256(data):
    return [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()}]


def read_buildinfo(out):
    path = out / names.BUILDINFO
    try:
        text = path.read_text(encoding="utf-8")
    except OSError as error:
        raise Stop(f"{path}: {error.strerror}: the version, time and tools come from it")
    fields, depends, current = {}, [], None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith(" "):
            if current != "Installed-Build-Depends":
                raise Stop(f"{path}:{number}: a continued line outside Installed-Build-Depends")
            depends.append((number, line.strip().removesuffix(",")))
        elif ":" in line:
            current, _, value = line.partition(":")
            fields[current] = value.strip()
        elif line:
            raise Stop(f"{path}:{number}: not a field: {line!r}")
    version = fields.get("Version", "")
    if not re.fullmatch(r"[0-9A-Za-z][0-9A-Za-z.+~-]*", version):
        raise Stop(f"{path}: Version is {version!r}, not a version")
    try:
        epoch = archives.epoch_seconds(fields.get("Source-Date-Epoch", ""),
                                       between=archives.ZIP_TIMES)
    except ValueError as error:
        raise Stop(f"{path}: Source-Date-Epoch {error}")
    tools = set()
    for number, entry in depends:
        match = re.fullmatch(r"([a-z0-9][a-z0-9+.-]*)(?::([a-z0-9-]+))? \(= (\S+)\)", entry)
        if not match:
            raise Stop(f"{path}:{number}: not 'package[:arch] (= version)': {entry!r}")
        # dpkg names the architecture of a Multi-Arch: same package only:
        # another may be the build machine's or "all".
        name, arch, tool_version = match.groups()
        tools.add((name, tool_version, arch or ""))
    if not tools:
        raise Stop(f"{path}: no Installed-Build-Depends")
    return version, epoch, fields.get("Commit", ""), sorted(tools)


def purl(name, version, arch):
    # Percent-encoded but for the colon, which a purl never encodes: an
    # epoch stays 1:2.39.5.
    def encode(text):
        return urllib.parse.quote(text, safe=":")
    qualifiers = f"?arch={encode(arch)}" if arch else ""
    return f"pkg:deb/debian/{encode(name)}@{encode(version)}{qualifiers}"


def tool_component(name, version, arch):
    reference = purl(name, version, arch)
    # Debian names its library packages lib* and its development ones *-dev.
    kind = "library" if name.startswith("lib") or "-dev" in name else "application"
    return {"type": kind, "name": name, "version": version, "purl": reference,
            "bom-ref": reference}


# The program in each kind of package: (path, its bytes) for every match.
def programs_in_deb(path):
    try:
        members = {deb.member_name(header): body
                   for header, body in deb.ar_members(path.read_bytes())}
    except deb.DebError as error:
        raise Stop(f"{path.name}: not a Debian package that can be read: {error}")
    names = [name for name in members if name.startswith("data.tar")]
    if len(names) != 1:
        raise Stop(f"{path.name}: {len(names)} data.tar members, not one")
    try:
        with tarfile.open(fileobj=io.BytesIO(members[names[0]]), mode="r:*") as tar:
            return [("usr/bin/quendal", tar.extractfile(member).read()) for member in tar
                    if member.isfile() and member.name.removeprefix("./") == "usr/bin/quendal"]
    except tarfile.TarError as error:
        raise Stop(f"{path.name}: cannot read its {names[0]}: {error}")


def top_level(name, program):
    parts = name.split("/")
    return len(parts) == 2 and parts[0] not in ("", ".", "..") and parts[1] == program


def programs_in_tarball(path):
    try:
        with tarfile.open(path, mode="r:*") as tar:
            return [(member.name, tar.extractfile(member).read()) for member in tar
                    if member.isfile() and top_level(member.name, "quendal")]
    except tarfile.TarError as error:
        raise Stop(f"{path.name}: cannot read it: {error}")


def programs_in_zip(path):
    try:
        with zipfile.ZipFile(path) as zipped:
            return [(name, zipped.read(name)) for name in zipped.namelist()
                    if top_level(name, "quendal.exe")]
    except zipfile.BadZipFile as error:
        raise Stop(f"{path.name}: cannot read it: {error}")


def programs_in_msi(path):
    if not shutil.which("msiextract"):
        raise Stop(f"{path.name}: msiextract (package msitools) is needed to read an .msi")
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run(["msiextract", "-C", folder, str(path)], capture_output=True,
                                text=True)
        if result.returncode != 0:
            raise Stop(f"{path.name}: msiextract failed: {result.stderr.strip()}")
        return sorted((found.relative_to(folder).as_posix(), found.read_bytes())
                      for found in pathlib.Path(folder).rglob("quendal.exe") if found.is_file())


READERS = [(".deb", programs_in_deb), (".tar.gz", programs_in_tarball),
           (".zip", programs_in_zip), (".msi", programs_in_msi)]


def program_in(path):
    for suffix, reader in READERS:
        if path.name.endswith(suffix):
            found = reader(path)
            if len(found) != 1:
                raise Stop(f"{path.name}: holds {len(found)} programs "
                           f"{[name for name, _ in found]}, not one")
            return found[0]
    raise Stop(f"{path.name}: not a .deb, .tar.gz, .zip or .msi, so no program is looked for")


def read_components(path):
    """{(source, version): {"licences": set, "linked": set, "files": set,
    "built_into": set}} of one components file."""
    def fail(why):
        raise Stop(f"{path}: {why}")

    def strings(value):
        return isinstance(value, str) and value != ""

    try:
        document = json.loads(pathlib.Path(path).read_text(encoding="utf-8"))
    except OSError as error:
        fail(error.strerror)
    except ValueError as error:
        fail(f"not JSON: {error}")
    if not isinstance(document, dict) or document.get("program") != "quendal" or \
            not isinstance(document.get("components"), list):
        fail('not {"program": "quendal", "components": [...]}')
    found = {}
    for index, component in enumerate(document["components"]):
        where = f"components[{index}]"
        if not isinstance(component, dict) or \
                not all(strings(component.get(key)) for key in ("source", "version")):
            fail(f"{where} has no source and version")
        key = (component["source"], component["version"])
        if key in found:
            fail(f"{where}: {key[0]} {key[1]} a second time")
        licences, linked, files, built_into = set(), set(), set(), set()
        if not isinstance(component.get("licences"), list):
            fail(f"{where} has no licences list")
        for licence in component["licences"]:
            if not isinstance(licence, dict) or len(licence) != 1 or \
                    not any(strings(licence.get(kind)) for kind in ("id", "name")):
                fail(f"{where}: the licence {licence!r} is not one id or one name")
            licences.add(next(iter(licence.items())))
        for kind, target in (("linked", linked), ("built_into", built_into)):
            entries = component.get(kind)
            if not isinstance(entries, list):
                fail(f"{where} has no {kind} list")
            for entry in entries:
                if not isinstance(entry, dict) or \
                        not all(strings(entry.get(field)) for field in ("package", "version")):
                    fail(f"{where}: {kind} entry {entry!r} has no package and version")
                target.add((entry["package"], entry["version"]))
                if kind == "linked":
                    names = entry.get("files")
                    if not isinstance(names, list) or not all(map(strings, names)):
                        fail(f"{where}: {kind} entry {entry['package']} has no list of files")
                    files |= {(name, entry["package"], entry["version"]) for name in names}
        if not linked and not built_into:
            fail(f"{where}: {key[0]} {key[1]} is neither linked nor built into a package")
        found[key] = {"licences": licences, "linked": linked, "files": files,
                      "built_into": built_into}
    return found


def library_component(source, version, parts):
    reference = purl(source, version, "source")
    properties = [{"name": PROPERTY_LINKED, "value": f"{package} (= {package_version})"}
                  for package, package_version in sorted(parts["linked"])]
    properties += [{"name": PROPERTY_BUILT_INTO, "value": f"{package} (= {package_version})"}
                   for package, package_version in sorted(parts["built_into"])]
    component = {"type": "library", "name": source, "version": version, "purl": reference,
                 "bom-ref": reference, "properties": properties}
    if parts["licences"]:
        component["licenses"] = [{"license": {kind: value}}
                                 for kind, value in sorted(parts["licences"])]
    if parts["files"]:
        component["evidence"] = {"occurrences": [
            {"location": name, "additionalContext": f"{package} (= {package_version})"}
            for name, package, package_version in sorted(parts["files"])]}
    return component


def release_licence():
    # The licence that the document claims, held to the one that ships.
    first = (ROOT / "LICENSE").read_text(encoding="utf-8").splitlines()[:1]
    if first != ["MIT License"]:
        raise Stop(f"{ROOT / 'LICENSE'} starts {first}, not 'MIT License': "
                   "give scripts/lib/tools sbom the licence's SPDX id")
    return [{"license": {"id": LICENCE}}]


def document(out, arguments, home=""):
    version, epoch, commit, tools = read_buildinfo(out)
    name = names.sbom(version)
    licences = release_licence()
    published = sorted(path.name for path in out.iterdir()
                       if path.name not in (names.SUMS, name, f".{name}.draft")
                       and not path.name.endswith(".asc"))
    for entry in published:
        if not (out / entry).is_file():
            raise Stop(f"{out / entry}: not a file, in the release folder")

    packages = {}
    for argument in arguments:
        package, equals, components = argument.partition("=")
        if not equals or not package or not components:
            raise Stop(f"{argument!r} is not PACKAGE=COMPONENTS_JSON")
        if package not in published:
            raise Stop(f"{package}: no such published file in {out}")
        if package in packages:
            raise Stop(f"{package}: given twice")
        packages[package] = components

    libraries, dependencies, files = {}, [], []
    for entry in published:
        data = (out / entry).read_bytes()
        component = {"type": "file", "name": entry, "bom-ref": f"file:{entry}",
                     "hashes": sha256(data)}
        if entry in packages:
            inside, program = program_in(out / entry)
            reference = f"{entry}#{inside}"
            component["components"] = [{
                "type": "application", "name": "quendal", "version": version,
                "bom-ref": reference, "hashes": sha256(program), "licenses": licences,
                "evidence": {"occurrences": [{"location": inside}]}}]
            own = read_components(packages[entry])
            for key, parts in own.items():
                merged = libraries.setdefault(key, {kind: set() for kind in parts})
                for kind, values in parts.items():
                    merged[kind] |= values
            dependencies.append({"ref": reference,
                                 "dependsOn": sorted(purl(*key, "source") for key in own)})
        files.append(component)

    library_components = [library_component(*key, parts)
                          for key, parts in sorted(libraries.items())]
    # A component with no dependencies of its own is in the graph, empty.
    dependencies += [{"ref": component["bom-ref"], "dependsOn": []}
                     for component in library_components]
    release = {"type": "application", "name": "quendal", "version": version,
               "bom-ref": f"quendal@{version}", "licenses": licences}
    if home:
        release["externalReferences"] = [{"type": "website", "url": home}]
    if commit:
        release["properties"] = [{"name": "quendal:commit", "value": commit}]
    timestamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    bom = {
        "$schema": "http://cyclonedx.org/schema/bom-1.6.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.6",
        "version": 1,
        "metadata": {
            "timestamp": timestamp.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "lifecycles": [{"phase": "build"}],
            "component": release,
            "tools": {"components": [tool_component(*tool) for tool in tools]},
        },
        "components": files + library_components,
        "dependencies": sorted(dependencies, key=lambda d: d["ref"]),
    }
    digest = hashlib.sha256(serialise(bom).encode("utf-8")).hexdigest()
    bom["serialNumber"] = f"urn:uuid:{uuid.uuid5(NAMESPACE, f'sbom {digest}')}"
    return name, serialise(bom)


def serialise(bom):
    return json.dumps(bom, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def main(arguments):
    if len(arguments) < 1 or arguments[0].startswith("--"):
        sys.exit("usage: sbom OUT_DIR [--home=URL] PACKAGE=COMPONENTS_JSON...")
    out = pathlib.Path(arguments[0])
    # verify-release gives the arguments after OUT_DIR as scripts/package
    # wrote them down: the option may stand anywhere among them.
    home, packages = "", []
    for argument in arguments[1:]:
        if argument.startswith("--home="):
            home = argument.removeprefix("--home=")
        else:
            packages.append(argument)
    try:
        if not out.is_dir():
            raise Stop(f"{out}: no such folder")
        name, text = document(out, packages, home)
    except Stop as stop:
        sys.exit(f"sbom: {stop}")
    # Whole or not at all: a stop above leaves no document.
    draft = out / f".{name}.draft"
    try:
        draft.write_text(text, encoding="utf-8")
        os.replace(draft, out / name)
    finally:
        draft.unlink(missing_ok=True)
    print(out / name)

