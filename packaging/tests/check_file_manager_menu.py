#!/usr/bin/env python3
"""PCManFM offers "隐藏图片" on a JPEG, and choosing it hides the picture and
removes its thumbnails. The project is installed into a scratch prefix, whose
share/ PCManFM reads its actions from; PCManFM runs on a private desktop and
is used as a person with a screen reader would: find the file's row, open
its menu, find the entry by its name, activate it.
Usage: check_file_manager_menu.py SUPPORT_DIR CMAKE BUILD_DIR"""
import os
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
from desktop_session import Desktop, Failure, run_test, skip_unless_installed, tree_text  # noqa: E402
from menu_choice import PictureFolder, hide_from_the_list  # noqa: E402


def install(cmake, build, prefix):
    done = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure(f"cmake --install failed (is everything built?):\n{done.stdout}{done.stderr}")
    actions = os.path.join(prefix, "share", "file-manager", "actions")
    if not os.path.isdir(actions) or not os.listdir(actions):
        raise Failure(f"the install put no file manager actions in {actions}")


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

    with Desktop() as desktop:
        prefix = os.path.join(desktop.work, "usr")
        install(cmake, build, prefix)
        folder = PictureFolder(desktop)
        configure_pcmanfm(desktop.home)

        # GTK 2 loads its screen reader bridge as modules; LANGUAGE picks the
        # actions' zh_CN names as a Chinese desktop would.
        pcmanfm = desktop.start("pcmanfm", ["pcmanfm", folder.path], env={
            "PATH": os.path.join(prefix, "bin") + os.pathsep + desktop.env.get("PATH", "/usr/bin:/bin"),
            "XDG_DATA_DIRS": os.path.join(prefix, "share") + os.pathsep + "/usr/local/share:/usr/share",
            "GTK_MODULES": "gail:atk-bridge",
            "LANGUAGE": "zh_CN",
            "LC_ALL": "C.UTF-8"})

        app = desktop.wait_until("PCManFM on the accessibility bus", lambda: desktop.application("pcmanfm"),
                                 timeout=60, dump=lambda: tree_text(desktop.desktop(), 1) + "\n" + desktop.logs_text(),
                                 process=pcmanfm)
        hide_from_the_list(desktop, app)
        folder.check_only_the_picture_hidden(desktop)
    print("PCManFM hides a picture from its menu")


run_test(main)
