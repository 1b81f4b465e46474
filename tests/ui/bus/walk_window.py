#!/usr/bin/env python3
"""A screen reader's walk of the window over the accessibility bus: the real
vexilo on a private desktop with Qt's AT-SPI bridge on, started on a file of
each kind of preview. Every control a person can use is found, and each has
a role that says what it is and a name, or a label, in Chinese.
Usage: walk_window.py SUPPORT_DIR VEXILO"""
import os
import struct
import sys
import zlib

sys.path.insert(0, sys.argv[1])
from desktop_session import (Desktop, Failure, children, describe, has_chinese, name, role_name,  # noqa: E402
                             skip_unless_installed, states)

# What a person can click, type into, pick from or read as the picture.
USABLE_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "list", "list box",
                "table", "tree", "tree table", "spin button", "entry", "text", "slider", "scroll bar",
                "page tab", "menu item", "image", "document frame", "document web"}
# Roles that say nothing of what a control is.
NO_ROLE = {"unknown", "filler", "invalid", "redundant object"}
# Their rows are the files' and drives' own names, and a page's content is
# the file's own words, not ours.
OWN_WORDS = {"list", "list box", "combo box", "table", "tree", "tree table", "document web"}
# The page itself, inside the named preview: named by its own title, if any.
CONTENT = {"document web"}

# The controls every start shows, as a screen reader speaks them: role and
# name (a picker speaks its label and then what it shows).
ALWAYS = [("push button", "最小化"), ("push button", "窗口最大化/还原"), ("push button", "退出程序"),
          ("push button", "加密/解密"), ("push button", "打开文件夹"), ("push button", "删除文件"),
          ("list", "文件夹列表"), ("list", "文件列表"), ("combo box", "驱动器"), ("combo box", "文件类型"),
          ("spin button", "横向缩放%"), ("spin button", "纵向缩放%"),
          ("check box", "保持纵横比"), ("check box", "页面宽度"), ("check box", "删除时提示")]


def bmp(width, height):
    row = b"".join(bytes((x * 7 % 256, 90, 200)) for x in range(width))
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes((40, 160, 90)) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# Each start: the file made current, and the preview a screen reader must
# find for it. The large ones scroll, so their scroll bars show.
CASES = [
    ("a small bitmap", "小图.bmp", lambda: bmp(8, 8), [("image", "图片")]),
    ("a bitmap larger than the preview", "大图.bmp", lambda: bmp(1400, 1100), [("image", "图片"), ("scroll bar", None)]),
    ("a picture page larger than the preview", "大图.png", lambda: png(1400, 1100),
     [("document frame", "图片网页预览"), ("scroll bar", None)]),
    ("a text file in the browser engine", "说明.txt", lambda: b"plain words, no picture\n" * 200,
     [("document frame", "网页预览"), ("document web", None)]),
]


def spoken_name(node):
    """The name and the labels a screen reader speaks for the node."""
    from gi.repository import Atspi
    words = [name(node)]
    try:
        for relation in node.get_relation_set():
            if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
                words += [name(relation.get_target(i)) for i in range(relation.get_n_targets())]
    except Exception:
        pass
    return " ".join(w for w in words if w)


def usable_controls(window):
    """Every showing control under the window that a person can use, depth
    first, with its role and spoken name."""
    from gi.repository import Atspi
    found = []

    def visit(node):
        for child in children(node):
            child_states = states(child)
            if Atspi.StateType.SHOWING not in child_states:
                continue
            role = role_name(child)
            if role in USABLE_ROLES or Atspi.StateType.FOCUSABLE in child_states:
                found.append((role, spoken_name(child), child))
            if role not in OWN_WORDS:
                visit(child)
    visit(window)
    return found


def missing(controls, wanted):
    def present(role, words):
        return any(r == role and (words is None or words in spoken) for r, spoken, _ in controls)
    return [f"{role} {words!r}" if words else role for role, words in wanted if not present(role, words)]


def listing(controls):
    return "\n".join(f"  {role} {spoken!r}" for role, spoken, _ in controls)


def walk_case(desktop, vexilo, path, label, preview):
    process = desktop.start(f"vexilo {os.path.basename(path)}", [vexilo, path], env={
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb", "LC_ALL": "C.UTF-8",
        "QTWEBENGINE_DISABLE_SANDBOX": "1", "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu"})
    try:
        app = desktop.wait_until("vexilo on the accessibility bus", lambda: desktop.application("Vexilo"),
                                 timeout=45, dump=desktop.logs_text, process=process)

        def all_controls():
            return [c for w in children(app) for c in usable_controls(w)]

        def preview_shown():
            found = all_controls()
            return found if not missing(found, preview) else None

        def report():
            found = all_controls()
            return "missing: " + ", ".join(missing(found, preview)) + "\n" + listing(found)
        # The preview is laid out once the picture is read: wait for that.
        controls = desktop.wait_until(f"the preview of {label}", preview_shown, timeout=45, dump=report,
                                      process=process)
        faults = [f"{control}: not found" for control in missing(controls, ALWAYS)]
        from gi.repository import Atspi
        # The engine keeps windows of its own off the screen.
        shown = [w for w in children(app) if Atspi.StateType.SHOWING in states(w)]
        if len(shown) != 1:
            faults.append(f"{len(shown)} windows on the screen: " + ", ".join(describe(w) for w in shown))
        for window in shown:
            if role_name(window) not in ("frame", "window") or not has_chinese(name(window)):
                faults.append(f"the window is a {describe(window)}, not a frame with a Chinese name")
        for role, spoken, _ in controls:
            if role in NO_ROLE:
                faults.append(f"{role} {spoken!r}: a control with no role")
            if role not in CONTENT and not has_chinese(spoken):
                faults.append(f"{role} {spoken!r}: no Chinese name")
        if faults:
            raise Failure(f"with {label}:\n" + "\n".join(faults) + "\nfound:\n" + listing(controls))
        print(f"with {label}: {len(controls)} controls, each named in Chinese")
    finally:
        desktop.stop(process)
        desktop.wait_until("vexilo to leave the bus", lambda: desktop.application("Vexilo") is None, timeout=30)


def main():
    vexilo = sys.argv[2]
    skip_unless_installed("Xvfb", "openbox", "xprop", "dbus-daemon", "dbus-send")
    failures = []
    with Desktop() as desktop:
        folder = os.path.join(desktop.work, "图片")
        os.makedirs(folder)
        # Enough files and folders that both lists scroll.
        for i in range(60):
            with open(os.path.join(folder, f"照片{i:02}.bmp"), "wb") as out:
                out.write(bmp(2, 2))
            os.makedirs(os.path.join(folder, f"相册{i:02}"))
        for label, file_name, content, preview in CASES:
            path = os.path.join(folder, file_name)
            with open(path, "wb") as out:
                out.write(content())
            try:
                walk_case(desktop, vexilo, path, label, preview)
            except Failure as failure:
                failures.append(str(failure))
    if failures:
        print("FAILED: " + "\n\nFAILED: ".join(failures))
        sys.exit(1)


main()
