"""What the tests of file managers' menus share: a folder with two JPEGs and
thumbnails planted for both; choosing "隐藏图片" on one of them in a file
manager's detailed list, as a person with a screen reader would (find the
file's row, select it, open its menu, find the entry by its name, activate
it); and checking that this picture, and only it, was hidden and lost its
thumbnails."""
import hashlib
import os

from desktop_session import Failure, centre, describe, do_action, find, find_all, name, role_name, states, tree_text

HIDE = "隐藏图片"
PICTURE = "旅行 照片.jpg"
# A JFIF header and then enough bytes that the first 64 change when swapped.
PLAIN = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" + bytes(range(7, 107))


def swapped(data):
    out = bytearray(data)
    for i in range(0, 64, 2):
        out[i], out[i + 1] = out[i + 1], out[i]
    return bytes(out)


def thumbnail_names(path):
    """Where the desktop's shared cache keeps a file's thumbnails: named by
    the MD5 of its URI, as GLib writes the URI."""
    from gi.repository import GLib
    digest = hashlib.md5(GLib.filename_to_uri(path, None).encode()).hexdigest()
    return [os.path.join(size, f"{digest}.png") for size in ("normal", "large", "x-large", "xx-large")] + [
        os.path.join("fail", "gnome-thumbnail-factory", f"{digest}.png")]


def plant(cache, relative_names):
    planted = []
    for relative in relative_names:
        path = os.path.join(cache, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
        planted.append(path)
    return planted


class PictureFolder:
    """图片/ with PICTURE and another JPEG, each with thumbnails in the
    desktop's cache."""

    def __init__(self, desktop):
        self.path = os.path.join(desktop.work, "图片")
        os.makedirs(self.path)
        self.picture = os.path.join(self.path, PICTURE)
        self.other = os.path.join(self.path, "另一张.jpg")
        for path in (self.picture, self.other):
            with open(path, "wb") as out:
                out.write(PLAIN)
        cache = os.path.join(desktop.home, ".cache", "thumbnails")
        self.gone = plant(cache, thumbnail_names(self.picture))
        self.kept = plant(cache, thumbnail_names(self.other))

    def check_only_the_picture_hidden(self, desktop):
        def hidden():
            with open(self.picture, "rb") as data:
                return data.read() == swapped(PLAIN)
        desktop.wait_until(f"{self.picture} to be hidden (its first 64 bytes swapped in pairs)", hidden, timeout=30,
                           dump=desktop.logs_text)
        desktop.wait_until("its thumbnails to be removed", lambda: not any(os.path.exists(p) for p in self.gone),
                           timeout=10, dump=lambda: "\n".join(p for p in self.gone if os.path.exists(p)))
        left = [p for p in self.kept if not os.path.exists(p)]
        if left:
            raise Failure("thumbnails of a picture that was not chosen went too:\n" + "\n".join(left))
        with open(self.other, "rb") as data:
            if data.read() != PLAIN:
                raise Failure(f"{self.other}, which was not chosen, changed")


def hide_from_the_list(desktop, app):
    """Selects PICTURE's row in the file manager's detailed list, opens its
    menu and activates HIDE."""
    from gi.repository import Atspi

    def row():
        return find(app, lambda n: role_name(n) == "table cell" and name(n) == PICTURE
                    and Atspi.StateType.SHOWING in states(n))
    cell = desktop.wait_until(f"the row of {PICTURE}", row, timeout=30, dump=lambda: tree_text(app))

    # A click selects the row, a right-click opens its menu.
    x, y = centre(cell)
    Atspi.generate_mouse_event(x, y, "b1c")
    desktop.wait_until(f"{PICTURE} to be selected", lambda: Atspi.StateType.SELECTED in states(cell),
                       timeout=10, dump=lambda: describe(cell) + f" {states(cell)}")
    Atspi.generate_mouse_event(x, y, "b3c")

    def menu_items():
        return find_all(app, lambda n: role_name(n) == "menu item" and Atspi.StateType.SHOWING in states(n))

    def hide_item():
        return next((n for n in menu_items() if name(n) == HIDE), None)
    item = desktop.wait_until(f"the menu entry {HIDE}", hide_item, timeout=20,
                              dump=lambda: "\n".join(describe(n) for n in menu_items()) or tree_text(app))
    do_action(item)
