"""GUI fuzz test: the program with its state watch (velkara_checked) receives random real X input
through XTEST for a bounded time: clicks, double clicks and right clicks on every control and on
empty space, drags of the speed bar, the mouse wheel, single keys and key chords, typed and pasted
text (long, non-ASCII, broken UTF-8) in the edit fields, "Info"/"Simulation" switches, bursts of
"Start" during a run, and now and then the window system's close request.

The events follow from a seed, printed at the start: VELKARA_FUZZ_SEED=<seed> gives the same
sequence again (what the program makes of it still depends on timing). VELKARA_FUZZ_SECONDS sets
the duration (default 120 s).

Throughout, the program must stay alive and sound (its own watch aborts on a broken state) and
answer: its status file must keep changing, and every so often a copy of its year readout must come
back through the clipboard, a round trip through the X server that only the program itself can
serve. A click on "Ende" (or a key that reaches it) or a close request ends the program
legitimately: it must then have closed its window and exit with status 0 within a second of that,
and it is started again. At the end the window system's close request must end it with status 0
within a second.

The program runs off the accessibility bus, as on a desktop without assistive technology: the
controls' places come from the layout table, and the program answers through X alone.
"""

import os
import random
import re
import select
import threading
import time

import pytest

from velkara_driver import StartSpeed, YearReadout, wait_until
from velkara_driver.session import OffTheBus
from velkara_driver.waits import WaitTimeout
from velkara_driver.xwindow import Input
from watch_status import read_status
from x_clipboard import ClipboardOwner, read_clipboard

pytestmark = pytest.mark.desktops(
    "xvfb",
    openbox="the window manager's own bindings (its root menu on a right click, alt+F4, "
            "alt+space) would take part of the random input away from the program",
    wayland="random real input needs X: on Wayland no client can send input to another")

# The controls the events aim at, by their names in the window's layout: the buttons (Button1
# "Start", Button3 "Pause"/"Weiter", Button2 "Ende", Button5 "Reset", Button7 "Info", Button6
# "Simulation"), the option buttons and check boxes, the date and hour fields (Edit2, Edit3, Edit4,
# Edit1), the speed bar, the view, the labels and the side panel's empty space.
Names = ("Button1", "Button3", "Button2", "Button5", "Button7", "RadioButton1", "RadioButton2",
         "RadioButton3", "RadioButton4", "CheckBox1", "CheckBox2", "Edit2", "Edit3", "Edit4",
         "Edit1", "ScrollBar1", "Button6", "Panel1", "Label1", "Label2", "Label3", "Label4",
         "Panel2")

# Texts: ASCII, German, other scripts, right-to-left, emoji, combining marks, control characters.
Pieces = ("a", "Z", "7", " ", ".", ",", "-", "+", "/", "\\", "'", '"', "ä", "ö", "ü", "ß", "Ä",
          "Ö", "Ü", "é", "ñ", "ç", "Ω", "λ", "Ж", "я", "日", "本", "語", "한", "ไ", "ש", "ع", "€",
          "°", "½", "\U0001F311", "\U0001F680", "e\u0301", "\t", "Stunden:", "23", "Velkara",
          "0", "99999999999", "-1", "NaN")

Keys = ("Tab", "shift+Tab", "space", "Return", "KP_Enter", "Escape", "Left", "Right", "Up",
        "Down", "Home", "End", "Prior", "Next", "BackSpace", "Delete", "Insert", "ctrl+a",
        "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+z", "ctrl+y", "ctrl+shift+z", "shift+Left",
        "shift+End", "shift+Home", "ctrl+Left", "ctrl+Right", "ctrl+BackSpace", "Menu", "F1",
        "F10", "alt+s", "alt+e", "a", "q", "x", "1", "5", "0", "minus", "period", "plus",
        "ctrl+Tab", "alt+space")

ClipboardLengths = (1, 40, 1000, 33000, 200000)  # [bytes]


class ExitWatch:
    """Notes the wall-clock time [ms since 1970] at which a process ends, from a thread of its own
    that waits on the process's pidfd (which does not reap it: the process's owner still does)."""

    def __init__(self, pid):
        self._fd = os.pidfd_open(pid)
        self._ended = None
        self._thread = threading.Thread(target=self._watch, name="exit-watch", daemon=True)
        self._thread.start()

    def _watch(self):
        try:
            select.select([self._fd], [], [])
            self._ended = time.time() * 1000
        finally:
            os.close(self._fd)

    def ended_ms(self):
        self._thread.join(5)
        if self._ended is None:
            raise AssertionError("the process's end was not seen")
        return self._ended


