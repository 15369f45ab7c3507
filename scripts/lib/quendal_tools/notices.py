"""The licence notices of a static program, from what its link took: each
linked file's Debian package (scripts/lib/owning-packages) and dpkg's record of
it, the source package at its exact version and the sources that its
Built-Using names, their copyright files and the common licences that those
refer to. It writes NOTICES, the .deb's Built-Using and components.json.
Errors stop the program, "notices: " and the reason."""
import json
import pathlib
import re
import subprocess
import sys

from . import link_map

ROOT = pathlib.Path(__file__).resolve().parents[3]
LICENCES = pathlib.Path("/usr/share/common-licenses")
RULE = "=" * 76


def fail(message):
    sys.exit(f"notices: {message}")


def own(path, link_dir, build):
    """Whether a linked file is this project's: a temporary object of
    link-time optimisation, one of the linker's own pseudo inputs, or a file
    of the build tree or of the source tree. A relative path that names no
    file from where the link ran stops it: the map was read from the wrong
    folder, and its paths would name other files."""
    if link_map.made_by_the_link(path):
        return True
    real = link_dir / path
    if not pathlib.PurePath(path).is_absolute() and not real.exists():
        fail(f"the link map names {path}, which is no file from {link_dir}: "
             "LINK_DIR must be the folder that the link ran in")
    real = real.resolve()
    return any(real.is_relative_to(top) for top in (link_dir.resolve(), build.resolve(), ROOT))


def query_owners(files):
    owners = subprocess.run([ROOT / "scripts/lib/owning-packages", *files], capture_output=True,
                            text=True)
    if owners.returncode != 0:
        fail(owners.stderr.strip())
    held = {}
    for line in owners.stdout.splitlines():
        package, path = line.split(" ", 1)
        held.setdefault(path, []).append(package)
    return held


def package_fields(packages):
    """{package: (version, source, source version, Built-Using)}."""
    fields = subprocess.run(
        ["dpkg-query", "-W", "-f=${binary:Package}\t${Version}\t${source:Package}\t"
         "${source:Version}\t${Built-Using}\n", *packages], capture_output=True, text=True)
    if fields.returncode != 0:
        fail(fields.stderr.strip())
    rows = [line.split("\t") for line in fields.stdout.splitlines()]
    return {row[0]: tuple(row[1:]) for row in rows}


def built_using_sources(package, field):
    """The (source, version) pairs that a package's Built-Using names, in
    its order. Debian writes each as "source (= version)", comma-separated."""
    sources = []
    for entry in field.split(","):
        if not entry.strip():
            continue
        named = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)\s*\(\s*=\s*([^\s()]+)\s*\)\s*", entry)
        if not named:
            fail(f"the Built-Using of {package} holds {entry.strip()!r}, "
                 "not \"source (= version)\"")
        sources.append(named.groups())
    return sources


def gather(owners, fields):
    """One component per source package at its version, whether the link
    took its files or a package whose files it took names it in its
    Built-Using: {(source, version): {"linked": {(package, version):
    [paths]}, "built_into": {(package, version)}}}."""
    components = {}

    def component(key):
        return components.setdefault(key, {"linked": {}, "built_into": set()})

    for path, packages in owners.items():
        for package in packages:
            version, source, source_version, built_using = fields[package]
            component((source, source_version))["linked"].setdefault(
                (package, version), []).append(path)
            for named in built_using_sources(package, built_using):
                component(named)["built_into"].add((package, version))
    return components


def copyright_file(package):
    path = pathlib.Path("/usr/share/doc", package.split(":")[0], "copyright")
    if not path.is_file():
        fail(f"{package} has no {path}")
    return path


def licence_texts(text):
    """The common licences that a copyright file refers to by path, by the
    name of the file that holds each (GPL is GPL-3's link)."""
    found = set()
    for name in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])",
                           text):
        path = LICENCES / name
        if path.is_file():
            found.add(path.resolve().name)
    return found


def licence_names(text, texts):
    """The licences that a copyright file names: its License fields where it
    is machine-readable, else the common licences that it refers to."""
    names = short_names(text)
    if names:
        return names
    if texts:
        return [f"see its copyright file below, which refers to {', '.join(sorted(texts))}"]
    return ["see its copyright file below"]


