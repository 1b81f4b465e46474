#!/usr/bin/env python3
"""GNOME Files (Nautilus) and Vexilo's extension for it. First, in this
process, the extension's entries on a table of selections (file types as
Nautilus names them, local or not, how many): offered where they apply, with
the Chinese names, running the same commands as the other file managers'
actions. Then the real Nautilus on a private desktop loads the extension from
its data folders, laid out as installed, and in that Nautilus the extension's
"隐藏图片" on a JPEG hides that picture only and removes its thumbnails.

Nautilus cannot be used here as a person with a screen reader would: the
GTK 4.8 of this system shows Nautilus 43's file views on the accessibility
bus as one empty row (a list) or an empty table (icons), with no file names
and no cells to click, and its context menu, a popover, not at all; clicking
into the view and pressing Ctrl+A and the menu key did not bring the
selection to the extensions either. So a second extension of the test's own,
loaded by the same Nautilus, asks ours for its entries on the picture (a
file object of Nautilus's own) and activates the hide entry, as the menu
would.
Usage: check_nautilus_extension.py SUPPORT_DIR FILE_MANAGER_DIR BIN_DIR"""
import glob
import importlib.util
import json
import os
import shutil
import sys

sys.path.insert(0, sys.argv[1])
from desktop_session import Desktop, Failure, run_test, skip_unless_installed  # noqa: E402
from menu_choice import HIDE, PICTURE, PictureFolder  # noqa: E402

EXTENSION = "vexilo_actions.py"
NAMES = {"hide": HIDE, "unhide": "恢复显示", "peek": "查看隐藏的图片"}

# Runs inside Nautilus, once its main loop runs: what Vexilo's extension, as
# Nautilus loaded it, offers on the picture; then its hide entry activated.
ASKING_EXTENSION = r'''
import json, os, sys, traceback
from gi.repository import GLib, GObject, Nautilus


def report(what):
    path = os.environ["VEXILO_REPORT"]
    with open(path + ".new", "w") as out:
        json.dump(what, out, ensure_ascii=False)
    os.replace(path + ".new", path)


def ask():
    vexilo = sys.modules.get("vexilo_actions")
    if vexilo is None:
        return True  # not loaded yet: asked again
    try:
        picture = Nautilus.FileInfo.create_for_uri(GLib.filename_to_uri(os.environ["VEXILO_HIDE"], None))
        items = vexilo.VexiloMenu().get_file_items([picture])
        report({"module": vexilo.__file__, "offers": [item.get_property("label") for item in items]})
        for item in items:
            if item.get_property("label") == os.environ["VEXILO_HIDE_ENTRY"]:
                item.activate()
    except Exception:
        report({"error": traceback.format_exc()})
    return False


GLib.timeout_add(200, ask)


class AskVexilo(GObject.GObject, Nautilus.MenuProvider):
    pass
'''


class StandIn:
    """A file as the extension sees it from Nautilus: its type and whether it
    has a local path."""

    def __init__(self, mime_type, path="/图片/照片.jpg"):
        self._mime_type, self._path = mime_type, path

    def get_mime_type(self):
        return self._mime_type

    def get_location(self):
        return self

    def get_path(self):
        return self._path


