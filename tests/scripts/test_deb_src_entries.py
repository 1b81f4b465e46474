#!/usr/bin/env python3
"""scripts/deb_src_entries.py: the deb-src entries made from a machine's own
apt sources, for a table of source files (deb822 and one-line). The
addresses are of no archive: only the copying is checked."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "deb_src_entries.py")

DEB822 = """\
Types: deb
# a comment inside the stanza
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
Check-Valid-Until: no
"""

CASES = [
    (
        "deb822: each stanza, its options kept, its suites of the release",
        {"debian.sources": DEB822},
        """\
Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
Check-Valid-Until: no
""",
    ),
    (
        "deb822: disabled, deb-src already and other releases are left out",
        {"other.sources": """\
Types: deb
URIs: file:/srv/off
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: file:/srv/sources
Suites: bookworm
Components: main

Types: deb
URIs: file:/srv/vendor
Suites: nodistro cloud-sdk-bookworm
Components: main
"""},
        "",
    ),
    (
        "deb822: a key written into Signed-By keeps its lines",
        {"keyed.sources": """\
Types: deb deb-src
URIs: file:/srv/keyed
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----
"""},
        """\
Types: deb-src
URIs: file:/srv/keyed
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----
""",
    ),
    (
        "one-line: options and a comment, a deb-src line and another release left out",
        {"sources.list": """\
deb [arch=amd64 signed-by=/etc/apt/keyrings/a.gpg] file:/srv/one bookworm main non-free-firmware # comment
deb-src file:/srv/one bookworm main
deb file:/srv/one trixie main
# deb file:/srv/commented bookworm main
"""},
        """\
Types: deb-src
URIs: file:/srv/one
Suites: bookworm
Components: main non-free-firmware
Signed-By: /etc/apt/keyrings/a.gpg
""",
    ),
    (
        "the same entry in two files is written once",
        {"a.list": "deb file:/srv/twice bookworm main\n", "b.list": "deb file:/srv/twice bookworm main\n"},
        """\
Types: deb-src
URIs: file:/srv/twice
Suites: bookworm
Components: main
""",
    ),
]


class DebSrcEntries(unittest.TestCase):
    def test_table(self):
        for name, files, wanted in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                paths = []
                for file_name, text in sorted(files.items()):
                    path = os.path.join(folder, file_name)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    paths.append(path)
                done = subprocess.run([sys.executable, SCRIPT, "bookworm", *paths],
                                      capture_output=True, text=True, check=True)
                self.assertEqual(done.stdout, wanted)


if __name__ == "__main__":
    unittest.main()
