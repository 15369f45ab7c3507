#!/usr/bin/env python3
"""scripts/lib/tools sbom on a small release made here: two .deb (gzip and xz data,
made by dpkg-deb), a Linux tarball, a .zip, a source tarball, BUILDINFO and
components files written by hand. The same inputs give the same bytes from
any folder, in any argument order; the serial number follows the content;
every published file and each package's program has its own hash; each
source is one component with its purl, licences and packages, and each
program depends on its own; a source left out of a components file is
missing from the document, which check_sbom's comparison reports; the
inputs that it cannot read stop it, named, and the CycloneDX validator
(scripts/lib/sbom-validator) rejects an invalid field by its JSON path: that
case alone runs as "test_sbom.py validator", and the others without it."""
import copy
import hashlib
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
SCRIPTS = HERE.parent.parent / "scripts"
LIB = SCRIPTS / "lib"
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE))
import check_sbom  # noqa: E402

sys.path.insert(0, str(HERE.parent / "support"))
from facts import run_as_ctest_reads  # noqa: E402

if not shutil.which("dpkg-deb"):
    print("skipped: no dpkg-deb here (it makes the fixtures)")
    sys.exit(77)

EPOCH = 1765965600
BUILDINFO = f"""Format: 1.0
Source: quendal
Version: 2.1
Commit: 0123456789abcdef0123456789abcdef01234567
Source-Date-Epoch: {EPOCH}
Build-Architecture: amd64
Installed-Build-Depends:
 cmake (= 3.25.1-1),
 git (= 1:2.39.5-0+deb12u3),
 libc6-dev:i386 (= 2.36-9+deb12u15),
 libstdc++-12-dev-arm64-cross (= 12.2.0-14cross1)
"""
# Each package: the file, how it is made, its program's bytes.
PROGRAMS = {
    "quendal_2.1_amd64.deb": b"\x7fELF the amd64 program\n",
    "quendal_2.1_arm64.deb": b"\x7fELF the arm64 program\n",
    "quendal-2.1-linux-x86_64.tar.gz": b"\x7fELF the amd64 program, tarred\n",
    "quendal-2.1-windows-x64.zip": b"MZ the x64 program\n",
}


def component(source, version, licences, linked=(), built_into=()):
    return {"source": source, "version": version, "licences": licences,
            "linked": [{"package": p, "version": v, "files": list(f)} for p, v, f in linked],
            "built_into": [{"package": p, "version": v} for p, v in built_into]}


GCC_NATIVE = component("gcc-12", "12.2.0-14+deb12u1",
                       [{"id": "GPL-3.0-or-later"}, {"name": "GCC-exception-3.1"}],
                       linked=[("libgcc-12-dev:amd64", "12.2.0-14+deb12u1",
                                ["/usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a"]),
                               ("libstdc++-12-dev:amd64", "12.2.0-14+deb12u1",
                                ["/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"])])
GLIBC_NATIVE = component("glibc", "2.36-9+deb12u15", [{"id": "LGPL-2.1-or-later"}],
                         linked=[("libc6-dev:amd64", "2.36-9+deb12u15",
                                  ["/usr/lib/x86_64-linux-gnu/crt1.o",
                                   "/usr/lib/x86_64-linux-gnu/libc.a"])])
# The components of each build, as scripts/lib/tools notices writes them.
BUILDS = {
    "release": [GCC_NATIVE, GLIBC_NATIVE],
    "linux-arm64": [
        component("cross-toolchain-base", "66", [{"name": "GPL-2"}],
                  linked=[("libc6-dev-arm64-cross", "2.36-8cross1",
                           ["/usr/aarch64-linux-gnu/lib/libc.a"])]),
        component("gcc-12", "12.2.0-14", [{"id": "GPL-3.0-or-later"}],
                  built_into=[("libgcc-12-dev-arm64-cross", "12.2.0-14cross1")]),
        component("glibc", "2.36-8", [{"id": "LGPL-2.1-or-later"}],
                  built_into=[("libc6-dev-arm64-cross", "2.36-8cross1")]),
        # An epoch, and '+' in a version.
        component("zlib", "1:1.2.13.dfsg-1+b1", [{"name": "Zlib"}],
                  linked=[("zlib1g-dev:arm64", "1:1.2.13.dfsg-1+b1",
                           ["/usr/lib/aarch64-linux-gnu/libz.a"])]),
    ],
    "windows-x64": [
        GCC_NATIVE,
        component("mingw-w64", "10.0.0-3", [{"name": "BSD-3-clause-MinGW-w64"},
                                            {"id": "ZPL-2.1"}],
                  linked=[("mingw-w64-x86-64-dev", "10.0.0-3",
                           ["/usr/x86_64-w64-mingw32/lib/libmsvcrt.a"])]),
    ],
}
PACKAGE_BUILDS = {"quendal_2.1_amd64.deb": "release", "quendal_2.1_arm64.deb": "linux-arm64",
                  "quendal-2.1-linux-x86_64.tar.gz": "release",
                  "quendal-2.1-windows-x64.zip": "windows-x64"}