class Fuzz:
    def __init__(self, session, oracle, program_path, seed, out):
        self.session, self.oracle, self.program_path = session, oracle, program_path
        self.seed, self.out = seed, out
        self.rng = random.Random(seed)
        self.input = Input(session.x)
        self.status_path = os.path.join(out, "status")
        self.events_log = open(os.path.join(out, "events.log"), "w")
        self.events = self.sessions = self.probes = self.total_checks = 0
        self.kinds = {}
        self.app = None
        self.clipboard = None
        self.started = time.monotonic()

    # --- the program ---

    def launch(self):
        self.sessions += 1
        if os.path.exists(self.status_path):
            os.remove(self.status_path)
        self.app = self.session.launch([self.program_path],
                                       env=dict(OffTheBus,
                                                VELKARA_STATUS_FILE=self.status_path),
                                       name="program-%d" % self.sessions)
        self.app.oracle = self.oracle
        self.exit_watch = ExitWatch(self.app.process.pid)
        self.app.wait_for_x_window(30, alive=self.alive)
        # The watch writes its first line once the start-up Reset has written the readouts.
        wait_until(lambda: self.alive() and read_status(self.status_path), 30,
                   "the program's first status line")
        x, y, self.win_width, self.win_height = self.app.client_area()
        self.input.origin = (x, y)
        self.last_status = read_status(self.status_path)
        self.last_change = time.monotonic()

    def alive(self):
        if not self.app.running():
            self.fail("the program ended during start-up (status %s)" % self.app.process.returncode)
        return True

    def fail(self, message):
        tail = ""
        try:
            with open(self.events_log.name) as f:
                tail = "".join(f.readlines()[-15:])
        except OSError:
            pass
        pytest.fail("%s\nseed %d (repeat with VELKARA_FUZZ_SEED=%d), after event %d; last events:"
                    "\n%s\nprogram output:\n%s" % (message, self.seed, self.seed, self.events,
                                                    tail, self.app.log()[-4000:]))

    def log(self, what):
        self.events_log.write("#%d %d %s\n" % (self.events, (time.monotonic() - self.started)
                                               * 1000, what))
        self.events_log.flush()

    def expect_exit(self, request=False):
        """The program ends after its window was closed (by "Ende", a key or the close request
        just sent), with status 0, within a second of the window's close event or of the last
        input it took after that, both of which the watch notes with their time. A close request can wait behind slow work that came before it (a
        paste of 32767 characters takes the sanitizer build more than a second): that wait is the
        toolkit's, not the program's, and is allowed for up to 15 s. With `request` the second
        counts from the call instead, for a close request sent when the program has nothing else
        to do."""
        called_ms = time.time() * 1000
        try:
            status = self.app.wait_exit(15)
        except WaitTimeout as error:
            self.fail("the program did not end after its window was closed: %s" % error)
        # When it ended, not when the driver got round to looking: input with pauses in it may have
        # held the driver for a while after the click on "Ende".
        ended_ms = self.exit_watch.ended_ms()
        took_ms = ended_ms - called_ms
        if status != 0:
            self.fail("exit status %s after the window was closed" % status)
        final = read_status(self.status_path)
        closed_at = final.get("closed_at", 0)
        if not closed_at:
            self.fail("the program ended without its window's close event")
        # Input that was already waiting when the window closed is still handled before the run in
        # progress returns; the second counts from the later of the two.
        since = max(closed_at, final.get("input_at", 0))
        if ended_ms - since > 1000:
            self.fail("the program ended %d ms after its window was closed and %d ms after the "
                      "last input it took" % (ended_ms - closed_at, ended_ms - since))
        if request and took_ms > 1000:
            self.fail("the program ended %d ms after the close request" % took_ms)
        self.total_checks += final.get("checks", 0)
        return took_ms

    def check_alive(self):
        """After every event: the program still runs (or has ended properly after its window was
        closed), and its watch keeps reporting."""
        status = read_status(self.status_path)
        if not self.app.running() or status.get("closed") == 1:
            if read_status(self.status_path).get("closed") != 1:
                self.fail("the program ended without closing its window (status %s)"
                          % self.app.process.wait_exit(5))
            self.expect_exit()
            self.log("program ended by its window's close; started again")
            self.launch()
            return
        if status and status != self.last_status:
            self.last_status = status
            self.last_change = time.monotonic()
        elif time.monotonic() - self.last_change > 20:
            self.fail("the program has not answered for 20 s (status: %s)" % status)

    def probe(self):
        """A copy of the year readout comes back through the clipboard: a round trip through the
        X server that only a program handling its X events completes. Escape first closes a menu
        the events may have left open; "Simulation" uncovers the readouts (on the view, the click
        does nothing). Tried for up to 10 s, as the program may still work through what came
        before (a paste of 32767 characters takes the sanitizer build more than a second). The
        probe's input aims at the controls' centres and takes nothing from the generator, so
        that however many tries it needs, the events after it stay those of the seed."""
        self.probes += 1
        seen = []

        def copied():
            self.check_alive()
            i = self.input
            i.keys("Escape")
            for name in ("Button6", "Edit4"):  # "Simulation", the year readout
                x, y, width, height = self.oracle.where(name)
                i.move(x + width // 2, y + height // 2)
                i.press()
            i.keys("ctrl+a")
            i.keys("ctrl+c")
            i.send()
            data = read_clipboard(self.session.env["DISPLAY"], timeout=2)
            text = data.decode("utf-8", "replace") if data is not None else None
            seen.append(text)
            return text is not None and re.fullmatch(YearReadout, text) and text

        try:
            text = wait_until(copied, 10, "a copy of the year readout", interval=0.2)
        except WaitTimeout:
            self.fail("no copy of the year readout through the clipboard (last: %r)"
                      % (seen[-1][:60] if seen and seen[-1] else None))
        self.log("probe: year readout %s" % text)

    # --- random choices, all from the seeded generator ---

    def below(self, n):
        return self.rng.randrange(n)

    def point_in(self, name):
        x, y, width, height = self.oracle.where(name)
        return x + self.below(width), y + self.below(height)

    def any_control(self):
        """A random control other than "Ende"."""
        while True:
            name = self.rng.choice(Names)
            if name != "Button2":
                return name

    def click_control(self, name, button=1):
        self.input.move(*self.point_in(name))
        self.input.press(button)

    def pause_a_little(self, ms):
        self.input.pause(self.below(ms))

    def make_text(self, most):
        return "".join(self.rng.choice(Pieces) for _ in range(self.below(most) + 1))

    def fill_clipboard(self):
        """Puts text (or, now and then, bytes that are not UTF-8 at all) into the clipboard."""
        length = self.rng.choice(ClipboardLengths)
        text = self.make_text(40)
        unit = text.encode()
        if self.below(8) == 0:
            data = b"\xff\xfe\xc3" + (unit + b"\0") * (length // (len(unit) + 1) + 1)
        else:
            data = unit * (length // len(unit) + 1)
        if self.clipboard is not None:
            self.clipboard.stop()
        self.clipboard = ClipboardOwner(self.session.env["DISPLAY"], data[:length])
        self.log("clipboard: %d bytes of %r" % (length, text[:40]))

    # --- one random event ---

    def event(self):
        self.events += 1
        kind = self.below(100)
        i = self.input
        if kind < 22:
            control = self.any_control()
            self.note("click", control)
            self.click_control(control)
        elif kind < 28:
            control = self.any_control()
            self.note("double click", control)
            self.click_control(control)
            i.pause(40)
            i.press()
        elif kind < 31:
            control = self.any_control()
            self.note("right click", control)
            self.click_control(control, 3)
        elif kind < 37:
            x, y = self.below(self.win_width), self.below(self.win_height)
            self.note("click at", "%d %d" % (x, y))
            i.move(x, y)
            i.press()
        elif kind < 43:
            self.drag_speed_bar()
        elif kind < 47:
            control = self.any_control()
            button = 5 if self.below(2) == 1 else 4
            count = self.below(12) + 1
            self.note("wheel", "%d x%d over %s" % (button, count, control))
            i.move(*self.point_in(control))
            for _ in range(count):
                i.press(button)
        elif kind < 65:
            key = self.rng.choice(Keys)
            count = self.below(4) + 1
            self.note("key", "%s x%d" % (key, count))
            i.keys(key, count, 15)
        elif kind < 70:
            text = self.make_text(30)
            select_all = self.below(2)
            self.note("type", "into the hour field (select all first: %d): %r" % (select_all, text))
            self.click_control("Edit1")
            if select_all:
                i.keys("ctrl+a")
            i.type_text(text)
        elif kind < 75:
            self.fill_clipboard()
            field = "Edit1"
            if self.below(10) >= 7:
                field = self.rng.choice(("Edit2", "Edit3", "Edit4", "Button1", "ScrollBar1"))
            self.note("paste", "into %s" % field)
            self.click_control(field)
            if self.below(2) == 1:
                i.keys("ctrl+a")
            i.keys("ctrl+v")
        elif kind < 80:
            self.note("Info, then Simulation")
            self.click_control("Button7")
            self.pause_a_little(400)
            self.click_control("Button6")
        elif kind < 85:
            # Bursts of clicks on "Start", some as fast as the server takes them.
            bursts = self.below(6) + 1
            self.note("Start", "in %d bursts" % bursts)
            for _ in range(bursts):
                i.move(*self.point_in("Button1"))
                for _ in range(self.below(12) + 1):
                    i.press()
                    self.pause_a_little(40)
        elif kind < 93:
            control = self.rng.choice(("Button3", "Button3", "Button5", "Button1"))
            self.note("command", control)
            self.click_control(control)
        elif kind < 94:
            self.note("click Ende")
            self.click_control("Button2")
        elif kind < 97:
            # A drag from one control to another: selects text in a field, or leaves a pressed
            # button.
            start, end = self.any_control(), self.any_control()
            self.note("drag", "from %s to %s" % (start, end))
            i.move(*self.point_in(start))
            i.down()
            self.pause_a_little(100)
            i.move(*self.point_in(end))
            i.up()
        elif kind < 98:
            # The window system's close request in whatever state the events have left: the
            # program must end within a second of getting to it, and is started again.
            i.send()
            self.note("close request")
            self.app.request_close()
            took = self.expect_exit()
            self.log("program ended %d ms after the close request; started again" % took)
            self.launch()
        else:
            self.note("wait")
            self.pause_a_little(900)
        self.pause_a_little(120)
        i.send()

    def note(self, kind, detail=""):
        self.kinds[kind] = self.kinds.get(kind, 0) + 1
        self.log(kind + (" " + detail if detail else ""))

    def drag_speed_bar(self):
        """A drag that starts on the speed bar and ends anywhere along it or beyond its ends (up
        to 42 px left of it, 72 px right of it). Every other one starts on the thumb, where the
        speed the program last reported puts it (the thumb's centre runs from an arrow and half a
        thumb, 27 px, right of the bar's left end at speed 1 to as far left of its right end at
        100); the others anywhere on the bar (thumb, track or an arrow)."""
        left, top, width, height = self.oracle.where("ScrollBar1")
        start, _ = self.point_in("ScrollBar1")
        bar_y = top + height // 2
        low, high = left + 27, left + width - 27
        if self.below(2) == 0:
            speed = read_status(self.status_path).get("speed", StartSpeed)
            start = low + (speed - 1) * (high - low) // 99 + self.below(9) - 4
        end = left - 42 + self.below(width + 114)
        steps = self.below(6) + 1
        self.note("drag speed bar", "from %d to %d in %d moves" % (start, end, steps))
        self.input.move(start, bar_y)
        self.input.down()
        for n in range(1, steps + 1):
            self.pause_a_little(50)
            self.input.move(start + (end - start) * n // steps, bar_y - 4 + n % 3 * 4)
        self.input.up()

    def close(self):
        if self.clipboard is not None:
            self.clipboard.stop()
        self.events_log.close()


def test_fuzz_gui(session, checked_program_path, oracle, out_dir):
    seconds = float(os.environ.get("VELKARA_FUZZ_SECONDS", "120"))
    seed = int(os.environ.get("VELKARA_FUZZ_SEED") or random.SystemRandom().randrange(2**31 - 1))
    print("fuzz seed: %d (repeat with VELKARA_FUZZ_SEED=%d), %g s" % (seed, seed, seconds),
          flush=True)
    fuzz = Fuzz(session, oracle, checked_program_path, seed, out_dir)
    try:
        fuzz.launch()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            fuzz.event()
            fuzz.check_alive()
            if fuzz.events % 30 == 0:
                fuzz.probe()
        fuzz.probe()
        # Whatever state the events have left (a run, a pause, an open menu, a pressed key
        # field) goes to the close request.
        fuzz.log("close request")
        fuzz.app.request_close()
        took = fuzz.expect_exit(request=True)
    finally:
        fuzz.close()
    print("the program ended %d ms after the close request" % took)
    print("fuzz: %d events in %g s, %d program start(s), %d clipboard probes, %d state checks"
          % (fuzz.events, seconds, fuzz.sessions, fuzz.probes, fuzz.total_checks))
    print("events by kind: " + ", ".join("%s %d" % item for item in sorted(
        fuzz.kinds.items(), key=lambda item: -item[1])))
    assert fuzz.total_checks > 0, "the state watch never ran"