def short_names(text):
    """The License fields of a machine-readable copyright file, as written,
    sorted; none for a file in another form."""
    if not text.startswith("Format:"):
        return []
    return sorted({name.strip() for name in re.findall(r"^License:[ \t]*(\S[^\n]*)$", text,
                                                        flags=re.M)})


# Debian's standard licence short names that each name one SPDX licence,
# matched regardless of case as Debian matches them.
SPDX = {name.casefold(): spdx for name, spdx in [
    *((f"{family}-{version}{later}", f"{family}-{version}{'' if '.' in version else '.0'}-"
       f"{'or-later' if later else 'only'}")
      for family, versions in [("GPL", ["1", "2", "3"]), ("LGPL", ["2", "2.1", "3"]),
                               ("AGPL", ["3"]), ("GFDL", ["1.1", "1.2", "1.3"])]
      for version in versions for later in ["", "+"]),
    ("Apache-1.0", "Apache-1.0"), ("Apache-1.1", "Apache-1.1"), ("Apache-2.0", "Apache-2.0"),
    ("Artistic-2.0", "Artistic-2.0"), ("BSD-2-clause", "BSD-2-Clause"),
    ("BSD-3-clause", "BSD-3-Clause"), ("BSD-4-clause", "BSD-4-Clause"), ("CC0-1.0", "CC0-1.0"),
    ("Expat", "MIT"), ("ISC", "ISC"), ("MPL-1.1", "MPL-1.1"), ("MPL-2.0", "MPL-2.0"),
    ("Zlib", "Zlib"), ("ZPL-2.0", "ZPL-2.0"), ("ZPL-2.1", "ZPL-2.1")]}


def licence_entries(text):
    """The licences of a copyright file for the components file, as
    ("id", SPDX id) or ("name", name): each short name of a machine-readable
    file (a field that joins several with "and" or "or" gives each), else
    each common licence that it refers to."""
    names = {part for name in short_names(text)
             for part in re.split(r",?[ \t]+(?:and|or)[ \t]+", name)}
    if names:
        return {("id", SPDX[name.casefold()]) if name.casefold() in SPDX else ("name", name)
                for name in names}
    return {("name", name) for name in licence_texts(text)}


def snapshot(source, version):
    return f"https://snapshot.debian.org/package/{source}/{version}/"


def relink_note(source, version, preset, carrier):
    head = f"""This component is the C library, under the GNU Lesser General Public
License. Its exact source is the Debian source package {source} at version
{version}, which Debian's snapshot archive keeps at
  {snapshot(source, version)}
"""
    if carrier:
        head += f"""The link took libc.a from {carrier[0]} {carrier[1]}, which was
built from that source (its Built-Using names it).
"""
    if preset:
        return head + f"""To run this program with a changed C library, rebuild it from the release's
source: check out the commit that the release's BUILDINFO names, install
the tools at the versions that BUILDINFO lists, build the changed library,
and link against it by putting the folder that holds its libc.a and crt*.o
files first on the linker's search path:
  cmake --preset {preset} -DCMAKE_EXE_LINKER_FLAGS="-B/path/to/lib -L/path/to/lib"
  cmake --build --preset {preset} --target quendal
The program is then build/{preset}/quendal. The link map beside it
(quendal.map) shows which library files the link took."""
    return head + """To run this program with a changed C library, rebuild it from the same
source with the same tools (this file names the versions of the libraries
that it took), build the changed library, and link against it by putting
the folder that holds its libc.a and crt*.o files first on the linker's
search path: configure a new build folder with the options and flags that
this program's build was configured with, its linker flags followed by
these, and build quendal:
  cmake -S SOURCE -B BUILD OPTIONS... -DCMAKE_EXE_LINKER_FLAGS="FLAGS... -B/path/to/lib -L/path/to/lib"
  cmake --build BUILD --target quendal
The program is then BUILD/quendal. The link map beside it (quendal.map)
shows which library files the link took."""


def write(path, text):
    written = path.with_name(path.name + ".new")
    written.write_text(text, encoding="utf-8")
    written.replace(path)


