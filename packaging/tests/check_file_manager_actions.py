#!/usr/bin/env python3
"""The file manager actions: each file is read as its file manager reads it
(GLib's key-file parser, which PCManFM, Caja and Nemo use; KDE's parser takes
the same syntax; Thunar's actions, which vexilo-swap adds to a user's file,
by an XML parser) and checked against its format's rules, as no validator
knows these formats. Then the hide and show-again commands are run as the
file manager would run them, on a scratch picture.
Usage: check_file_manager_actions.py FOLDER BIN_DIR..."""
import os
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

try:
    import gi
    gi.require_version("GLib", "2.0")
    from gi.repository import GLib
except (ImportError, ValueError):
    print("SKIPPED: python3-gi is not installed (scripts/setup.sh installs it)")
    sys.exit(77)

CHINESE = {"hide": "隐藏图片", "unhide": "恢复显示", "peek": "查看隐藏的图片"}
COMMAND = {"hide": ["vexilo-swap", "--notify-errors", "--hide", "--"],
           "unhide": ["vexilo-swap", "--notify-errors", "--unhide", "--"],
           "peek": ["vexilo", "--peek", "--"]}
MIME = ["image/*", "application/octet-stream"]
faults = []


def fault(where, what):
    faults.append(f"{where}: {what}")


def load(path):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
    except GLib.Error as error:
        fault(path, f"not a key file: {error.message}")
        return None
    return keys


def value(keys, group, key, where):
    try:
        return keys.get_value(group, key)
    except GLib.Error:
        fault(where, f"[{group}] has no {key}")
        return ""


def check_names(keys, group, key, action, where):
    english = value(keys, group, key, where)
    try:
        chinese = keys.get_locale_string(group, key, "zh_CN")
    except GLib.Error:
        chinese = ""
    if not english or not english.isascii():
        fault(where, f"[{group}] {key} needs an English fallback, has {english!r}")
    if chinese != CHINESE[action]:
        fault(where, f"[{group}] {key}[zh_CN] is {chinese!r}, not {CHINESE[action]!r}")


def check_exec(line, action, where, one_file):
    words = shlex.split(line)
    code = "%f" if one_file else "%F"
    if words[:-1] != COMMAND[action] or words[-1] != code:
        fault(where, f"Exec {line!r} is not {' '.join(COMMAND[action])} {code}")


def check_mime(listed, where):
    types = [t for t in listed.split(";") if t]
    if types != MIME:
        fault(where, f"offered for {types}, not {MIME}")


def action_of(path):
    for action in CHINESE:
        if f".{action}." in os.path.basename(path):
            return action
    fault(path, "names none of the actions")
    return "hide"


def check_shared_format(path):
    keys = load(path)
    if not keys:
        return
    action = action_of(path)
    group = "Desktop Entry"
    if value(keys, group, "Type", path) != "Action":
        fault(path, "Type is not Action")
    check_names(keys, group, "Name", action, path)
    # PCManFM labels the menu entry with the Tooltip where there is one.
    if "Tooltip" in keys.get_keys(group)[0]:
        fault(path, "has a Tooltip, which PCManFM would show in place of the Name")
    profiles = [p for p in value(keys, group, "Profiles", path).split(";") if p]
    if not profiles:
        fault(path, "no profile")
    for profile in profiles:
        section = f"X-Action-Profile {profile}"
        if not keys.has_group(section):
            fault(path, f"profile {profile} has no [{section}]")
            continue
        check_mime(value(keys, section, "MimeTypes", path), path)
        count = value(keys, section, "SelectionCount", path)
        one = action == "peek"
        if count != ("=1" if one else ">0"):
            fault(path, f"SelectionCount {count!r}")
        check_exec(value(keys, section, "Exec", path), action, path, one)


def check_kde(path):
    keys = load(path)
    if not keys:
        return
    group = "Desktop Entry"
    if value(keys, group, "Type", path) != "Service":
        fault(path, "Type is not Service")
    if "KonqPopupMenu/Plugin" not in value(keys, group, "X-KDE-ServiceTypes", path).split(";"):
        fault(path, "not a KonqPopupMenu/Plugin")
    check_mime(value(keys, group, "MimeType", path), path)
    actions = [a for a in value(keys, group, "Actions", path).split(";") if a]
    if sorted(actions) != sorted(CHINESE):
        fault(path, f"actions {actions}")
    for action in actions:
        section = f"Desktop Action {action}"
        if not keys.has_group(section):
            fault(path, f"no [{section}]")
            continue
        check_names(keys, section, "Name", action, path)
        check_exec(value(keys, section, "Exec", path), action, path, action == "peek")


