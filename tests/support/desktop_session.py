"""A private desktop for tests that use programs as a person would, through
what a screen reader sees: a virtual X server with a window manager, a D-Bus
session bus and the accessibility (AT-SPI) bus, all in a
private HOME. Every process started here runs in a process group of its own,
and every group is ended when the desktop closes, also on failure.

    with Desktop() as desktop:
        desktop.start("vexilo", [program], env={...})
        app = desktop.wait_until("the window", lambda: desktop.application("Vexilo"))

One desktop a process: the AT-SPI bindings stay with the first bus they
meet. Run with Debian's own Python (/usr/bin/python3), where they are."""
import importlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The exit status CTest reads as "skipped".
SKIPPED = 77

# Variables of the caller's session that would lead our programs to it.
_OUTSIDE = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XAUTHORITY",
            "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS",
            "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "GTK_MODULES", "NO_AT_BRIDGE",
            "QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SESSION_MANAGER")


class Failure(Exception):
    """What the test found wrong, said for the person reading the log."""


def skip_unless_installed(*programs):
    """Skips the test (status 77) when a program it needs is missing."""
    for program in programs:
        if not (os.access(program, os.X_OK) if os.path.isabs(program) else shutil.which(program)):
            print(f"SKIPPED: {program} is not installed (scripts/setup.sh installs it)")
            sys.exit(SKIPPED)
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        importlib.import_module("gi.repository.Atspi")
    except (ImportError, ValueError):
        print("SKIPPED: the AT-SPI bindings (python3-pyatspi) are not installed (scripts/setup.sh installs them)")
        sys.exit(SKIPPED)


def run_test(main):
    """Runs a test's main: a Failure is printed and ends it with status 1."""
    try:
        main()
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)


def has_chinese(text):
    return any("\u4e00" <= c <= "\u9fff" or "\u3400" <= c <= "\u4dbf" for c in text or "")


