"""What a program's link took from Debian's packages, read from its link map
and asked of dpkg here, apart from the build's own scripts: the checks
compare the build's NOTICES and Built-Using with it."""
import pathlib
import re
import subprocess


def linked_files(map_path):
    """The real paths of the archives that gave members and of the objects
    loaded whole, outside the build tree and link-time temporaries."""
    build = map_path.parent.resolve()
    text = map_path.read_text(encoding="utf-8", errors="replace")
    taken = text.split("\nDiscarded input sections", 1)[0].split("\nMemory Configuration", 1)[0]
    paths = set(re.findall(r"^([^\s(][^(\n]*)\([^()\n]+\)", taken, flags=re.M))
    paths |= {p for p in re.findall(r"^LOAD (.+)$", text, flags=re.M)
              if p.endswith((".o", ".obj")) and not p.endswith(".ltrans.o")}
    real = {(build / p).resolve() for p in paths}
    return sorted(str(p) for p in real if not p.is_relative_to(build))


def owners(paths):
    """{file: the package that holds it}, as dpkg knows the file (maybe by
    its path without /usr)."""
    names = {name: path for path in paths for name in (path, path.removeprefix("/usr"))}
    result = subprocess.run(["dpkg-query", "-S", *names], capture_output=True, text=True)
    held = {}
    for line in result.stdout.splitlines():
        package, _, name = line.partition(": ")
        if name in names and not package.startswith("diversion"):
            held[names[name]] = package
    missing = sorted(set(paths) - set(held))
    if missing:
        raise SystemExit(f"dpkg knows no package that holds {missing}")
    return held


def components(map_path):
    """{(source, source version): {binary package: [linked files]}}."""
    held = owners(linked_files(map_path))
    rows = subprocess.run(
        ["dpkg-query", "-W", "-f=${binary:Package}\t${source:Package}\t${source:Version}\n",
         *sorted(set(held.values()))], capture_output=True, text=True, check=True).stdout
    sources = {package: (source, version) for package, source, version in
               (row.split("\t") for row in rows.splitlines())}
    found = {}
    for path, package in sorted(held.items()):
        found.setdefault(sources[package], {}).setdefault(package, []).append(path)
    return found


def built_using(map_path):
    return ", ".join(f"{source} (= {version})" for source, version in sorted(components(map_path)))
