"""A desktop of the test's own and the program on it.

Session(kind, out_dir, screen=None, accessibility=True) is a context manager; entering starts, in
order,
  - with accessibility, a session bus (dbus-daemon) and the accessibility bus launcher
    (at-spi2-core) on it, through which the program exposes its accessible tree on every display;
    without, neither, and programs run off the session bus (OffTheBus): the benchmarks' and the
    install check's desktop, with no bus nor its cost;
  - the display: kind "xvfb" (a bare X server), "openbox" (Xvfb with the openbox window manager,
    waited for until it has taken the screen and its event loop answers) or "wayland" (weston's
    headless backend; the program then runs natively through qt6-wayland);
and leaving ends every process it started, the program included, on every way out.

  session.env          the environment for programs on this desktop
  session.x            XScreen on X displays, None on Wayland
  session.a11y         Accessibility: controls by accessible name (None without accessibility)
  OffTheBus            the environment's setting for a program run off the session bus
  session.launch(argv, env=None, ratio=1, name="program") -> Program (VELKARA_EMULATOR in front)
  session.start(name, argv) -> Process   another process, ended with the session
  session.screenshot() -> Image          the whole screen
  session.log_tail()   the logs of everything started, for a failure's report

Each process's output goes to <out_dir>/<name>.log. The screen is WxHxD, by default
VELKARA_SCREEN or 1920x1080x24 (default_screen()).
"""

import contextlib
import os
import select
import shlex
import shutil
import subprocess
import tempfile

from .accessible import Accessibility
from .images import read_png
from .processes import Process, run
from .program import Program
from .waits import wait_until

Kinds = ("xvfb", "openbox", "wayland")
AtSpiBusLauncher = "/usr/libexec/at-spi-bus-launcher"
# What a program run off the session bus has in its environment, as on a desktop without one:
# libdbus then neither connects nor, through X11, starts a bus of its own.
OffTheBus = {"DBUS_SESSION_BUS_ADDRESS": "disabled:"}
# The colour weston's desktop shell fills the screen with (see weston.ini below): the shell has
# drawn its desktop when a screenshot shows it.
WaylandBackground = (0x20, 0x40, 0x60)


def default_screen():
    return os.environ.get("VELKARA_SCREEN") or "1920x1080x24"


def available(kind, accessibility=True):
    """None when the kind of desktop can run here, else why not (for a skip)."""
    needed = {"xvfb": ["Xvfb"], "openbox": ["Xvfb", "openbox"],
              "wayland": ["weston", "weston-screenshooter"]}[kind]
    if accessibility:
        needed += ["dbus-daemon", AtSpiBusLauncher]
    missing = [os.path.basename(tool) for tool in needed if shutil.which(tool) is None]
    if kind == "wayland" and not any(
            os.path.exists(os.path.join(d, "platforms", "libqwayland-generic.so"))
            for d in ("/usr/lib/x86_64-linux-gnu/qt6/plugins", "/usr/lib/aarch64-linux-gnu/qt6/plugins")):
        missing.append("qt6-wayland")
    return "missing: " + ", ".join(missing) if missing else None