class Desktop:
    def __init__(self):
        self._groups = []      # (name, Popen), in the order started
        self.work = tempfile.mkdtemp(prefix="vexilo-desktop-")
        self.home = os.path.join(self.work, "home")
        self.logs = os.path.join(self.work, "logs")
        runtime = os.path.join(self.work, "runtime")
        for folder in (self.home, self.logs, runtime):
            os.makedirs(folder, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in _OUTSIDE}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime)
        self._desktop = None

    # --- Starting and ending --------------------------------------------

    def __enter__(self):
        # A test runner that gives up sends SIGTERM: end the desktop then too.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        try:
            self._start_x()
            self._start_buses()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self, name, argv, env=None, **popen):
        """Starts a program on this desktop, in a process group of its own;
        its output goes to a log that failure() prints."""
        child_env = dict(self.env)
        child_env.update(env or {})
        for key, value in list(child_env.items()):
            if value is None:
                del child_env[key]
        log = open(os.path.join(self.logs, f"{name}.log"), "ab")
        try:
            process = subprocess.Popen(argv, env=child_env, stdin=subprocess.DEVNULL,
                                       stdout=popen.pop("stdout", log), stderr=log, start_new_session=True,
                                       **popen)
        finally:
            log.close()
        self._groups.append((name, process))
        return process

    def stop(self, process):
        """Ends a program started here, with all it started."""
        for index, (name, started) in enumerate(self._groups):
            if started is process:
                del self._groups[index]
                _end(name, process)
                return

    def close(self):
        """Ends every group started here, last first: politely, then for good;
        then removes the private folders."""
        leftovers = [name for name, process in reversed(self._groups) if not _end(name, process)]
        self._groups.clear()
        shutil.rmtree(self.work, ignore_errors=True)
        if leftovers:
            print(f"note: had to kill what was left of: {', '.join(leftovers)}")

    def _start_telling(self, what, name, argv_of):
        """Starts a program that writes one line to the descriptor it is
        given once it is ready (argv_of makes its arguments from that
        descriptor): the line."""
        read, write = os.pipe()
        try:
            process = self.start(name, argv_of(write), pass_fds=(write,))
        finally:
            os.close(write)
        with os.fdopen(read) as told:
            line = told.readline().strip()
        if not line:
            raise Failure(f"{what} did not start (exit status {process.poll()}):\n{self.log(name)}")
        return line

    def _start_x(self):
        number = self._start_telling("Xvfb", "xvfb", lambda fd: [
            "Xvfb", "-displayfd", str(fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"])
        self.env["DISPLAY"] = f":{number}"
        self.start("openbox", ["openbox", "--sm-disable"])
        self.wait_until("the window manager to run", lambda: subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True).stdout.count("window id"), timeout=20, dump=lambda: self.log("openbox"))

    def _start_buses(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_telling("the session bus", "dbus", lambda fd: [
            "dbus-daemon", "--session", "--nofork", f"--print-address={fd}"])
        # Asking the session bus where the accessibility bus is starts its
        # launcher (org.a11y.Bus), which GTK, Qt and the bindings ask too.
        self.wait_until("the accessibility bus", self._accessibility_bus_address, timeout=30,
                        dump=lambda: self.log("dbus"))
        # This process is the screen reader: it finds the buses by the same
        # variables, read when the bindings start.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[key] = self.env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def _accessibility_bus_address(self):
        done = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                              env=self.env, capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 and "unix:" in done.stdout else None

    def log(self, name):
        try:
            with open(os.path.join(self.logs, f"{name}.log"), errors="replace") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def logs_text(self):
        """Every program's output, for a failure's report."""
        parts = []
        for name in sorted(os.listdir(self.logs)):
            text = self.log(name[:-4]).strip()
            if text:
                parts.append(f"--- {name}\n{text[-4000:]}")
        return "\n".join(parts)

    # --- What a screen reader sees ----------------------------------------

    def desktop(self):
        if self._desktop is None:
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi
            Atspi.init()
            self._desktop = Atspi.get_desktop(0)
        return self._desktop

    def application(self, name):
        """The application of that name on the accessibility bus, or None."""
        desktop = self.desktop()
        for index in range(_count(desktop)):
            app = _child(desktop, index)
            if app is not None and _name(app) == name:
                return app
        return None

    def wait_until(self, what, probe, timeout=30, dump=None, process=None):
        """Polls `probe` until it returns something true, and returns that;
        after `timeout` seconds fails, saying what it waited for and what it
        found instead. With a `process`, fails at once when that ends."""
        deadline = time.monotonic() + timeout
        while True:
            _pump()
            value = probe()
            if value:
                return value
            if process is not None and process.poll() is not None:
                raise Failure(f"{process.args[0]} ended (status {process.returncode}) before {what}:\n"
                              + self.logs_text())
            if time.monotonic() > deadline:
                found = dump() if dump else ""
                raise Failure(f"waited {timeout} s for {what} in vain" + (f"; found:\n{found}" if found else ""))
            time.sleep(0.1)


# --- Walking the accessible tree -------------------------------------------
# Every call goes over the bus to the program, which may be changing or gone:
# a failed call counts as nothing there.

def _pump():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def _try(call, default=None):
    try:
        return call()
    except Exception:  # GLib.Error from the bus, or a dead object
        return default


def _count(node):
    return _try(node.get_child_count, 0)


def _child(node, index):
    return _try(lambda: node.get_child_at_index(index))


def _name(node):
    return _try(node.get_name, "") or ""


def role_name(node):
    return _try(node.get_role_name, "?") or "?"


def states(node):
    from gi.repository import Atspi
    state_set = _try(node.get_state_set)
    if state_set is None:
        return set()
    return {s for s in (Atspi.StateType.VISIBLE, Atspi.StateType.SHOWING, Atspi.StateType.ENABLED,
                        Atspi.StateType.FOCUSABLE, Atspi.StateType.SENSITIVE, Atspi.StateType.SELECTABLE,
                        Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSED, Atspi.StateType.SELECTED)
            if state_set.contains(s)}


def name(node):
    return _name(node)


def description(node):
    return _try(node.get_description, "") or ""


def children(node):
    return [c for c in (_child(node, i) for i in range(_count(node))) if c is not None]


def walk(node, depth=0, max_depth=40, max_children=200):
    """(depth, node) for the node and everything under it, depth first.
    Rows past `max_children` of one parent (a long file list) are left out."""
    yield depth, node
    if depth >= max_depth:
        return
    for index in range(min(_count(node), max_children)):
        child = _child(node, index)
        if child is not None:
            yield from walk(child, depth + 1, max_depth, max_children)


def describe(node):
    return f"{role_name(node)} {name(node)!r}"


def tree_text(node, max_depth=40, max_children=50):
    return "\n".join("  " * depth + describe(n) for depth, n in walk(node, 0, max_depth, max_children))


def find(node, match, max_depth=40):
    """The first node under `node` (itself included) for which match(node)."""
    for _, candidate in walk(node, 0, max_depth):
        if _try(lambda: match(candidate), False):
            return candidate
    return None


def find_all(node, match, max_depth=40):
    return [n for _, n in walk(node, 0, max_depth) if _try(lambda: match(n), False)]


def centre(node):
    """The middle of the node on the screen, in X coordinates."""
    from gi.repository import Atspi
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x + box.width // 2, box.y + box.height // 2


def do_action(node, wanted=("click", "press", "activate")):
    """Runs the node's first action of those names (GTK says "click", Qt
    "Press"), as a screen reader's "activate" does; fails if it has none."""
    count = _try(node.get_n_actions, 0)
    names = [_try(lambda i=i: node.get_action_name(i), "") or "" for i in range(count)]
    for want in wanted:
        for index, action in enumerate(names):
            if action.lower() == want:
                if not node.do_action(index):
                    raise Failure(f"{describe(node)}: its action {action!r} was refused")
                return action
    raise Failure(f"{describe(node)} offers no action of {wanted}, only {names}")


def _end(name, process):
    """Ends the process group, politely and then for good; False if it had
    to be killed."""
    _end_group(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    # What the program itself started is in the group too.
    deadline = time.monotonic() + 5
    while _group_alive(process.pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    polite = not _group_alive(process.pid)
    if not polite:
        _end_group(process.pid, signal.SIGKILL)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        polite = False
    return polite


def _end_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