SBOM = "quendal-2.1.cdx.json"


def deb(path, arch, program, compression):
    with tempfile.TemporaryDirectory() as root:
        root = pathlib.Path(root)
        (root / "DEBIAN").mkdir()
        (root / "DEBIAN/control").write_text(
            f"Package: quendal\nVersion: 2.1\nArchitecture: {arch}\n"
            "Maintainer: t <t@t.invalid>\nDescription: t\n")
        (root / "usr/bin").mkdir(parents=True)
        (root / "usr/bin/quendal").write_bytes(program)
        (root / "usr/share/doc/quendal").mkdir(parents=True)
        (root / "usr/share/doc/quendal/copyright").write_text("MIT\n")
        subprocess.run(["dpkg-deb", "--root-owner-group", f"-Z{compression}", "--build",
                        str(root), str(path)], check=True, capture_output=True)


def tarball(path, members):
    with tarfile.open(path, "w:gz") as tar:
        for name, data in members.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))


def archive(path, members):
    with zipfile.ZipFile(path, "w") as zipped:
        for name, data in members.items():
            zipped.writestr(name, data)


def release(folder):
    """The release folder and, beside it, each build's components file."""
    out = folder / "packages"
    out.mkdir(parents=True)
    deb(out / "quendal_2.1_amd64.deb", "amd64", PROGRAMS["quendal_2.1_amd64.deb"], "gzip")
    deb(out / "quendal_2.1_arm64.deb", "arm64", PROGRAMS["quendal_2.1_arm64.deb"], "xz")
    top = "quendal-2.1-linux-x86_64"
    tarball(out / f"{top}.tar.gz", {f"{top}/quendal": PROGRAMS[f"{top}.tar.gz"],
                                    f"{top}/README.md": b"read me\n"})
    top = "quendal-2.1-windows-x64"
    archive(out / f"{top}.zip", {f"{top}/LICENSE": b"MIT\n",
                                 f"{top}/quendal.exe": PROGRAMS[f"{top}.zip"]})
    # The source tarball holds no program.
    tarball(out / "quendal-2.1.tar.gz", {"quendal-2.1/README.md": b"read me\n",
                                         "quendal-2.1/app/quendal.1": b".TH QUENDAL 1\n"})
    (out / "BUILDINFO").write_text(BUILDINFO)
    (out / "SHA256SUMS").write_text("not listed\n")
    (out / "SHA256SUMS.asc").write_text("not listed\n")
    (out / "quendal-2.1.tar.gz.asc").write_text("not listed\n")
    for build, components in BUILDS.items():
        write_components(folder / build / "components.json", components)
    return out, [f"{package}={folder / build / 'components.json'}"
                 for package, build in PACKAGE_BUILDS.items()]


def write_components(path, components):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"program": "quendal", "components": components}, indent=2))


def sbom(out, arguments, **options):
    return subprocess.run([LIB / "tools", "sbom", str(out), *arguments], capture_output=True,
                          text=True, **options)


def made(out, arguments):
    result = sbom(out, arguments)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return (out / SBOM).read_bytes()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def hashes(component):
    return component["hashes"]


