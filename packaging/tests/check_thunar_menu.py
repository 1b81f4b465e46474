#!/usr/bin/env python3
"""Thunar, after `vexilo-swap --add-thunar-actions`, offers "隐藏图片" on a
JPEG, and choosing it hides that picture only and removes its thumbnails;
after `--remove-thunar-actions` the user's actions file is byte for byte what
it was. Thunar runs on a private desktop, its own reader reads the file, and
it is used as a person with a screen reader would.
Usage: check_thunar_menu.py SUPPORT_DIR BIN_DIR (where vexilo-swap is)"""
import os
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
from desktop_session import Desktop, Failure, run_test, skip_unless_installed, tree_text  # noqa: E402
from menu_choice import PictureFolder, hide_from_the_list  # noqa: E402

# The user's own file before, as Thunar writes it. (Thunar writes a file
# again in its own form when it starts, where an action has no unique-id, as
# in the defaults Debian ships: then no byte of it is as it was, whoever
# edited it.)
USERS_OWN = """<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
\t<icon>utilities-terminal</icon>
\t<name>Open Terminal Here</name>
\t<unique-id>1700000000000000-1</unique-id>
\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>
\t<description>Example for a custom action</description>
\t<patterns>*</patterns>
\t<startup-notify/>
\t<directories/>
</action>
</actions>
"""


def vexilo_swap(desktop, env, option):
    done = subprocess.run(["vexilo-swap", option], env=dict(desktop.env, **env), capture_output=True, text=True,
                          timeout=30)
    if done.returncode != 0:
        raise Failure(f"vexilo-swap {option} failed (status {done.returncode}):\n{done.stdout}{done.stderr}")


def chinese_locale(desktop):
    """Thunar picks an action's translated name by the locale of its
    messages, not by LANGUAGE: a zh_CN.UTF-8 locale of the desktop's own,
    made from the system's locale sources, where glibc finds it by LOCPATH."""
    locales = os.path.join(desktop.work, "locales")
    os.makedirs(locales)
    done = subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8", os.path.join(locales, "zh_CN.UTF-8")],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise Failure(f"localedef could not make zh_CN.UTF-8:\n{done.stdout}{done.stderr}")
    return {"LOCPATH": locales, "LC_ALL": "zh_CN.UTF-8", "LANGUAGE": "zh_CN"}


def configure_thunar(home):
    """The detailed list, whose rows a screen reader reads by name."""
    channels = os.path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channels)
    with open(os.path.join(channels, "thunar.xml"), "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<channel name="thunar" version="1.0">\n'
                  '  <property name="last-view" type="string" value="ThunarDetailsView"/>\n</channel>\n')


def main():
    support, bin_dir = sys.argv[1:3]
    skip_unless_installed("Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send", "thunar",
                          "/usr/libexec/at-spi-bus-launcher", "localedef")

    with Desktop() as desktop:
        folder = PictureFolder(desktop)
        configure_thunar(desktop.home)
        actions_file = os.path.join(desktop.home, ".config", "Thunar", "uca.xml")
        os.makedirs(os.path.dirname(actions_file))
        with open(actions_file, "w") as out:
            out.write(USERS_OWN)
        with open(actions_file, "rb") as data:
            before = data.read()

        env = dict(chinese_locale(desktop), PATH=bin_dir + os.pathsep + desktop.env.get("PATH", "/usr/bin:/bin"))
        vexilo_swap(desktop, env, "--add-thunar-actions")
        thunar = desktop.start("thunar", ["thunar", folder.path], env=env)
        app = desktop.wait_until("Thunar on the accessibility bus", lambda: desktop.application("thunar"),
                                 timeout=60, dump=lambda: tree_text(desktop.desktop(), 1) + "\n" + desktop.logs_text(),
                                 process=thunar)
        hide_from_the_list(desktop, app)
        folder.check_only_the_picture_hidden(desktop)

        vexilo_swap(desktop, env, "--remove-thunar-actions")
        with open(actions_file, "rb") as data:
            after = data.read()
        if after != before:
            raise Failure(f"{actions_file} after adding and removing the actions is not what it was:\n"
                          + after.decode(errors="replace"))
    print("Thunar hides a picture from its menu, and its actions file comes back byte for byte")


run_test(main)