def check_nemo(path):
    keys = load(path)
    if not keys:
        return
    action = action_of(path)
    group = "Nemo Action"
    check_names(keys, group, "Name", action, path)
    check_mime(value(keys, group, "Mimetypes", path), path)
    selection = value(keys, group, "Selection", path).lower()
    if selection != ("s" if action == "peek" else "notnone"):
        fault(path, f"Selection {selection!r}")
    # Nemo has no %f: %F with a single selection.
    check_exec(value(keys, group, "Exec", path).replace("%F", "%f" if action == "peek" else "%F"), action, path,
               action == "peek")


def check_thunar(path):
    """Thunar's uca.xml: each action with its English and zh_CN names, its
    command, and offered on pictures and other files (Thunar's nearest to
    image/* and application/octet-stream)."""
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        fault(path, f"not well-formed XML: {error}")
        return
    found = []
    for action in root.findall("action"):
        unique_id = (action.findtext("unique-id") or "").strip()
        name = unique_id.rpartition(".")[2]
        if not unique_id.startswith("org.example.vexilo.") or name not in CHINESE:
            fault(path, f"an action with unique-id {unique_id!r}")
            continue
        found.append(name)
        names = {n.get("{http://www.w3.org/XML/1998/namespace}lang"): n.text for n in action.findall("name")}
        if names.get("zh_CN") != CHINESE[name] or not (names.get(None) or "").isascii() or not names.get(None):
            fault(path, f"{name}: names {names}")
        one = name == "peek"
        check_exec(action.findtext("command") or "", name, path, one)
        if action.find("image-files") is None or action.find("other-files") is None:
            fault(path, f"{name}: not offered on both pictures and other files")
        if (action.findtext("patterns") or "").strip() != "*":
            fault(path, f"{name}: patterns {action.findtext('patterns')!r}")
    if root.tag != "actions" or sorted(found) != sorted(CHINESE):
        fault(path, f"root <{root.tag}> with actions {found}")


def run_commands(folder, bin_dirs):
    """Hide and show again a scratch JPEG by the shared format's Exec lines."""
    env = dict(os.environ, PATH=os.pathsep.join(bin_dirs + [os.environ.get("PATH", "")]))
    with tempfile.TemporaryDirectory() as scratch:
        env["XDG_CACHE_HOME"] = scratch
        picture = os.path.join(scratch, "照片 1.jpg")
        plain = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(100))
        with open(picture, "wb") as out:
            out.write(plain)
        swapped = bytearray(plain)
        for i in range(0, 64, 2):
            swapped[i], swapped[i + 1] = swapped[i + 1], swapped[i]
        for action, expected in (("hide", bytes(swapped)), ("unhide", plain)):
            keys = load(os.path.join(folder, "actions", f"org.example.vexilo.{action}.desktop"))
            line = keys.get_value("X-Action-Profile files", "Exec")
            words = [picture if w == "%F" else w for w in shlex.split(line)]
            done = subprocess.run(words, env=env, capture_output=True, text=True)
            with open(picture, "rb") as result:
                if done.returncode != 0 or result.read() != expected:
                    fault(action, f"{line!r} did not {action} the picture: {done.stderr.strip()}")


def main():
    folder, bin_dirs = sys.argv[1], sys.argv[2:]
    found = {"actions": 0, "kio": 0, "nemo": 0}
    for kind, check in (("actions", check_shared_format), ("kio", check_kde), ("nemo", check_nemo)):
        for name in sorted(os.listdir(os.path.join(folder, kind))):
            check(os.path.join(folder, kind, name))
            found[kind] += 1
    if found != {"actions": 3, "kio": 1, "nemo": 3}:
        fault(folder, f"files found: {found}")
    check_thunar(os.path.join(folder, "thunar", "uca.xml"))
    if bin_dirs:
        run_commands(folder, bin_dirs)
    for line in faults:
        print(line)
    print("file manager actions ok" if not faults else f"{len(faults)} faults")
    sys.exit(1 if faults else 0)


main()
