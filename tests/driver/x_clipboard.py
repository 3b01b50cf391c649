"""The X clipboard (the CLIPBOARD selection) from the driver's side, without outside programs.

ClipboardOwner(display_name) takes the clipboard with bytes of the driver's choosing and serves
them to whoever asks (the program's paste) from a thread of its own, on a connection of its own,
until stop() or until another client (the program's copy) takes the selection over.

read_clipboard(display_name, timeout) asks the clipboard's owner for its text, as a paste does,
and returns the bytes, or None when there is no owner or it does not answer in time: a round trip
through the X server that only a client handling its events can complete.
"""

import select
import threading
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event as xevent

# Text targets a toolkit asks for; the bytes are served as they are under each of them.
TextTargets = ("UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain")


class ClipboardOwner:
    """Owns the CLIPBOARD selection with `data` (bytes) and answers requests for it."""

    def __init__(self, display_name, data):
        self.data = bytes(data)
        self.served = 0
        self.lost = threading.Event()
        self._stop = threading.Event()
        self._display = display.Display(display_name)
        d = self._display
        self._atoms = {name: d.intern_atom(name) for name in TextTargets + ("CLIPBOARD", "TARGETS")}
        self._window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self._window.set_selection_owner(self._atoms["CLIPBOARD"], X.CurrentTime)
        d.flush()
        if d.get_selection_owner(self._atoms["CLIPBOARD"]) != self._window:
            d.close()
            raise AssertionError("could not take the clipboard")
        self._thread = threading.Thread(target=self._serve, name="clipboard-owner", daemon=True)
        self._thread.start()

    def _reply(self, request):
        targets = self._atoms["TARGETS"]
        text_atoms = {self._atoms[name] for name in TextTargets}
        # An obsolete requestor names no property: the answer then goes to the target's name.
        prop = request.property if request.property != X.NONE else request.target
        if request.target == targets:
            offered = [targets] + [self._atoms[name] for name in TextTargets]
            request.requestor.change_property(prop, Xatom.ATOM, 32, offered)
        elif request.target in text_atoms:
            request.requestor.change_property(prop, request.target, 8, self.data)
            self.served += 1
        else:
            prop = X.NONE  # a target it does not offer: refused
        notify = xevent.SelectionNotify(time=request.time, requestor=request.requestor,
                                        selection=request.selection, target=request.target,
                                        property=prop)
        request.requestor.send_event(notify)
        self._display.flush()

    def _serve(self):
        d = self._display
        try:
            while not self._stop.is_set():
                while d.pending_events():
                    e = d.next_event()
                    if e.type == X.SelectionRequest:
                        self._reply(e)
                    elif e.type == X.SelectionClear:
                        self.lost.set()
                        return
                # Woken by the connection or, at the latest, to look at the stop flag.
                select.select([d.fileno()], [], [], 0.1)
        except Exception:  # the connection went with the display at the end of a test
            self.lost.set()

    def stop(self):
        self._stop.set()
        self._thread.join(2.0)
        try:
            self._display.close()
        except Exception:
            pass


def read_clipboard(display_name, timeout=10.0):
    """The clipboard owner's text (bytes, as UTF8_STRING), or None when none comes in time."""
    d = display.Display(display_name)
    try:
        clipboard = d.intern_atom("CLIPBOARD")
        utf8 = d.intern_atom("UTF8_STRING")
        into = d.intern_atom("VELKARA_CLIPBOARD")
        if d.get_selection_owner(clipboard) == X.NONE:
            return None
        window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        window.convert_selection(clipboard, utf8, into, X.CurrentTime)
        d.flush()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionNotify and e.requestor == window:
                    if e.property == X.NONE:
                        return None
                    value = window.get_full_property(into, X.AnyPropertyType, sizehint=1 << 20)
                    return bytes(value.value) if value is not None else None
            select.select([d.fileno()], [], [], max(0.0, deadline - time.monotonic()))
        return None
    finally:
        d.close()
