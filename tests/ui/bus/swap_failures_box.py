#!/usr/bin/env python3
"""vexilo-swap --notify-errors, as a file manager runs it, with the real
programs on a private desktop: files that cannot be hidden are named, each
with its reason in Chinese, in one box that `vexilo --swap-failures` shows,
read over the accessibility bus as a screen reader reads it; the box closes
with its button. A run where everything succeeds shows no box.
Usage: swap_failures_box.py SUPPORT_DIR VEXILO_SWAP VEXILO"""
import os
import sys
import time

sys.path.insert(0, sys.argv[1])
from desktop_session import (Desktop, Failure, children, describe, description, do_action, find_all,  # noqa: E402
                             name, role_name, run_test, skip_unless_installed, states, tree_text, walk)

PLAIN = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" + bytes(range(7, 107))

# Files that cannot be hidden, and the reason the box must give for each.
REFUSED = [
    ("不见了.jpg", None, "文件或文件夹不存在"),
    ("说明.txt", b"just some words, no picture at all\n" * 4, "不是可识别的图片格式"),
    ("管道.jpg", "fifo", "这是一个命名管道，不是普通文件"),
]


def swapped(data):
    out = bytearray(data)
    for i in range(0, 64, 2):
        out[i], out[i + 1] = out[i + 1], out[i]
    return bytes(out)


def box_texts(app):
    """Every text of the box's showing parts, line by line."""
    from gi.repository import Atspi
    lines = []
    for window in children(app):
        for _, node in walk(window):
            if Atspi.StateType.SHOWING in states(node):
                for text in (name(node), description(node)):
                    lines += text.splitlines()
    return lines


def run_swap(desktop, label, swap, arguments, env):
    process = desktop.start(label, [swap, "--notify-errors", *arguments], env=env)
    try:
        return process.wait(timeout=60)
    except Exception:
        raise Failure(f"{label} did not end within a minute:\n{desktop.logs_text()}")


def main():
    swap, vexilo = sys.argv[2:4]
    skip_unless_installed("Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send")
    with Desktop() as desktop:
        folder = os.path.join(desktop.work, "图片")
        os.makedirs(folder)
        good = os.path.join(folder, "好的 照片.jpg")
        with open(good, "wb") as out:
            out.write(PLAIN)
        refused = []
        for file_name, content, reason in REFUSED:
            path = os.path.join(folder, file_name)
            if content == "fifo":
                os.mkfifo(path)
            elif content is not None:
                with open(path, "wb") as out:
                    out.write(content)
            refused.append((path, reason))
        # vexilo is found as a file manager would find it: on the search path.
        env = {"PATH": os.path.dirname(vexilo) + os.pathsep + desktop.env.get("PATH", "/usr/bin:/bin"),
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb", "LC_ALL": "C.UTF-8"}

        status = run_swap(desktop, "vexilo-swap --hide", swap,
                          ["--hide", "--", good] + [path for path, _ in refused], env)
        if status != 1:
            raise Failure(f"vexilo-swap ended with {status}, not 1 (some failed):\n{desktop.logs_text()}")
        with open(good, "rb") as data:
            if data.read() != swapped(PLAIN):
                raise Failure(f"{good} was not hidden beside the files that failed")

        app = desktop.wait_until("the box of vexilo --swap-failures on the accessibility bus",
                                 lambda: desktop.application("Vexilo"), timeout=60, dump=desktop.logs_text)

        def box_complete():
            lines = box_texts(app)
            return lines if all(any(path in line and reason in line for line in lines)
                                for path, reason in refused) else None

        def report():
            return "\n".join(box_texts(app)) + "\n--- the tree:\n" + tree_text(app)
        lines = desktop.wait_until("the box to name each file with its reason", box_complete, timeout=30,
                                   dump=report)
        if any(good in line for line in lines):
            raise Failure(f"the box names {good}, which was hidden:\n" + "\n".join(lines))

        from gi.repository import Atspi
        buttons = [b for b in find_all(app, lambda n: role_name(n) == "push button"
                                       and Atspi.StateType.SHOWING in states(n))]
        if len(buttons) != 1:
            raise Failure("the box should have one button, has: " + ", ".join(describe(b) for b in buttons))
        do_action(buttons[0])
        desktop.wait_until("the box to close and vexilo to end", lambda: desktop.application("Vexilo") is None,
                           timeout=30, dump=lambda: tree_text(app))

        # Everything succeeds: nobody is bothered with a box.
        status = run_swap(desktop, "vexilo-swap --unhide", swap, ["--unhide", "--", good], env)
        if status != 0:
            raise Failure(f"vexilo-swap --unhide ended with {status}:\n{desktop.logs_text()}")
        with open(good, "rb") as data:
            if data.read() != PLAIN:
                raise Failure(f"{good} was not shown again")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if desktop.application("Vexilo") is not None:
                raise Failure("a box came after a run in which every file succeeded:\n" + tree_text(
                    desktop.application("Vexilo")))
            time.sleep(0.2)
    print("vexilo-swap --notify-errors names every failed file with its reason in one box")


run_test(main)
