"""Fills a Debian source package's debian/ folder with the project's public
address and maintainer, where the project has them:

  debian-home DEBIAN_FOLDER SOURCE_TREE

The address is QUENDAL_HOME in SOURCE_TREE's cmake/QuendalIdentity.cmake,
the maintainer QUENDAL_MAINTAINER in cmake/QuendalPackaging.cmake, with the
vendor as its name. With an address, control gets a Homepage, the
copyright file a Source, and debian/ a watch file (version 4, which checks
the tarball's signature where debian/upstream/signing-key.asc is there) and
upstream/metadata; the overrides of their absence go. With a maintainer
other than a .invalid one, control and the changelog name it. Without
either, nothing is written: no address is ever made up."""
import pathlib
import re
import sys

# The source overrides that only the missing address justifies.
HOME_OVERRIDES = ("debian-watch-file-is-missing", "no-homepage-field",
                  "upstream-metadata-file-is-missing")


def cmake_value(tree, file, name):
    text = (tree / "cmake" / file).read_text()
    found = re.search(rf'^set\({name} "([^"]*)"', text, re.M)
    if not found:
        sys.exit(f"debian-home: cmake/{file} sets no {name}")
    return found.group(1)


def without_overrides(text, tags):
    """The overrides file without TAGS' lines and the comment just above each."""
    kept, comment = [], []
    for line in text.splitlines(keepends=True):
        if line.startswith("#"):
            comment.append(line)
            continue
        if not any(re.match(rf"\S+ source: {tag}\b", line) for tag in tags):
            kept += comment + [line]
        comment = []
    return "".join(kept + comment)


def with_field(control, name, value, after):
    """CONTROL's first stanza with NAME: VALUE, in place of NAME's line or
    after field AFTER's."""
    if re.search(rf"^{name}:", control, re.M):
        return re.sub(rf"^{name}:.*$", f"{name}: {value}", control, count=1, flags=re.M)
    return re.sub(rf"^({after}:.*)$", rf"\1\n{name}: {value}", control, count=1, flags=re.M)


def watch(home, signed):
    line = f"{home} .*/@PACKAGE@-@ANY_VERSION@@ARCHIVE_EXT@"
    if signed:
        line = f'opts="pgpsigurlmangle=s%$%.asc%" {line}'
    return f"version=4\n{line}\n"

def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    debian, tree = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    home = cmake_value(tree, "QuendalIdentity.cmake", "QUENDAL_HOME")
    vendor = cmake_value(tree, "QuendalIdentity.cmake", "QUENDAL_VENDOR")
    address = cmake_value(tree, "QuendalPackaging.cmake", "QUENDAL_MAINTAINER")
    control = debian / "control"
    if address and not address.endswith(".invalid"):
        maintainer = f"{vendor} <{address}>"
        control.write_text(with_field(control.read_text(), "Maintainer", maintainer, "Section"))
        changelog = debian / "changelog"
        changelog.write_text(re.sub(r"^ -- .*?>  ", f" -- {maintainer}  ", changelog.read_text(),
                                    flags=re.M))
        copyright_file = debian / "copyright"
        copyright_file.write_text(with_field(copyright_file.read_text(), "Upstream-Contact",
                                             maintainer, "Upstream-Name"))
    if not home:
        return
    control.write_text(with_field(control.read_text(), "Homepage", home, "Standards-Version"))
    copyright_file = debian / "copyright"
    copyright_file.write_text(with_field(copyright_file.read_text(), "Source", home,
                                         "Upstream-Contact"))
    signed = (debian / "upstream" / "signing-key.asc").exists()
    (debian / "watch").write_text(watch(home, signed))
    (debian / "upstream").mkdir(exist_ok=True)
    (debian / "upstream" / "metadata").write_text(f"Documentation: {home}\n")
    overrides = debian / "source" / "lintian-overrides"
    kept = without_overrides(overrides.read_text(), HOME_OVERRIDES)
    if kept.strip():
        overrides.write_text(kept)
    else:
        overrides.unlink()


if __name__ == "__main__":
    main()
