#!/usr/bin/env python3
"""Checks a static build's notices: check_notices.py BUILD_DIR LINK_DIR
[PRESET], where LINK_DIR is the folder that the link of quendal ran in and
PRESET the preset that configured the build, if one did. NOTICES must start
with the project's licence and hold one section for each Debian source
package whose files the link map of quendal shows, and for each source that
those packages' own Built-Using names, and no other: each names its exact
version, the linked files or the packages that it is built into, where that
source is kept, and its binary packages' copyright files in full (a source
that is only built into others refers to theirs instead); every licence
text that those files refer to follows. The C library's section, and only
it, says how to relink against a changed one, with this build's preset, or
else from the build's own configure line, and names the C library's own
source: glibc where the package of libc.a was built from it.
debian/built-using (Linux) must name exactly those sources at those
versions, and components.json those sources with those packages and files,
and licences that the copyright files name. Writing the notices again gives
the same bytes."""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import linked_sources  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
build, link_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
preset = sys.argv[3] if len(sys.argv) > 3 else ""
link_map = build / "quendal.map"
notices = (build / "NOTICES").read_text(encoding="utf-8")
problems = []
rule = "=" * 76

expected = linked_sources.components(link_map, link_dir)
licence = (ROOT / "LICENSE").read_text(encoding="utf-8").rstrip("\n")
head, *parts = notices.split(f"\n{rule}\n")
if not head.startswith("Notices for quendal\n") or licence not in head:
    problems.append("NOTICES does not start with the project's licence")

sections = {}
for part in parts:
    match = re.match(r"Component: (\S+) (\S+) \(Debian source package\)\n", part)
    if match:
        sections[match.groups()] = part
if sorted(sections) != sorted(expected):
    problems.append(f"NOTICES has sections for {sorted(sections)}, "
                    f"the link took {sorted(expected)}")


def copyright_text(package):
    return pathlib.Path("/usr/share/doc", package.split(":")[0], "copyright").read_text(
        encoding="utf-8")


def common_licences(text):
    return {pathlib.Path("/usr/share/common-licenses", name).resolve()
            for name in re.findall(r"/usr/share/common-licenses/([\w.+-]*\w)", text)
            if pathlib.Path("/usr/share/common-licenses", name).is_file()}


# Identifiers of the SPDX licence list that Debian's standard short names
# stand for.
SPDX_IDS = {
    *(f"{family}-{version}-{kind}" for family, versions in [
        ("GPL", ["1.0", "2.0", "3.0"]), ("LGPL", ["2.0", "2.1", "3.0"]), ("AGPL", ["3.0"]),
        ("GFDL", ["1.1", "1.2", "1.3"])] for version in versions for kind in ["only", "or-later"]),
    "Apache-1.0", "Apache-1.1", "Apache-2.0", "Artistic-2.0", "BSD-2-Clause", "BSD-3-Clause",
    "BSD-4-Clause", "CC0-1.0", "ISC", "MIT", "MPL-1.1", "MPL-2.0", "Zlib", "ZPL-2.0", "ZPL-2.1"}


def spdx_form(short):
    """The SPDX id that a Debian short name stands for, if any: a GNU
    licence by its version, "+" for "or any later version"; Expat, which
    SPDX calls MIT; a name that is an SPDX id but for case."""
    gnu = re.fullmatch(r"(A?GPL|LGPL|GFDL)-(\d+)(\.\d+)?(\+?)", short, flags=re.I)
    if gnu:
        family, major, minor, later = gnu.groups()
        short = f"{family}-{major}{minor or '.0'}-{'or-later' if later else 'only'}"
    elif short.lower() == "expat":
        short = "MIT"
    return next((known for known in SPDX_IDS if known.lower() == short.lower()), None)


