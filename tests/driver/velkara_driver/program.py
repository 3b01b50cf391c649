"""The program under test, running on a Session's desktop.

What the driver knows of the program, in one place:
  WindowTitle      its window's title, by which the driver finds the window on X and over AT-SPI
  Readouts         the accessible names of the day, month, year and hour readouts
  AtImpact         their texts at the impact, which the start-up Reset and "Reset" show
  YearReadout      a pattern of the year readout's text during a run
  StartSpeed       the speed bar's position at start-up
  AccessibleMark   a control (name, role) whose presence tells that the window's controls are in
                   the accessible tree
  NamedControls    every control as assistive technology meets it: (component, name, AT-SPI role,
                   group, None where it lies in the window itself), from the committed table
                   tests/results/accessible-names.tsv, which the window's and the page's tests read
                   too

Program(session, process, ratio) — made by Session.launch:
  wait_for_window(timeout=10)      until its window is shown with its controls (and, on X, mapped);
                                   fails at once when the program ends first
  wait_for_x_window(timeout, alive=None)   on X, without the accessibility bus: until its window
                                   is mapped; alive() (default: the program runs) checked meanwhile
  window                           the X window id (None on Wayland)
  client_area() -> (x, y, w, h)    the client area on the screen, read anew (through any frame)
  wait_for_place(timeout=5)        until the program knows the place the X server reports
  click(name, role=None)           waits until the control is showing and enabled, then a real
                                   click at its centre (XTEST on X), or its accessible press
                                   action on Wayland, where no client can send input
  press(name, role=None)           its accessible press action, on every display
  click_in(component, dx=None, dy=None)   a real click (XTEST) at a point of the component's
                                   place in the layout table (default its centre), without AT-SPI
  state(name, role=None)           AT-SPI state of a control (found, showing, checked, ...)
  readouts() -> (day, month, year, hour text)    the four readouts' texts
  wait_for_readouts(wanted, timeout)             until they are `wanted`
  shot(component, width=None, height=None) -> Image   the component's place (from the layout
                                   table, at the device pixel ratio) on the screen
  press_keys(*combinations)        X only
  request_close()                  the window system's close request: the window manager's when
                                   there is one (_NET_CLOSE_WINDOW), else WM_DELETE_WINDOW
  close_by_keys(keys=None)         the window manager's close keys (VELKARA_WM_CLOSE_KEYS, default
                                   alt+F4), on the window made active
  activate(window=None)            asks the window manager to activate the window (default the
                                   program's) and waits until it is the active one
  wait_active(active=True)         until the program itself reports its window (in)active
  net_wm_state() -> set of atom names
  wait_exit(timeout) -> status     running() -> bool    log() -> its output
"""

import os
import pathlib

from .waits import wait_until

WindowTitle = "Velkara-Asteroid"
Readouts = ("Tag", "Monat", "Jahr", "Stunde")
AtImpact = ("26", "9", "2022", " Stunden:  23")
YearReadout = r"20[2-9][0-9]"
StartSpeed = 25
AccessibleMark = ("Simulation", "push button")


def _named_controls():
    table = pathlib.Path(__file__).resolve().parents[2] / "results" / "accessible-names.tsv"
    rows = []
    for line in table.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        component, name, group, _qt, atspi, _web = line.split("\t")
        rows.append((component, name, atspi, None if group == "-" else group))
    return tuple(rows)


NamedControls = _named_controls()


