"""Prints the machine's own Debian apt sources, as deb822 stanzas, for a use
of another suite or of a chroot:

  debian-sources chroot CODENAME [FILE...]
      every binary entry of release CODENAME (its suites CODENAME and
      CODENAME-*, such as -updates and -security, but not -backports), for
      a chroot of it
  debian-sources backports CODENAME [FILE...]
      the first binary entry whose Suites hold CODENAME itself, with
      CODENAME-backports as its only suite: the same mirror and key
  debian-sources suite CODENAME SUITE [FILE...]
      the chroot entries of CODENAME with SUITE in its place (SUITE-updates
      for CODENAME-updates, and so on), for a chroot of another release
      from the same mirrors; unstable (sid) has no such companion suites,
      so it keeps only the release's own

FILEs are deb822 .sources or one-line .list files; by default the machine's
own, /etc/apt/sources.list and /etc/apt/sources.list.d/*.list and *.sources.
An entry counts as Debian's when its suites are the release's and, if it
names a Signed-By key file, that file is one of Debian's archive keyrings:
a third-party repository with a suite of its own or a key of its own is left
out. No such entry stops it, with a message."""
import pathlib
import re
import sys

# One-line options and the deb822 fields that they stand for; any other
# option keeps its name, capitalised.
ONE_LINE_FIELDS = {"arch": "Architectures", "lang": "Languages", "target": "Targets"}
UNSTABLE = ("sid", "unstable")
DEBIAN_KEYRING = re.compile(r"(^|/)debian-archive-[^/]*$")


def fail(message):
    sys.exit(f"debian-sources: {message}")


def deb822_stanzas(text):
    """The stanzas of a deb822 file as lists of (field, value), in order;
    comments dropped, continuation lines kept with their line ends."""
    stanzas, fields = [], []
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                stanzas.append(fields)
            fields = []
        elif line[0] in " \t":
            if not fields:
                fail(f"a continuation line outside a field: {line!r}")
            name, value = fields[-1]
            fields[-1] = (name, f"{value}\n{line}")
        else:
            name, sep, value = line.partition(":")
            if not sep:
                fail(f"not a field: {line!r}")
            fields.append((name.strip(), value.strip()))
    if fields:
        stanzas.append(fields)
    return stanzas


def one_line_stanzas(text):
    """The entries of a one-line sources.list, as deb822 stanzas."""
    stanzas = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        kind, _, rest = line.replace("\t", " ").partition(" ")
        fields = [("Types", kind)]
        rest = rest.strip()
        if rest.startswith("["):
            options, sep, rest = rest[1:].partition("]")
            if not sep:
                fail(f"an unclosed option list: {line!r}")
            for option in options.split():
                name, _, value = option.partition("=")
                name = name.rstrip("+-")
                field = ONE_LINE_FIELDS.get(name, "-".join(p.capitalize() for p in name.split("-")))
                fields.append((field, value.replace(",", " ")))
        words = rest.split()
        if len(words) < 2:
            fail(f"an entry without a URI and a suite: {line!r}")
        fields[1:1] = [("URIs", words[0]), ("Suites", words[1])]
        fields.append(("Components", " ".join(words[2:])))
        stanzas.append(fields)
    return stanzas


def field(stanza, name, default=""):
    for key, value in stanza:
        if key.lower() == name.lower():
            return value
    return default


def replaced(stanza, name, value):
    return [(key, value if key.lower() == name.lower() else old) for key, old in stanza]


def entries(paths):
    for path in paths:
        text = path.read_text()
        stanzas = deb822_stanzas(text) if path.suffix == ".sources" else one_line_stanzas(text)
        for stanza in stanzas:
            if field(stanza, "Enabled", "yes").lower() != "no":
                yield stanza


def is_debian(stanza, codename):
    """Debian's entry for the release: the release's suites, and no key of
    another archive."""
    key = field(stanza, "Signed-By")
    if key and not DEBIAN_KEYRING.search(key):
        return False
    suites = field(stanza, "Suites").split()
    return bool(suites) and all(s == codename or s.startswith(f"{codename}-") for s in suites)


def binary(stanza):
    return "deb" in field(stanza, "Types").split()


def render(stanza):
    return "".join(f"{key}: {value}\n" for key, value in stanza)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("chroot", "backports", "suite"):
        sys.exit(__doc__)
    mode, codename, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == "suite":
        if not files:
            sys.exit(__doc__)
        other, files = files[0], files[1:]
    if files:
        paths = [pathlib.Path(p) for p in files]
    else:
        apt = pathlib.Path("/etc/apt")
        paths = [p for p in [apt / "sources.list"] if p.exists()]
        paths += sorted(p for p in (apt / "sources.list.d").glob("*") if p.suffix in (".list", ".sources"))
    debian = [s for s in entries(paths) if binary(s) and is_debian(s, codename)]
    if mode in ("chroot", "suite"):
        # The release as it is, without backports (scripts/test may add them).
        debian = [(s, [x for x in field(s, "Suites").split() if not x.endswith("-backports")])
                  for s in debian]
        debian = [replaced(s, "Suites", " ".join(suites)) for s, suites in debian if suites]
    if mode == "suite":
        debian = [(s, [other + x[len(codename):] for x in field(s, "Suites").split()
                       if other not in UNSTABLE or x == codename]) for s in debian]
        debian = [replaced(s, "Suites", " ".join(suites)) for s, suites in debian if suites]
    if mode == "backports":
        debian = [s for s in debian if codename in field(s, "Suites").split()][:1]
        debian = [replaced(s, "Suites", f"{codename}-backports") for s in debian]
    if not debian:
        fail(f"no Debian entry for {codename} in {', '.join(map(str, paths)) or 'no file'}")
    print("\n".join(render(replaced(s, "Types", "deb")) for s in debian), end="")


if __name__ == "__main__":
    main()
