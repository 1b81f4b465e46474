#!/usr/bin/env python3
"""The deb-src entries of this machine's own apt sources, as deb822 stanzas.

Every enabled `deb` entry of the running release (its codename's suites:
bookworm, bookworm-updates, bookworm-security...) gives a `deb-src` entry
with the same URIs, suites, components and signing key, so apt fetches
source packages from where it already fetches binaries. No address is
written here: all come from the files read.

    deb_src_entries.py CODENAME [FILE...]

FILEs default to /etc/apt/sources.list and sources.list.d's *.list and
*.sources. Prints nothing when no entry is of that release.
"""

import glob
import sys


# Fields that say what an entry is; every other one (Signed-By, Trusted,
# Check-Valid-Until...) is an option, copied as it is.
WHAT = {"types", "uris", "suites", "components", "enabled", "architectures"}
# One-line options that do not apply to sources.
NOT_FOR_SOURCES = {"arch", "lang", "target"}


def deb822_stanzas(text):
    """Each stanza of a .sources file as a dict of its fields, by their
    lower-case names, each holding (name as written, value). Comments are
    left out; continuation lines kept as they are, as a key written into
    Signed-By needs them."""
    stanza, field = {}, None
    for line in text.splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if stanza:
                yield stanza
            stanza, field = {}, None
        elif line[0] in " \t" and field:
            name, value = stanza[field]
            stanza[field] = (name, value + "\n" + line)
        elif ":" in line:
            name, value = line.split(":", 1)
            field = name.strip().lower()
            stanza[field] = (name.strip(), value.strip())


def deb822_name(option):
    return "-".join(part.capitalize() for part in option.split("-"))


def one_line_entries(text):
    """Each `deb` line of a .list file as the deb822 fields it stands for."""
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words or words[0] != "deb":
            continue
        entry = {"types": ("Types", "deb")}
        words = words[1:]
        if words and words[0].startswith("["):
            options = []
            while words:
                word = words.pop(0)
                options.append(word.strip("[]"))
                if word.endswith("]"):
                    break
            for option in filter(None, options):
                key, _, value = option.partition("=")
                key = key.lower().rstrip("+-")
                if key not in NOT_FOR_SOURCES:
                    entry[key] = (deb822_name(key), value.replace(",", " "))
        if len(words) < 2:
            continue
        entry["uris"] = ("URIs", words[0])
        entry["suites"] = ("Suites", words[1])
        entry["components"] = ("Components", " ".join(words[2:]))
        yield entry


def value(entry, field, default=""):
    return entry.get(field, (None, default))[1]


def of_release(suite, codename):
    return suite == codename or suite.startswith(codename + "-") or suite.startswith(codename + "/")


def deb_src_of(entry, codename):
    """The deb-src stanza for one entry, or None when it is no enabled deb
    entry of the release."""
    if "deb" not in value(entry, "types").split() or value(entry, "enabled", "yes").lower() == "no":
        return None
    suites = [s for s in value(entry, "suites").split() if of_release(s, codename)]
    if not suites or not value(entry, "uris") or not value(entry, "components"):
        return None
    lines = ["Types: deb-src", "URIs: " + " ".join(value(entry, "uris").split()),
             "Suites: " + " ".join(suites), "Components: " + " ".join(value(entry, "components").split())]
    # A value that begins on the next line (a key written in) keeps its lines.
    lines += [f"{name}:{text if text.startswith(chr(10)) else ' ' + text}"
              for field, (name, text) in entry.items() if field not in WHAT]
    return "\n".join(lines)


def entries_of(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return []
    return deb822_stanzas(text) if path.endswith(".sources") else one_line_entries(text)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    codename = argv[1]
    paths = argv[2:] or (["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
                         + sorted(glob.glob("/etc/apt/sources.list.d/*.sources")))
    stanzas = []
    for path in paths:
        for entry in entries_of(path):
            stanza = deb_src_of(entry, codename)
            if stanza and stanza not in stanzas:
                stanzas.append(stanza)
    sys.stdout.write("\n\n".join(stanzas) + ("\n" if stanzas else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