def licence_problems(licences, texts):
    """What is wrong with a component's licences, given the copyright files
    of its packages: a machine-readable file's each short name (of a field
    that joins several, each) as its SPDX id where it stands for one, else
    as the name; another file's each common licence as a name."""
    if not isinstance(licences, list) or not licences:
        return [f"licences {licences!r}"]
    problems, entries = [], []
    for item in licences:
        if isinstance(item, dict) and len(item) == 1 and set(item) <= {"id", "name"} \
                and isinstance(next(iter(item.values())), str):
            entries.extend(item.items())
        else:
            problems.append(f"licence {item!r} is neither an id nor a name")
    if entries != sorted(set(entries)):
        problems.append("the licences are not sorted and distinct")
    ids = {value for kind, value in entries if kind == "id"}
    names = {value for kind, value in entries if kind == "name"}
    shorts, common = set(), set()
    for text in texts:
        fields = re.findall(r"^License:[ \t]*(\S.*?)[ \t]*$", text, flags=re.M) \
            if text.startswith("Format:") else []
        parts = {part for field in fields for part in re.split(r",?\s(?:and|or)\s", field)}
        if parts:
            shorts |= parts
        else:
            common |= {path.name for path in common_licences(text)}
    for known in sorted(ids - {spdx_form(short) for short in shorts}):
        problems.append(f"{known} stands for no licence of the copyright files"
                        if known in SPDX_IDS else f"{known} is no SPDX licence id")
    for name in sorted(names - shorts - common):
        problems.append(f"the copyright files name no licence {name!r}")
    for short in sorted(shorts):
        if spdx_form(short) and short in names:
            problems.append(f"{short} is given as a name, not as {spdx_form(short)}")
        elif spdx_form(short) and spdx_form(short) not in ids:
            problems.append(f"{short} is not given as {spdx_form(short)}")
        elif not spdx_form(short) and short not in names:
            problems.append(f"{short} is missing")
    for name in sorted(common - names):
        problems.append(f"{name} is missing")
    return problems


# The source that the relinking note must name: the C library's own, which
# the package of libc.a names in its Built-Using when it was built from it.
c_library = None
for key, entry in expected.items():
    for (package, _), paths in entry["linked"].items():
        if any(pathlib.Path(path).name == "libc.a" for path in paths):
            glibc = [named for named, other in expected.items() if named[0] == "glibc"
                     and package in (built for built, _ in other["built_into"])]
            c_library = glibc[0] if glibc else key
notes = notices.count("This component is the C library")
if notes != (1 if c_library else 0):
    problems.append(f"NOTICES holds {notes} relinking notes, for {c_library or 'no C library'}")

referred = set()
for (source, version), entry in sorted(expected.items()):
    section = sections.get((source, version), "")
    if f"Source: https://snapshot.debian.org/package/{source}/{version}/\n" not in section:
        problems.append(f"{source}: no source address at {version}")
    for (package, package_version), paths in entry["linked"].items():
        if f"\n  {package} {package_version}:\n" not in section:
            problems.append(f"{source}: does not name {package} {package_version}")
        for path in paths:
            if f"\n    {path}" not in section:
                problems.append(f"{source}: does not name the linked {path}")
        text = copyright_text(package)
        if text.rstrip("\n") not in section:
            problems.append(f"{source}: lacks the copyright file of {package}")
        referred |= common_licences(text)
    printed_here = {copyright_text(package) for package, _ in entry["linked"]}
    for package, package_version in entry["built_into"]:
        if f"\n  {package} {package_version} " not in section:
            problems.append(f"{source}: does not name {package} {package_version}, "
                            "whose Built-Using names it")
        path = pathlib.Path("/usr/share/doc", package.split(":")[0], "copyright")
        if f"\n  {path} " not in section:
            problems.append(f"{source}: does not refer to the copyright file of {package}")
        text = copyright_text(package)
        if text not in printed_here and text.rstrip("\n") in section:
            problems.append(f"{source}: prints the copyright file of {package} again")
    if (source, version) == c_library:
        if preset:
            needed = ["BUILDINFO", f"cmake --preset {preset} -DCMAKE_EXE_LINKER_FLAGS=",
                      f"cmake --build --preset {preset} --target quendal"]
            wrong = []
        else:  # no release's record, no preset: the build's own configure line
            needed = ["cmake -S SOURCE -B BUILD OPTIONS... -DCMAKE_EXE_LINKER_FLAGS=",
                      "cmake --build BUILD --target quendal"]
            wrong = ["BUILDINFO", "--preset"]
        note = section.split("This component is the C library", 1)[-1]
        note = note.split("\nCopyright notices and terms", 1)[0]
        needed += ["GNU Lesser General Public",
                   f"the Debian source package {source} at version {version},",
                   f"https://snapshot.debian.org/package/{source}/{version}/"]
        for text in needed:
            if text not in " ".join(note.split()):
                problems.append(f"{source}: the C library's relinking note lacks {text!r}")
        for text in wrong:
            if text in note:
                problems.append(f"{source}: the relinking note of a build without a preset "
                                f"names {text!r}")

