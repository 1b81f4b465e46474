"""GNOME Files (Nautilus) menu entries for Vexilo: hide, show again and view
a hidden picture. Nautilus has no action files: this nautilus-python
extension reads the shared file-manager actions Vexilo installs beside it
(share/file-manager/actions), so the entries carry the same names, chosen by
the desktop's language as the other file managers choose them, and run the
same commands.

The menu is built on the file manager's window thread, so no selected file is
read there: an entry is offered by what Nautilus already knows of the files
(local, of the actions' types, how many), not by whether a picture is hidden.
The commands start without a shell, each file one argument."""
import os
import sys

from gi.repository import GLib, GObject, Nautilus

ACTIONS = ("hide", "unhide", "peek")
GROUP = "Desktop Entry"


def _profile(keys):
    return f"X-Action-Profile {keys.get_string_list(GROUP, 'Profiles')[0]}"


class _Action:
    """One shared action file: its names, file types, selection count and
    command."""

    def __init__(self, action, path):
        keys = GLib.KeyFile()
        keys.load_from_file(path, GLib.KeyFileFlags.NONE)
        profile = _profile(keys)
        self.name = f"VexiloActions::{action}"
        # Translated by the language names GLib reads from the environment,
        # as the key-file readers of the other file managers do.
        self.label = keys.get_locale_string(GROUP, "Name", None)
        self.tip = keys.get_locale_string(GROUP, "Description", None)
        self.icon = keys.get_string(GROUP, "Icon")
        self.types = [t for t in keys.get_string_list(profile, "MimeTypes") if t]
        self.one_file = keys.get_string(profile, "SelectionCount").strip() == "=1"
        self.argv = GLib.shell_parse_argv(keys.get_string(profile, "Exec"))[1]

    def applies_to(self, files):
        if not files or (self.one_file and len(files) != 1):
            return False
        return all(f.get_location().get_path() is not None and self._takes(f.get_mime_type()) for f in files)

    def _takes(self, mime_type):
        return any(mime_type == t or (t.endswith("/*") and mime_type.startswith(t[:-1])) for t in self.types)

    def command(self, paths):
        argv = []
        for word in self.argv:
            if word == "%F":
                argv.extend(paths)
            elif word == "%f":
                argv.append(paths[0])
            else:
                argv.append(word)
        return argv


def _actions_folder():
    """The shared actions Vexilo installed beside this extension (its share/
    folder), else those in the desktop's data folders."""
    own_share = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for share in [own_share, GLib.get_user_data_dir(), *GLib.get_system_data_dirs()]:
        folder = os.path.join(share, "file-manager", "actions")
        if all(os.path.isfile(os.path.join(folder, f"org.example.vexilo.{a}.desktop")) for a in ACTIONS):
            return folder
    return None


def _load_actions():
    folder = _actions_folder()
    if folder is None:
        print("vexilo: the Vexilo file-manager actions are not installed; no menu entries", file=sys.stderr)
        return []
    try:
        return [_Action(a, os.path.join(folder, f"org.example.vexilo.{a}.desktop")) for a in ACTIONS]
    except (GLib.Error, IndexError) as error:
        print(f"vexilo: cannot read the actions in {folder}: {error}", file=sys.stderr)
        return []


class VexiloMenu(GObject.GObject, Nautilus.MenuProvider):
    def __init__(self):
        super().__init__()
        self._actions = _load_actions()

    def get_file_items(self, files):
        items = []
        for action in self._actions:
            if action.applies_to(files):
                item = Nautilus.MenuItem(name=action.name, label=action.label, tip=action.tip, icon=action.icon)
                item.connect("activate", self._run, action, [f.get_location().get_path() for f in files])
                items.append(item)
        return items

    def get_background_items(self, current_folder):
        return []

    @staticmethod
    def _run(_item, action, paths):
        # Not waited for: GLib reaps the command itself. Failures with the
        # files are the command's to show (--notify-errors).
        try:
            GLib.spawn_async(action.command(paths), flags=GLib.SpawnFlags.SEARCH_PATH)
        except GLib.Error as error:
            print(f"vexilo: cannot start {action.command(paths)[0]}: {error.message}", file=sys.stderr)