def c_libraries(components, fields):
    """{component that is the C library: (package, version) of the libc.a
    that the link took where that package was built from another source}.
    A package that names glibc in its Built-Using holds a libc.a built from
    glibc: that is the C library, whose source the relinking note names."""
    found = {}
    for key, component in components.items():
        for (package, version), paths in component["linked"].items():
            if any(pathlib.PurePath(path).name == "libc.a" for path in paths):
                glibc = [named for named in built_using_sources(package, fields[package][3])
                         if named[0] == "glibc"]
                found[glibc[0] if glibc else key] = (package, version) if glibc else None
    return found


def copyright_texts(packages):
    """{copyright text: [its paths]} of the given packages, in their order:
    binary packages of one source often share one copyright file."""
    texts = {}
    for package in packages:
        copyright = copyright_file(package)
        texts.setdefault(copyright.read_text(encoding="utf-8"), []).append(str(copyright))
    return texts


def section(key, component, linked, fields, preset, c_library):
    """A component's part of NOTICES, and the common licences that the
    copyright files printed in it refer to."""
    source, source_version = key
    lines = [RULE, f"Component: {source} {source_version} (Debian source package)", ""]
    if component["linked"]:
        lines.append("Linked in from:")
        for (package, version), paths in sorted(component["linked"].items()):
            lines.append(f"  {package} {version}:")
            for path in sorted(paths):
                count = len(linked[path])
                taken = f" ({count} member{'s' if count != 1 else ''})" if count else ""
                lines.append(f"    {path}{taken}")
        lines.append("")
    built_into = sorted(component["built_into"])
    if built_into:
        lines += ["Built into these packages, whose Built-Using names it: its code reached",
                  "this program through their files, listed under their own components:"]
        for package, version in built_into:
            lines.append(f"  {package} {version} (under {' '.join(fields[package][1:3])})")
        lines.append("")
    copyrights = copyright_texts(package for package, _ in sorted(component["linked"]))
    refers = set().union(*(licence_texts(text) for text in copyrights))
    names = set().union(*(licence_names(text, refers) for text in copyrights))
    # The terms of the packages that name it, whose copyright files are
    # printed in their own sections.
    elsewhere = {text: paths for text, paths in copyright_texts(
        package for package, _ in built_into).items() if text not in copyrights}
    for text, paths in elsewhere.items():
        holders = [package for package, _ in built_into if str(copyright_file(package)) in paths]
        texts = licence_texts(text)
        names |= set(short_names(text)) or {
            f"see the copyright file of {' and '.join(holders)}"
            + (f", which refers to {', '.join(sorted(texts))}" if texts else "")}
    # A phrase that refers to a copyright file stands apart from the names.
    phrases = sorted(name for name in names if name.startswith("see "))
    listed = ", ".join(sorted(names - set(phrases)))
    lines += [f"Licences: {'; '.join(filter(None, [listed, *phrases]))}", "",
              f"Source: {snapshot(source, source_version)}", ""]
    if key in c_library:
        lines += [relink_note(source, source_version, preset, c_library[key]), ""]
    for text, paths in copyrights.items():
        lines += [f"Copyright notices and terms ({', '.join(paths)}):", "",
                  text.rstrip("\n"), ""]
    if elsewhere:
        lines.append("Copyright notices and terms: those of the packages that it is built into,")
        lines.append("printed in full under their own components:")
        for package, _ in built_into:
            copyright = copyright_file(package)
            if copyright.read_text(encoding="utf-8") in elsewhere:
                lines.append(f"  {copyright} (under {' '.join(fields[package][1:3])})")
        lines.append("")
    return "\n".join(lines), refers


def components_document(program, components):
    """The components file: sorted keys, two-space indent, UTF-8."""
    entries = []
    for (source, version), component in sorted(components.items()):
        packages = [package for package, _ in sorted(component["linked"])]
        packages += [package for package, _ in sorted(component["built_into"])]
        licences = set().union(*(licence_entries(text) for text in copyright_texts(packages)))
        entries.append({
            "source": source, "version": version,
            "licences": [{kind: value} for kind, value in sorted(licences)],
            "linked": [{"package": package, "version": package_version, "files": sorted(paths)}
                       for (package, package_version), paths
                       in sorted(component["linked"].items())],
            "built_into": [{"package": package, "version": package_version}
                           for package, package_version in sorted(component["built_into"])]})
    return json.dumps({"program": program, "components": entries}, ensure_ascii=False,
                      indent=2, sort_keys=True) + "\n"

