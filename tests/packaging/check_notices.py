#!/usr/bin/env python3
"""Checks a static build's notices: check_notices.py BUILD_DIR LINK_DIR
[PRESET], where LINK_DIR is the folder that the link of quendal ran in and
PRESET the preset that configured the build, if one did. NOTICES must start
with the project's licence and hold one section for each Debian source
package whose files the link map of quendal shows, and no other: each names
its exact version, the linked files, where that source is kept, and its
binary packages' copyright files in full; every licence text that those
files refer to follows. The C library's section says how to relink against
a changed one, with this build's preset, or else from the build's own
configure line. debian/built-using (Linux) must name exactly those sources
at those versions. Writing the notices again gives the same bytes."""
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

referred = set()
for (source, version), packages in sorted(expected.items()):
    section = sections.get((source, version), "")
    if f"Source: https://snapshot.debian.org/package/{source}/{version}/\n" not in section:
        problems.append(f"{source}: no source address at {version}")
    for package, paths in packages.items():
        if f"\n  {package} " not in section:
            problems.append(f"{source}: does not name {package}")
        for path in paths:
            if f"\n    {path}" not in section:
                problems.append(f"{source}: does not name the linked {path}")
        copyright = pathlib.Path("/usr/share/doc", package.split(":")[0], "copyright")
        text = copyright.read_text(encoding="utf-8")
        if text.rstrip("\n") not in section:
            problems.append(f"{source}: lacks the copyright file of {package}")
        referred |= {pathlib.Path("/usr/share/common-licenses", name).resolve()
                     for name in re.findall(r"/usr/share/common-licenses/([\w.+-]*\w)", text)
                     if pathlib.Path("/usr/share/common-licenses", name).is_file()}
    if any(pathlib.Path(p).name == "libc.a" for paths in packages.values() for p in paths):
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
        for text in ["GNU Lesser General Public", *needed]:
            if text not in note:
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

with tempfile.TemporaryDirectory() as scratch:
    again = pathlib.Path(scratch, "NOTICES")
    subprocess.run([ROOT / "scripts/notices", *(["--preset", preset] if preset else []),
                    link_map, link_dir, again], check=True)
    if again.read_text(encoding="utf-8") != notices:
        problems.append("NOTICES written again differs")

print(f"NOTICES: {len(notices)} characters, components "
      f"{', '.join(f'{s} {v}' for s, v in sorted(sections))}")
if problems:
    sys.exit("; ".join(problems))