texts = notices.split(f"\n{rule}\nLicence texts referred to above\n", 1)[-1]
for path in sorted(referred):
    text = path.read_text(encoding="utf-8").rstrip()
    if f"\n{rule}\n{path}\n\n{text}\n" not in f"\n{texts}":
        problems.append(f"NOTICES lacks the text of {path}")

if (build / "debian/built-using").exists():
    field = (build / "debian/built-using").read_text(encoding="utf-8").strip()
    want = linked_sources.built_using(link_map, link_dir)
    if field != want:
        problems.append(f"Built-Using is {field!r}, dpkg says {want!r}")

components_file = build / "components.json"
components = json.loads(components_file.read_text(encoding="utf-8"))
if components_file.read_text(encoding="utf-8") != json.dumps(
        components, ensure_ascii=False, indent=2, sort_keys=True) + "\n":
    problems.append("components.json is not written with sorted keys, an indent of 2 "
                    "and a newline at its end")
if components.get("program") != "quendal":
    problems.append(f"components.json is of {components.get('program')!r}")
listed = {(c["source"], c["version"]): c for c in components.get("components", [])}
if list(listed) != sorted(expected):
    problems.append(f"components.json lists {list(listed)}, the link took {sorted(expected)}")
for key, entry in sorted(expected.items()):
    component = listed.get(key, {})
    linked = sorted((item["package"], item["version"], item["files"])
                    for item in component.get("linked", []))
    want = sorted((package, version, sorted(paths))
                  for (package, version), paths in entry["linked"].items())
    if linked != want:
        problems.append(f"components.json: {key} is linked from {linked}, not {want}")
    built_into = sorted((item["package"], item["version"])
                        for item in component.get("built_into", []))
    if built_into != sorted(entry["built_into"]):
        problems.append(f"components.json: {key} is built into {built_into}, "
                        f"not {sorted(entry['built_into'])}")
    packages = [package for package, _ in [*entry["linked"], *entry["built_into"]]]
    for problem in licence_problems(component.get("licences"),
                                    [copyright_text(package) for package in packages]):
        problems.append(f"components.json: {key}: {problem}")

with tempfile.TemporaryDirectory() as scratch:
    again = pathlib.Path(scratch, "NOTICES")
    subprocess.run([ROOT / "scripts/lib/tools", "notices", *(["--preset", preset] if preset else []),
                    "--components", again.with_name("components.json"),
                    link_map, link_dir, again], check=True)
    if again.read_text(encoding="utf-8") != notices:
        problems.append("NOTICES written again differs")
    if again.with_name("components.json").read_bytes() != components_file.read_bytes():
        problems.append("components.json written again differs")

print(f"NOTICES: {len(notices)} characters, components "
      f"{', '.join(f'{s} {v}' for s, v in sorted(sections))}; components.json: "
      f"{len(listed)} components")
if problems:
    sys.exit("; ".join(problems))
