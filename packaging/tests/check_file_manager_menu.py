#!/usr/bin/env python3
"""PCManFM offers "隐藏图片" on a JPEG, and choosing it hides the picture and
removes its thumbnails. The project is installed into a scratch prefix, whose
share/ PCManFM reads its actions from; PCManFM runs on a private desktop and
is used as a person with a screen reader would: find the file's row, open
its menu, find the entry by its name, activate it.
Usage: check_file_manager_menu.py SUPPORT_DIR CMAKE BUILD_DIR"""
import hashlib
import os
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
from desktop_session import (Desktop, Failure, centre, describe, do_action, find, find_all, name,  # noqa: E402
                             role_name, run_test, skip_unless_installed, states, tree_text)

HIDE = "隐藏图片"
PICTURE = "旅行 照片.jpg"
# A JFIF header and then enough bytes that the first 64 change when swapped.
PLAIN = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" + bytes(range(7, 107))


def swapped(data):
    out = bytearray(data)
    for i in range(0, 64, 2):
        out[i], out[i + 1] = out[i + 1], out[i]
    return bytes(out)


def install(cmake, build, prefix):
    done = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"cmake --install failed (is everything built?):\n{done.stdout}{done.stderr}")
    actions = os.path.join(prefix, "share", "file-manager", "actions")
    if not os.path.isdir(actions) or not os.listdir(actions):
        raise Failure(f"the install put no file manager actions in {actions}")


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


def configure_pcmanfm(home):
    """The detailed list, whose rows a screen reader reads by name; no
    thumbnails of its own, so the cache holds only what the test planted."""
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "pcmanfm", "default"))
    os.makedirs(os.path.join(config, "libfm"))
    with open(os.path.join(config, "pcmanfm", "default", "pcmanfm.conf"), "w") as out:
        out.write("[ui]\nview_mode=list\n")
    with open(os.path.join(config, "libfm", "libfm.conf"), "w") as out:
        out.write("[config]\nthumbnail_local=0\n[ui]\nshow_thumbnail=0\n")


def main():
    support, cmake, build = sys.argv[1:4]
    skip_unless_installed("Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send", "pcmanfm",
                          "/usr/libexec/at-spi-bus-launcher")
    from gi.repository import Atspi

    with Desktop() as desktop:
        prefix = os.path.join(desktop.work, "usr")
        install(cmake, build, prefix)
        folder = os.path.join(desktop.work, "图片")
        os.makedirs(folder)
        picture = os.path.join(folder, PICTURE)
        with open(picture, "wb") as out:
            out.write(PLAIN)
        other = os.path.join(folder, "另一张.jpg")
        with open(other, "wb") as out:
            out.write(PLAIN)
        cache = os.path.join(desktop.home, ".cache", "thumbnails")
        gone = plant(cache, thumbnail_names(picture))
        kept = plant(cache, thumbnail_names(other))
        configure_pcmanfm(desktop.home)

        # GTK 2 loads its screen reader bridge as modules; LANGUAGE picks the
        # actions' zh_CN names as a Chinese desktop would.
        pcmanfm = desktop.start("pcmanfm", ["pcmanfm", folder], env={
            "PATH": os.path.join(prefix, "bin") + os.pathsep + desktop.env.get("PATH", "/usr/bin:/bin"),
            "XDG_DATA_DIRS": os.path.join(prefix, "share") + os.pathsep + "/usr/local/share:/usr/share",
            "GTK_MODULES": "gail:atk-bridge",
            "LANGUAGE": "zh_CN",
            "LC_ALL": "C.UTF-8"})

        app = desktop.wait_until("PCManFM on the accessibility bus", lambda: desktop.application("pcmanfm"),
                                 timeout=60, dump=lambda: tree_text(desktop.desktop(), 1) + "\n" + desktop.logs_text(),
                                 process=pcmanfm)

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
            return [n for n in find_all(app, lambda n: role_name(n) == "menu item"
                                        and Atspi.StateType.SHOWING in states(n))]

        def hide_item():
            return next((n for n in menu_items() if name(n) == HIDE), None)
        item = desktop.wait_until(f"the menu entry {HIDE}", hide_item, timeout=20,
                                  dump=lambda: "\n".join(describe(n) for n in menu_items()) or tree_text(app))
        do_action(item)

        def hidden():
            with open(picture, "rb") as data:
                return data.read() == swapped(PLAIN)
        desktop.wait_until(f"{picture} to be hidden (its first 64 bytes swapped in pairs)", hidden, timeout=30,
                           dump=desktop.logs_text)
        desktop.wait_until("its thumbnails to be removed", lambda: not any(os.path.exists(p) for p in gone),
                           timeout=10, dump=lambda: "\n".join(p for p in gone if os.path.exists(p)))
        left = [p for p in kept if not os.path.exists(p)]
        if left:
            raise Failure("thumbnails of a picture that was not chosen went too:\n" + "\n".join(left))
        with open(other, "rb") as data:
            if data.read() != PLAIN:
                raise Failure(f"{other}, which was not chosen, changed")
    print("PCManFM hides a picture from its menu")


run_test(main)