def check_entries(extension):
    """The extension, imported here, on a table of selections."""
    os.environ.update(LANGUAGE="zh_CN", LC_ALL="C.UTF-8")
    import gi
    gi.require_version("Nautilus", "4.0")
    found = importlib.util.spec_from_file_location("vexilo_actions", extension)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    menu = module.VexiloMenu()
    jpeg, png, other = StandIn("image/jpeg"), StandIn("image/png"), StandIn("application/octet-stream")
    everything = list(NAMES.values())
    for files, offered in (([jpeg], everything), ([other], everything), ([png, jpeg], everything[:2]),
                           ([jpeg, other, png], everything[:2]), ([StandIn("text/plain")], []),
                           ([StandIn("inode/directory")], []), ([jpeg, StandIn("application/pdf")], []),
                           ([StandIn("image/jpeg", path=None)], []), ([], [])):
        got = [item.get_property("label") for item in menu.get_file_items(files)]
        if got != offered:
            raise Failure(f"on {[f.get_mime_type() for f in files]} the extension offers {got}, not {offered}")
    commands = {action.label: action.command(["/a b.jpg", "/c.png"]) for action in menu._actions}
    for label, command in ((NAMES["hide"], ["vexilo-swap", "--notify-errors", "--hide", "--", "/a b.jpg", "/c.png"]),
                           (NAMES["unhide"], ["vexilo-swap", "--notify-errors", "--unhide", "--", "/a b.jpg",
                                              "/c.png"]),
                           (NAMES["peek"], ["vexilo", "--peek", "--", "/a b.jpg"])):
        if commands.get(label) != command:
            raise Failure(f"{label} runs {commands.get(label)}, not {command}")


def lay_out_share(share, file_manager):
    """The extension and the shared actions where the package installs them."""
    extensions = os.path.join(share, "nautilus-python", "extensions")
    os.makedirs(extensions)
    shutil.copy(os.path.join(file_manager, "nautilus", EXTENSION), extensions)
    shutil.copytree(os.path.join(file_manager, "actions"), os.path.join(share, "file-manager", "actions"))
    with open(os.path.join(extensions, "ask_vexilo.py"), "w") as out:
        out.write(ASKING_EXTENSION)
    return os.path.join(extensions, EXTENSION)


def settings(home):
    """No thumbnails of Nautilus's own, so the cache holds only what the test
    planted; GLib's key-file settings, as no settings service runs here."""
    folder = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(folder)
    with open(os.path.join(folder, "keyfile"), "w") as out:
        out.write("[org/gnome/nautilus/preferences]\nshow-image-thumbnails='never'\n")
    return {"GSETTINGS_BACKEND": "keyfile"}


def read_report(path):
    try:
        with open(path) as data:
            return json.load(data)
    except (FileNotFoundError, json.JSONDecodeError):
        return None


def check_offers(report, extension):
    if "error" in report:
        raise Failure(f"asking the extension in Nautilus failed:\n{report['error']}")
    if report.get("module") != extension:
        raise Failure(f"Nautilus did not load {extension}; its module: {report.get('module')}")
    if report.get("offers") != list(NAMES.values()):
        raise Failure(f"in Nautilus the extension offers {report.get('offers')} on {PICTURE}")


def main():
    support, file_manager, bin_dir = sys.argv[1:4]
    skip_unless_installed("Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send", "nautilus",
                          "/usr/libexec/at-spi-bus-launcher")
    if not glob.glob("/usr/lib/*/nautilus/extensions-4/libnautilus-python.so"):
        print("SKIPPED: python3-nautilus is not installed (scripts/setup.sh installs it)")
        sys.exit(77)

    with Desktop() as desktop:
        share = os.path.join(desktop.work, "share")
        extension = lay_out_share(share, file_manager)
        check_entries(extension)
        folder = PictureFolder(desktop)
        report = os.path.join(desktop.work, "offers.json")

        # LANGUAGE picks the actions' zh_CN names as a Chinese desktop would.
        nautilus = desktop.start("nautilus", ["nautilus", "--new-window", folder.path], env=dict(
            settings(desktop.home),
            PATH=bin_dir + os.pathsep + desktop.env.get("PATH", "/usr/bin:/bin"),
            XDG_DATA_DIRS=share + os.pathsep + "/usr/local/share:/usr/share",
            LANGUAGE="zh_CN", LC_ALL="C.UTF-8",
            VEXILO_REPORT=report, VEXILO_HIDE=folder.picture, VEXILO_HIDE_ENTRY=HIDE))
        offers = desktop.wait_until("Nautilus to load the extensions", lambda: read_report(report), timeout=60,
                                    dump=desktop.logs_text, process=nautilus)
        check_offers(offers, extension)
        folder.check_only_the_picture_hidden(desktop)
    print("Nautilus loads the extension, which offers its entries where they apply and hides a picture")


run_test(main)