class Session:
    def __init__(self, kind, out_dir, screen=None, accessibility=True):
        if kind not in Kinds:
            raise ValueError("unknown desktop %r" % kind)
        self.kind = kind
        self.out = out_dir
        self.accessibility = accessibility
        screen = screen or default_screen()
        self.screen_geometry = screen
        self.width, self.height, self.depth = (int(v) for v in screen.split("x"))
        self.processes = []
        self.x = None
        self.a11y = None
        self._stack = contextlib.ExitStack()
        # The runtime folder holds the sockets (the session bus, Wayland's), whose paths may not
        # exceed 107 bytes: a short one of its own under the system's temporary folder, not in the
        # output folder, which may lie deep in a build tree.
        self.runtime = None
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"):
            self.env.pop(name, None)

    @property
    def wayland(self):
        return self.kind == "wayland"

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="velkara-")  # mode 0700
        self._stack.callback(shutil.rmtree, self.runtime, ignore_errors=True)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        try:
            if self.accessibility:
                self._start_buses()
            else:
                self.env.update(OffTheBus)
            if self.wayland:
                self._start_weston()
            else:
                self._start_x()
                if self.kind == "openbox":
                    self._start_openbox()
            if self.accessibility:
                self.a11y = Accessibility(self.env, self.path("atspi-agent.log"))
                self._stack.callback(self.a11y.close)
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self._stack.close()
        return False

    def path(self, name):
        return os.path.join(self.out, name)

    def start(self, name, argv, env=None, pass_fds=()):
        process = Process(name, argv, self.path(name + ".log"), env=env or self.env,
                          pass_fds=pass_fds)
        self.processes.append(process)
        self._stack.callback(process.stop)
        return process

    def _alive(self, process):
        if not process.running():
            raise AssertionError("%s ended (%s): %s" % (process.name, process.returncode,
                                                         process.log()[-2000:]))
        return True

    # --- the buses ---

    def _start_buses(self):
        socket = os.path.join(self.runtime, "bus")
        bus = self.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                  "--address=unix:path=" + socket])
        wait_until(lambda: self._alive(bus) and os.path.exists(socket), 10, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        launcher = self.start("at-spi", [AtSpiBusLauncher])

        def answers():
            self._alive(launcher)
            return run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                       check=False, timeout=10)

        wait_until(answers, 10, "the accessibility bus", interval=0.05)
        # The program exposes its tree with no screen reader running.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    # --- X ---

    def _start_x(self):
        # Xvfb picks a free display itself and writes its number to -displayfd, so tests side by
        # side never race for one. -noreset: the server otherwise resets when its last client
        # disconnects, and a program connecting during a reset fails to start.
        read_end, write_end = os.pipe()
        try:
            xvfb = self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                       self.screen_geometry, "-nolisten", "tcp", "-noreset"]
                              + shlex.split(os.environ.get("VELKARA_XVFB_ARGS", "")),
                              pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            wait_until(lambda: self._alive(xvfb) and select.select([read_end], [], [], 0)[0],
                       10, "Xvfb's display number",
                       describe=lambda: "Xvfb%s; its log: %s" % (xvfb.where_it_waits(),
                                                                 xvfb.log()[-600:]))
            number = os.read(read_end, 64).decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DISPLAY"] = ":" + number
        self.env["QT_QPA_PLATFORM"] = "xcb"
        from .xwindow import XScreen  # python-xlib only where there is X
        self.x = XScreen(self.env["DISPLAY"])
        self._stack.callback(self.x.close)

    def _start_openbox(self):
        # A window manager following the desktop conventions announces itself, once it manages the
        # screen, by _NET_SUPPORTING_WM_CHECK; a window mapped before would be shown unmanaged.
        wm = self.start("openbox", [os.environ.get("VELKARA_WM") or "openbox"])
        wait_until(lambda: self._alive(wm) and self.x.window_manager_ready(), 10,
                   "openbox to take the screen")
        # openbox sets that property early in its start-up. Taking the windows already there, it
        # reads every event that has arrived into a queue of its own, which its event loop only
        # looks at when a further event wakes it: a program's request to map its window that
        # arrived then waits, unhandled, until some other event reaches openbox, and the window
        # stays unmapped (on a busy machine a test in some dozens). Only once openbox answers a
        # request in its event loop does it handle each event as it comes.
        wait_until(lambda: self._alive(wm) and self.x.window_manager_answers(), 10,
                   "openbox's event loop to answer")

    # --- Wayland ---

    def _start_weston(self):
        # Headless with the pixman renderer; --debug allows weston-screenshooter. No panel, so a
        # maximised window covers the output and its client area starts at the origin (Qt draws no
        # decoration: QT_WAYLAND_DISABLE_WINDOWDECORATION).
        ini = self.path("weston.ini")
        with open(ini, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                    "background-color=0xff%02x%02x%02x\n" % WaylandBackground)
        weston = self.start("weston", ["weston", "--backend=headless-backend.so", "--use-pixman",
                                       "--socket=wayland-velkara", "--width=%d" % self.width,
                                       "--height=%d" % self.height, "--debug",
                                       "--config=" + ini])
        self.env.update(WAYLAND_DISPLAY="wayland-velkara", QT_QPA_PLATFORM="wayland",
                        QT_WAYLAND_DISABLE_WINDOWDECORATION="1")
        socket = os.path.join(self.runtime, "wayland-velkara")

        def desktop_shown():
            self._alive(weston)
            return os.path.exists(socket) and self._weston_screen(check=False) is not None and \
                self._last_shot.pixel(0, 0) == WaylandBackground

        wait_until(desktop_shown, 10, "weston's desktop", interval=0.1)

    def _weston_screen(self, check=True):
        # weston-screenshooter writes a file named after the time into its working folder.
        shots = self.path("wayland-shots")
        shutil.rmtree(shots, ignore_errors=True)
        os.makedirs(shots)
        done = subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env,
                              capture_output=True, timeout=30)
        files = [f for f in os.listdir(shots) if f.endswith(".png")]
        if done.returncode != 0 or not files:
            if check:
                raise AssertionError("weston-screenshooter failed: %s" % done.stderr.decode())
            return None
        self._last_shot = read_png(os.path.join(shots, files[0]))
        return self._last_shot

    def screenshot(self):
        return self._weston_screen() if self.wayland else self.x.screen()

    # --- programs ---

    def launch(self, argv, env=None, ratio=1, name="program"):
        """Starts the program (under VELKARA_EMULATOR when set) with env added to the session's."""
        emulator = shlex.split(os.environ.get("VELKARA_EMULATOR", ""))
        process = self.start(name, emulator + list(argv), env=dict(self.env, **(env or {})))
        return Program(self, process, ratio)

    def log_tail(self, lines=40):
        parts = []
        for process in self.processes:
            text = process.log().rstrip().splitlines()[-lines:]
            if text:
                parts.append("--- %s (%s)\n%s" % (process.name, " ".join(process.argv),
                                                   "\n".join(text)))
        return "\n".join(parts)