# What a wrong command line prints.
USAGE = """Writes a static program's licence notices from its link map:
notices [--preset NAME] [--components FILE] MAP LINK_DIR NOTICES [BUILT_USING]

MAP is the map that the linker wrote (-Wl,-Map) at the top of the build
tree, LINK_DIR the folder that the linker ran in (the map's relative paths
start there; a relative path that names no file from there stops it). NAME
is the preset that configured the build, which the C library's relinking
recipe names; without one the recipe starts from the build's own configure
line. Every archive member and object that the link took and that is not
this project's own is traced to the Debian package that holds it
(scripts/lib/owning-packages), its source package at the exact version, and its
copyright file. A package built from other sources too names them in its
own Built-Using: each of those, at its version, is a component as well,
whose terms are those of the copyright files of the packages that name it.
NOTICES gets this project's LICENSE, then one section per component, then
every licence text under /usr/share/common-licenses that a copyright file
refers to. BUILT_USING, when given, gets the field that Debian asks of a
package that links those sources statically: "source (= version), ...".
FILE, when given, gets the same components as JSON, for the release's
bill of materials: each source and version, its licences (SPDX ids where
the copyright file is machine-readable and names a standard licence, else
names), the packages and files that the link took, and the packages whose
Built-Using names it.

Nothing in the output depends on the build's path or time, and everything
is sorted, so one tree on one machine gives the same bytes. A linked file
that no package holds stops it, named."""



def main(usage):
    """The program: USAGE is what a wrong command line prints."""
    args = sys.argv[1:]
    options = {}
    while args[:1] in (["--preset"], ["--components"]) and len(args) > 1:
        options[args[0]], args = args[1], args[2:]
    if len(args) not in (3, 4):
        sys.exit(usage)
    preset = options.get("--preset")
    map_path, link_dir, output = (pathlib.Path(arg) for arg in args[:3])
    built_using = pathlib.Path(args[3]) if len(args) == 4 else None
    program = map_path.stem
    linked = {}
    try:
        linked_files = link_map.linked_files(map_path)
    except link_map.LinkMapError as error:
        fail(error)
    for path, members in linked_files.items():
        if not own(path, link_dir, map_path.parent):
            real = str((link_dir / path).resolve())
            linked.setdefault(real, set()).update(members)
    owners = query_owners(sorted(linked))
    fields = package_fields(sorted({p for packages in owners.values() for p in packages}))
    components = gather(owners, fields)
    c_library = c_libraries(components, fields)

    sections = []
    all_texts = set()
    for key, component in sorted(components.items()):
        text, refers = section(key, component, linked, fields, preset, c_library)
        sections.append(text)
        all_texts |= refers

    licence = (ROOT / "LICENSE").read_text(encoding="utf-8").rstrip("\n")
    head = f"""Notices for {program}

{program} is part of Quendal, under this licence:

{licence}

The program is statically linked: it also holds code from the components
below, each a Debian source package at its exact version, under its own
terms. Each lists the files that the link took from it, the licences that
its copyright file names, where its exact source is kept, and its copyright
file in full. The licence texts that those files refer to follow them.
"""
    if any(component["built_into"] for component in components.values()):
        head += """A component that a linked package was built from, as that package's
Built-Using says, lists that package instead of files, and refers to its
copyright file, which is printed under that package's own component.
"""
    tail = [RULE, "Licence texts referred to above", ""]
    for name in sorted(all_texts):
        text = (LICENCES / name).read_text(encoding="utf-8")
        tail += [RULE, f"{LICENCES / name}", "", text.rstrip("\n"), ""]
    write(output, "\n".join([head, *sections, *tail]))
    if built_using:
        write(built_using, ", ".join(f"{source} (= {version})"
                                     for source, version in sorted(components)) + "\n")
    if "--components" in options:
        write(pathlib.Path(options["--components"]), components_document(program, components))