class Fixture(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.work = pathlib.Path(work.name)
        self.out, self.arguments = release(self.work / "one")

    def document(self):
        return json.loads(made(self.out, self.arguments))


class Reproducible(Fixture):
    def test_the_same_inputs_give_the_same_bytes_from_anywhere(self):
        first = made(self.out, self.arguments)
        # Another folder, other times on the files, the arguments reversed,
        # another zone and locale; and the document and a signature beside it.
        other = self.work / "elsewhere/deeper"
        shutil.copytree(self.work / "one", other)
        for path in other.rglob("*"):
            os.utime(path, (1, 1))
        # The components files in another order, their lists reversed.
        for build, components in BUILDS.items():
            reordered = []
            for entry in reversed(components):
                entry = dict(reversed(list(entry.items())))
                entry["linked"] = [{**linked, "files": linked["files"][::-1]}
                                   for linked in reversed(entry["linked"])]
                entry["licences"] = entry["licences"][::-1]
                reordered.append(entry)
            (other / build / "components.json").write_text(
                json.dumps({"components": reordered, "program": "quendal"}))
        arguments = [a.replace(str(self.work / "one"), str(other)) for a in self.arguments]
        (other / "packages/quendal-2.1.cdx.json.asc").write_text("not listed\n")
        result = sbom(other / "packages", arguments[::-1],
                      env={**os.environ, "TZ": "Pacific/Kiritimati", "LC_ALL": "C.UTF-8",
                           "SOURCE_DATE_EPOCH": "0"})
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(first, (other / "packages" / SBOM).read_bytes())
        self.assertEqual(first, made(self.out, self.arguments), "with the document there")

    def test_the_serial_number_follows_the_content(self):
        first = self.document()["serialNumber"]
        self.assertRegex(first, r"^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-"
                                r"[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
        top = "quendal-2.1-windows-x64"
        archive(self.out / f"{top}.zip", {f"{top}/LICENSE": b"MIT, changed\n",
                                          f"{top}/quendal.exe": PROGRAMS[f"{top}.zip"]})
        self.assertNotEqual(first, self.document()["serialNumber"])

    def test_the_time_is_buildinfo_s_in_utc(self):
        result = sbom(self.out, self.arguments, env={**os.environ, "TZ": "America/New_York"})
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual("2025-12-17T10:00:00Z",
                         json.loads((self.out / SBOM).read_bytes())["metadata"]["timestamp"])


class Contents(Fixture):
    def test_every_published_file_has_its_hash(self):
        files = {c["name"]: hashes(c) for c in self.document()["components"]
                 if c["type"] == "file"}
        published = {p.name: [{"alg": "SHA-256", "content": sha256(p.read_bytes())}]
                     for p in self.out.iterdir()
                     if p.name not in ("SHA256SUMS", SBOM) and not p.name.endswith(".asc")}
        self.assertEqual(published, files)
        self.assertEqual(["BUILDINFO", "quendal-2.1-linux-x86_64.tar.gz",
                          "quendal-2.1-windows-x64.zip", "quendal-2.1.tar.gz",
                          "quendal_2.1_amd64.deb", "quendal_2.1_arm64.deb"], sorted(files))

    def test_each_package_nests_its_program(self):
        files = {c["name"]: c for c in self.document()["components"] if c["type"] == "file"}
        for package, program in PROGRAMS.items():
            with self.subTest(package):
                [nested] = files[package]["components"]
                self.assertEqual(("application", "quendal", "2.1"),
                                 (nested["type"], nested["name"], nested["version"]))
                self.assertEqual([{"alg": "SHA-256", "content": sha256(program)}],
                                 hashes(nested))
        for name in ["quendal-2.1.tar.gz", "BUILDINFO"]:
            self.assertNotIn("components", files[name])
        refs = [c["components"][0]["bom-ref"] for c in files.values() if "components" in c]
        self.assertEqual(len(PROGRAMS), len(set(refs)))

    def test_each_source_once_with_its_purl(self):
        libraries = {c["purl"]: c for c in self.document()["components"]
                     if c["type"] == "library"}
        self.assertEqual([
            "pkg:deb/debian/cross-toolchain-base@66?arch=source",
            "pkg:deb/debian/gcc-12@12.2.0-14%2Bdeb12u1?arch=source",
            "pkg:deb/debian/gcc-12@12.2.0-14?arch=source",
            "pkg:deb/debian/glibc@2.36-8?arch=source",
            "pkg:deb/debian/glibc@2.36-9%2Bdeb12u15?arch=source",
            "pkg:deb/debian/mingw-w64@10.0.0-3?arch=source",
            "pkg:deb/debian/zlib@1:1.2.13.dfsg-1%2Bb1?arch=source",
        ], sorted(libraries))
        zlib = libraries["pkg:deb/debian/zlib@1:1.2.13.dfsg-1%2Bb1?arch=source"]
        self.assertEqual(("zlib", "1:1.2.13.dfsg-1+b1", zlib["purl"]),
                         (zlib["name"], zlib["version"], zlib["bom-ref"]))
        # check_sbom's reading: these purls pass, and each way of writing one wrongly fails.
        self.assertEqual([None] * len(libraries), [check_sbom.purl_problem(c)
                                                   for c in libraries.values()])
        for wrong in ["pkg:deb/debian/zlib@1%3A1.2.13.dfsg-1%2Bb1?arch=source",
                      "pkg:deb/debian/zlib@1:1.2.13.dfsg-1+b1?arch=source",
                      "pkg:deb/debian/zlib@1:1.2.13.dfsg-1%2Bb1?arch=amd64",
                      "pkg:deb/debian/zlib@1:1.2.13.dfsg-1%2Bb2?arch=source"]:
            with self.subTest(wrong):
                self.assertIsNotNone(check_sbom.purl_problem({**zlib, "purl": wrong,
                                                              "bom-ref": wrong}))
        # The native compiler's, in two programs: its packages, files and licences once.
        gcc = libraries["pkg:deb/debian/gcc-12@12.2.0-14%2Bdeb12u1?arch=source"]
        self.assertEqual([{"license": {"id": "GPL-3.0-or-later"}},
                          {"license": {"name": "GCC-exception-3.1"}}], gcc["licenses"])
        self.assertEqual([{"name": "quendal:linked-package",
                           "value": "libgcc-12-dev:amd64 (= 12.2.0-14+deb12u1)"},
                          {"name": "quendal:linked-package",
                           "value": "libstdc++-12-dev:amd64 (= 12.2.0-14+deb12u1)"}],
                         gcc["properties"])
        self.assertEqual([{"location": "/usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a",
                           "additionalContext": "libgcc-12-dev:amd64 (= 12.2.0-14+deb12u1)"},
                          {"location": "/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a",
                           "additionalContext": "libstdc++-12-dev:amd64 (= 12.2.0-14+deb12u1)"}],
                         gcc["evidence"]["occurrences"])
        glibc = libraries["pkg:deb/debian/glibc@2.36-8?arch=source"]
        self.assertEqual([{"name": "quendal:built-into-package",
                           "value": "libc6-dev-arm64-cross (= 2.36-8cross1)"}],
                         glibc["properties"])
        self.assertNotIn("evidence", glibc)

    def test_each_program_depends_on_its_build_s_sources(self):
        document = self.document()
        files = {c["name"]: c for c in document["components"] if c["type"] == "file"}
        graph = {d["ref"]: d["dependsOn"] for d in document["dependencies"]}
        for package, build in PACKAGE_BUILDS.items():
            with self.subTest(package):
                ref = files[package]["components"][0]["bom-ref"]
                self.assertEqual(sorted(graph[ref]), graph[ref])
                named = {(c["source"], c["version"]) for c in BUILDS[build]}
                self.assertEqual(named, {
                    next((c["name"], c["version"]) for c in document["components"]
                         if c.get("bom-ref") == r) for r in graph[ref]})
        # The sources are in the graph too, with nothing below them.
        libraries = [c["bom-ref"] for c in document["components"] if c["type"] == "library"]
        self.assertEqual({ref: [] for ref in libraries},
                         {ref: graph[ref] for ref in libraries})

    def test_the_build_tools_are_buildinfo_s(self):
        tools = self.document()["metadata"]["tools"]["components"]
        self.assertEqual([
            # BUILDINFO names the architecture of a Multi-Arch: same package
            # only: the cross one is Architecture: all, not amd64.
            ("application", "cmake", "3.25.1-1", "pkg:deb/debian/cmake@3.25.1-1"),
            ("application", "git", "1:2.39.5-0+deb12u3",
             "pkg:deb/debian/git@1:2.39.5-0%2Bdeb12u3"),
            ("library", "libc6-dev", "2.36-9+deb12u15",
             "pkg:deb/debian/libc6-dev@2.36-9%2Bdeb12u15?arch=i386"),
            ("library", "libstdc++-12-dev-arm64-cross", "12.2.0-14cross1",
             "pkg:deb/debian/libstdc%2B%2B-12-dev-arm64-cross@12.2.0-14cross1"),
        ], [(t["type"], t["name"], t["version"], t["purl"]) for t in tools])

    def test_the_release_is_mit_licensed(self):
        release = self.document()["metadata"]["component"]
        self.assertEqual(("application", "quendal", "2.1", [{"license": {"id": "MIT"}}]),
                         (release["type"], release["name"], release["version"],
                          release["licenses"]))

    def test_a_source_left_out_is_missing_and_the_comparison_says_so(self):
        expected = as_the_oracle_gives(BUILDS["linux-arm64"])
        ref = "quendal_2.1_arm64.deb#usr/bin/quendal"
        self.assertEqual([], check_sbom.compare_dependencies(self.document(), ref, expected))
        write_components(self.work / "one/linux-arm64/components.json",
                         [c for c in BUILDS["linux-arm64"] if c["source"] != "zlib"])
        document = self.document()
        self.assertNotIn("zlib", [c["name"] for c in document["components"]])
        self.assertEqual([f"{ref}: no dependency on zlib 1:1.2.13.dfsg-1+b1, which the link took"],
                         check_sbom.compare_dependencies(document, ref, expected))

    def test_the_comparison_sees_a_file_or_package_left_out(self):
        expected = as_the_oracle_gives(BUILDS["release"])
        ref = "quendal_2.1_amd64.deb#usr/bin/quendal"
        document = self.document()
        glibc = next(c for c in document["components"] if c.get("name") == "glibc" and
                     c["version"] == "2.36-9+deb12u15")
        unchanged = copy.deepcopy(glibc)
        del glibc["evidence"]["occurrences"][0]
        self.assertEqual(["glibc 2.36-9+deb12u15 does not name /usr/lib/x86_64-linux-gnu/crt1.o"
                          " of libc6-dev:amd64"],
                         check_sbom.compare_dependencies(document, ref, expected))
        glibc.update(unchanged, properties=[])
        self.assertEqual(["glibc 2.36-9+deb12u15 does not name libc6-dev:amd64"],
                         check_sbom.compare_dependencies(document, ref, expected))


def as_the_oracle_gives(components):
    """A components file's entries in the shape of linked_sources.components()."""
    return {(c["source"], c["version"]): {
        "linked": {(e["package"], e["version"]): e["files"] for e in c["linked"]},
        "built_into": [(e["package"], e["version"]) for e in c["built_into"]]}
        for c in components}


def shape(change):
    """A case that changes the first component of the release build's file."""
    def apply(out, components):
        document = json.loads(components.read_text())
        change(document["components"][0])
        components.write_text(json.dumps(document))
    return apply


TOP = "quendal-2.1-windows-x64"
# (what the case does, a change to make, the argument to add, words of the
# message): COMPONENTS stands for the release build's components file.
REFUSALS = [
    ("a package that is not there", None, "quendal_2.1_i386.deb=COMPONENTS",
     "quendal_2.1_i386.deb: no such published file"),
    ("a package without the program", None, "quendal-2.1.tar.gz=COMPONENTS",
     "quendal-2.1.tar.gz: holds 0 programs"),
    ("a package with two", lambda out, _: archive(out / f"{TOP}.zip", {
        f"{TOP}/quendal.exe": b"MZ", f"{TOP}.old/quendal.exe": b"MZ"}), None,
     f"{TOP}.zip: holds 2 programs"),
    ("a package given twice", None, "quendal_2.1_amd64.deb=COMPONENTS",
     "quendal_2.1_amd64.deb: given twice"),
    ("no components file", lambda _, components: components.unlink(), None,
     "release/components.json: No such file"),
    ("not JSON", lambda _, components: components.write_text("{"), None,
     "release/components.json: not JSON"),
    ("another program's", lambda _, components: components.write_text(
        '{"program": "other", "components": []}'), None,
     'release/components.json: not {"program": "quendal"'),
    ("no linked list", shape(lambda c: c.pop("linked")), None,
     "components[0] has no linked list"),
    ("an id and a name in one licence",
     shape(lambda c: c["licences"].append({"id": "MIT", "name": "MIT"})), None,
     "is not one id or one name"),
    ("neither linked nor built in", shape(lambda c: c.update(linked=[])), None,
     "is neither linked nor built into a package"),
    ("no BUILDINFO", lambda out, _: (out / "BUILDINFO").unlink(), None,
     "BUILDINFO: No such file"),
    ("no time", lambda out, _: (out / "BUILDINFO").write_text(
        BUILDINFO.replace(str(EPOCH), "soon")), None,
     "Source-Date-Epoch is 'soon', not a time in seconds"),
    ("a tool without a version", lambda out, _: (out / "BUILDINFO").write_text(
        BUILDINFO.replace("cmake (= 3.25.1-1)", "cmake")), None,
     "not 'package[:arch] (= version)': 'cmake'"),
]


class Refusals(unittest.TestCase):
    def test_what_it_cannot_read_stops_it_named(self):
        for what, change, argument, message in REFUSALS:
            with self.subTest(what), tempfile.TemporaryDirectory() as work:
                out, arguments = release(pathlib.Path(work))
                components = pathlib.Path(work, "release/components.json")
                if change:
                    change(out, components)
                if argument:
                    arguments.append(argument.replace("COMPONENTS", str(components)))
                result = sbom(out, arguments)
                self.assertNotEqual(0, result.returncode)
                self.assertIn(message, result.stderr)
                self.assertEqual([], list(out.glob("*.cdx.json*")) + list(out.glob(".*")))


class Validator(Fixture):
    def validate(self, document):
        path = self.work / "checked.cdx.json"
        path.write_text(json.dumps(document))
        return subprocess.run([LIB / "sbom-validator", str(path)], capture_output=True,
                              text=True)

    def test_the_document_is_valid_and_an_invalid_field_is_named(self):
        # With the release's website, as a release with a home has it.
        document = json.loads(made(self.out, [*self.arguments, "--home=https://example.org/q"]))
        result = self.validate(document)
        if result.returncode == 77:  # scripts/test installs it first
            self.skipTest(result.stdout.strip())
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        library = next(i for i, c in enumerate(document["components"]) if c["type"] == "library")
        package = next(i for i, c in enumerate(document["components"]) if "components" in c)
        # (the change, the JSON path that the validator names)
        cases = [
            (lambda d: d["components"][0]["hashes"][0].update(alg="SHA256"),
             "/components/0/hashes/0/alg"),
            (lambda d: d["components"][library]["licenses"][0].update(license={"id": "GPL-3+"}),
             f"/components/{library}/licenses/0/license/id"),
            (lambda d: d["metadata"].update(timestamp="1765965600"), "/metadata/timestamp"),
            (lambda d: d["components"][package]["components"][0].update(type="program"),
             f"/components/{package}/components/0/type"),
            (lambda d: d.update(serialNumber="urn:uuid:not-one"), "/serialNumber"),
            (lambda d: d["metadata"]["component"]["externalReferences"][0].update(type="home"),
             "/metadata/component/externalReferences/0/type"),
        ]
        for change, path in cases:
            with self.subTest(path):
                changed = copy.deepcopy(document)
                change(changed)
                result = self.validate(changed)
                self.assertEqual(1, result.returncode, result.stdout)
                self.assertIn(f"  {path}: ", result.stderr)


def chosen(suite, validator):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from chosen(test, validator)
        elif isinstance(test, Validator) == validator:
            yield test


if __name__ == "__main__":
    # The validator's case needs what scripts/lib/sbom-validator --install
    # fetched; the rest needs no network.
    if sys.argv[1:] not in ([], ["validator"]):
        sys.exit("usage: test_sbom.py [validator]")
    validator = sys.argv[1:] == ["validator"]
    cases = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    suite = unittest.TestSuite(chosen(cases, validator))
    run_as_ctest_reads(suite)