class Program:
    def __init__(self, session, process, ratio=1):
        self.session = session
        self.process = process
        self.ratio = ratio
        self.window = None
        self.a11y = session.a11y
        self.oracle = None  # set by the test's fixture when e2e_tool is at hand

    def running(self):
        return self.process.running()

    def log(self):
        return self.process.log()

    def _alive(self):
        if not self.process.running():
            raise AssertionError("the program ended (status %s):\n%s"
                                 % (self.process.returncode, self.process.log()[-3000:]))
        return True

    def wait_for_window(self, timeout=10):
        self.a11y.wait_for_window(timeout, alive=self.process.running)
        if self.session.x is not None:
            self.wait_for_x_window(timeout)
        return self.window

    def wait_for_x_window(self, timeout=10, alive=None):
        x = self.session.x
        alive = alive or self._alive
        self.window = wait_until(
            lambda: alive() and x.find_window(title=WindowTitle), timeout,
            "the program's window mapped on the X screen",
            describe=lambda: "active window %#x; titled windows (id, map state, title): %s"
            % (x.active_window(), x.windows()))
        return self.window

    def wait_for_place(self, timeout=5):
        """On X: until the program's own idea of its window's place (AT-SPI's extents, at the
        device pixel ratio) is the client area the X server reports. A window manager moves and
        resizes the window after it appears; clicks at controls' places are right only once the
        program has followed."""
        if self.session.x is None:
            return
        seen = {}

        def agrees():
            extents = self.a11y.window().get("extents")
            seen["program"] = extents and [round(v * self.ratio) for v in extents]
            seen["x"] = list(self.client_area())
            # At a scale factor the program's places are whole device-independent pixels: a
            # device pixel that falls between two of them is rounded.
            return bool(seen["program"]) and all(
                abs(a - b) < self.ratio for a, b in zip(seen["program"], seen["x"]))

        wait_until(agrees, timeout, "the program to know its window's place", describe=lambda: seen)

    def client_area(self):
        if self.session.x is None:
            return (0, 0, self.session.width, self.session.height)
        return self.session.x.place(self.window)

    def state(self, name, role=None):
        return self.a11y.state(name, role)

    def click(self, name, role=None, timeout=5):
        control = self.a11y.wait_for_state(name, role, timeout, showing=True, enabled=True)
        if self.session.x is None:
            self.a11y.press(name, role)
            return
        # Qt reports places in its device-independent pixels: at a scale factor the screen's
        # pixels are `ratio` times as many.
        x, y, width, height = control["extents"]
        self.session.x.move_and_click(int((x + width / 2) * self.ratio),
                                      int((y + height / 2) * self.ratio))

    def click_in(self, component, dx=None, dy=None):
        left, top, width, height = self.place(component)
        x, y, _, _ = self.client_area()
        self.session.x.move_and_click(x + left + (width // 2 if dx is None else dx),
                                      y + top + (height // 2 if dy is None else dy))

    def press(self, name, role=None, timeout=5):
        self.a11y.wait_for_state(name, role, timeout, showing=True, enabled=True)
        self.a11y.press(name, role)

    def press_keys(self, *combinations):
        if self.session.x is None:
            raise AssertionError("no key input on Wayland")
        self.session.x.press_keys(*combinations)

    def readouts(self):
        return self.a11y.texts(*Readouts)

    def wait_for_readouts(self, wanted, timeout=10):
        return self.a11y.wait_for_texts(Readouts, wanted, timeout)

    def place(self, component):
        return self.oracle.where(component, self.ratio)

    def shot(self, component, width=None, height=None):
        left, top, w, h = self.place(component)
        x, y, _, _ = self.client_area()
        width, height = width or w, height or h
        if self.session.x is not None:
            return self.session.x.grab(x + left, y + top, width, height)
        return self.session.screenshot().crop(x + left, y + top, width, height)

    def request_close(self):
        if self.session.x is None:
            raise AssertionError("no close request from outside on Wayland")
        if self.session.kind == "openbox":
            self.session.x.close_window(self.window)
        else:
            self.session.x.delete_window(self.window)

    def close_by_keys(self, keys=None):
        """keys: default VELKARA_WM_CLOSE_KEYS, else alt+F4 (as openbox binds them)."""
        self.activate()
        self.press_keys(keys or os.environ.get("VELKARA_WM_CLOSE_KEYS", "alt+F4"))

    def activate(self, window=None, timeout=5):
        x = self.session.x
        window = window or self.window
        x.activate(window)
        wait_until(lambda: x.active_window() == window, timeout,
                   "the window manager to activate window %#x" % window,
                   describe=lambda: "active %#x" % x.active_window())

    def wait_active(self, active=True, timeout=5):
        """Until the program reports, over AT-SPI, its window as (in)active: it has then handled
        the activation change itself."""
        def reported():
            answer = self.a11y.window()
            return answer.get("found") and answer.get("active") == active

        wait_until(reported, timeout, "the program to report its window %s"
                   % ("active" if active else "inactive"), describe=self.a11y.window)

    def net_wm_state(self):
        return self.session.x.net_wm_state(self.window)

    def wait_exit(self, timeout):
        return self.process.wait_exit(timeout)
