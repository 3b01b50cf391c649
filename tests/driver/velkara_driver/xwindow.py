"""The X side of a session, through python-xlib: windows by title or class, their place on the
screen, the window manager's view of them (EWMH properties), real input through XTEST, and
screenshots of the root window.

Input(screen): real input through XTEST, queued in order with the pauses between (XTEST's delay)
and sent by send():
  origin = (x, y)          added to every place moved to
  move(x, y)   down(button=1)   up(button=1)   press(button=1)   pause(ms)
  keys("ctrl+a", repeat=1, gap_ms=0)   type_text(text)   send()

XScreen(display_name) connects; close() disconnects.
  find_window(title=None, wm_class=None) -> window id or None (viewable client windows only)
  place(window) -> (x, y, width, height): the client area in root coordinates, through any frame
  windows() -> [(id, map state, title), ...]   every titled window, for failure reports
  wm_class(window) -> (instance, class), as WM_CLASS holds them
  move_and_click(x, y, button=1)   press_keys("alt+F4", ...)   (XTEST, sent at once)
  input                   the screen's Input; Input(screen) another with an origin of its own
  grab(x, y, width, height) -> images.Image   screen() -> images.Image (the whole root window)
  net_wm_state(window) -> set of atom names   active_window() -> id or 0
  activate(window)   close_window(window)     (the requests a pager sends the window manager)
  delete_window(window)   the close request a window manager's close box sends (WM_DELETE_WINDOW)
  restore(window)         asks the window manager to take it out of its maximised state
  outer_size(window) -> (width, height) with the frame the window manager reports
  window_manager_ready() -> bool   (_NET_SUPPORTING_WM_CHECK names a window that names itself)
  window_manager_answers() -> bool   (its event loop has answered a request of the driver's)
"""

from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event

from .images import Image

# The modifier keys as they are spelled in key combinations.
KeyNames = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "super": "Super_L"}


class XScreen:
    def __init__(self, display_name):
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self.input = Input(self)
        self._probe = None  # the window of window_manager_answers()

    def close(self):
        self.d.close()

    def atom(self, name):
        return self.d.intern_atom(name)

    def _window(self, wid):
        return self.d.create_resource_object("window", wid)

    # --- windows ---

    def _title(self, w):
        for prop, kind in (("_NET_WM_NAME", "UTF8_STRING"), ("WM_NAME", None)):
            value = w.get_full_property(self.atom(prop), X.AnyPropertyType)
            if value is not None and value.value:
                raw = value.value
                return raw.decode("utf-8", "replace") if isinstance(raw, bytes) else str(raw)
        return None

    def find_window(self, title=None, wm_class=None):
        """A viewable client window with that title (exact) or class (either part of WM_CLASS)."""
        stack = [self.root]
        try:
            while stack:
                w = stack.pop()
                children = w.query_tree().children
                for child in children:
                    try:
                        attrs = child.get_attributes()
                        if attrs.map_state != X.IsViewable:
                            continue
                        if title is not None and self._title(child) == title:
                            return child.id
                        if wm_class is not None and wm_class in (child.get_wm_class() or ()):
                            return child.id
                    except xerror.BadWindow:
                        continue
                    stack.append(child)
        except xerror.BadWindow:
            return None
        return None

    def windows(self):
        """Every window with a title, as (id, map state, title): what a failure report shows."""
        found, stack = [], [self.root]
        while stack:
            w = stack.pop()
            try:
                for child in w.query_tree().children:
                    title = self._title(child)
                    if title is not None:
                        found.append((child.id, child.get_attributes().map_state, title))
                    stack.append(child)
            except xerror.BadWindow:
                continue
        return found

    def wm_class(self, wid):
        return tuple(self._window(wid).get_wm_class() or ())

    def place(self, wid):
        w = self._window(wid)
        geometry = w.get_geometry()
        origin = w.translate_coords(self.root, 0, 0)
        # translate_coords gives the root's origin in the window: the window's origin is its negation.
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def property_values(self, wid, name):
        value = self._window(wid).get_full_property(self.atom(name), X.AnyPropertyType)
        return list(value.value) if value is not None else []

    def net_wm_state(self, wid):
        return {self.d.get_atom_name(a) for a in self.property_values(wid, "_NET_WM_STATE")}

    def active_window(self):
        values = self.property_values(self.root.id, "_NET_ACTIVE_WINDOW")
        return values[0] if values else 0

    def window_manager_ready(self):
        check = self.property_values(self.root.id, "_NET_SUPPORTING_WM_CHECK")
        if not check or not check[0]:
            return False
        try:
            return self.property_values(check[0], "_NET_SUPPORTING_WM_CHECK")[:1] == check[:1]
        except xerror.BadWindow:
            return False

    def window_manager_answers(self):
        """Asks the window manager for the frame it would give an unmapped window of the driver's
        own (_NET_REQUEST_FRAME_EXTENTS) and returns whether it has answered (_NET_FRAME_EXTENTS
        on the window). A request is sent on every call: one that reached the window manager
        before its event loop ran may lie unread until the next event (see Session), and an answer
        to any of them shows that the loop now reads every event as it comes. The window goes once
        answered."""
        if self._probe is None:
            self._probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        if self.property_values(self._probe.id, "_NET_FRAME_EXTENTS"):
            self._probe.destroy()
            self.d.sync()
            self._probe = None
            return True
        self._root_message(self._probe.id, "_NET_REQUEST_FRAME_EXTENTS", [])
        return False

    def _root_message(self, wid, name, data):
        message = event.ClientMessage(window=self._window(wid), client_type=self.atom(name),
                                      data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask
                             | X.SubstructureNotifyMask)
        self.d.sync()

    def activate(self, wid):
        """Asks the window manager to activate the window, as a pager does (source 2)."""
        self._root_message(wid, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    def close_window(self, wid):
        """Asks the window manager to close the window, as a pager or task bar does."""
        self._root_message(wid, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def delete_window(self, wid):
        w = self._window(wid)
        message = event.ClientMessage(window=w, client_type=self.atom("WM_PROTOCOLS"),
                                      data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime,
                                                 0, 0, 0]))
        w.send_event(message, event_mask=0)
        self.d.sync()

    def restore(self, wid):
        remove, from_application = 0, 1
        self._root_message(wid, "_NET_WM_STATE",
                           [remove, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                            self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), from_application])

    def outer_size(self, wid):
        """The window's size plus the frame _NET_FRAME_EXTENTS reports (left, right, top, bottom;
        none without a window manager)."""
        geometry = self._window(wid).get_geometry()
        extents = (self.property_values(wid, "_NET_FRAME_EXTENTS") + [0, 0, 0, 0])[:4]
        return (geometry.width + extents[0] + extents[1],
                geometry.height + extents[2] + extents[3])

    # --- input ---

    def move_and_click(self, x, y, button=1):
        self.input.move(x, y)
        self.input.press(button)
        self.input.send()

    def press_keys(self, *combinations):
        """Each combination ("alt+F4", "Return") as its keys down in order, then up in reverse."""
        for combination in combinations:
            self.input.keys(combination)
        self.input.send()

    # --- pictures ---

    def grab(self, x, y, width, height):
        """The root window's pixels in that rectangle (24-bit TrueColor, as Xvfb's screens are)."""
        raw = self.root.get_image(int(x), int(y), int(width), int(height), X.ZPixmap,
                                  0xFFFFFFFF)
        data = raw.data
        if isinstance(data, str):
            data = data.encode("latin-1")
        if len(data) != width * height * 4:
            raise AssertionError("unexpected image format: %d bytes for %dx%d (depth %d)"
                                 % (len(data), width, height, raw.depth))
        rgb = bytearray(width * height * 3)
        rgb[0::3] = data[2::4]  # ZPixmap at depth 24 holds B, G, R, pad
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return Image(width, height, bytes(rgb))

    def screen(self):
        geometry = self.root.get_geometry()
        return self.grab(0, 0, geometry.width, geometry.height)


class Input:
    """Real X input through XTEST, sent in order. A delay is part of the input: the server holds
    the event that carries it (XTEST's delay) before it takes it and everything after it."""

    def __init__(self, screen):
        self.d = screen.d
        info = self.d.display.info
        self.first = info.min_keycode
        mapping = self.d.get_keyboard_mapping(self.first, info.max_keycode - self.first + 1)
        self.width = len(mapping[0])
        # Key codes without symbols: a typed character the keyboard lacks is put on one of them.
        self.spare = [self.first + i for i, syms in enumerate(mapping)
                      if not any(syms) and self.first + i > 8]
        self.origin = (0, 0)
        self.delay = 0

    def pause(self, ms):
        self.delay += int(ms)

    def _fake(self, kind, detail=0, **place):
        xtest.fake_input(self.d, kind, detail, time=self.delay, **place)
        self.delay = 0

    def move(self, x, y):
        ox, oy = self.origin
        self._fake(X.MotionNotify, x=int(ox + x), y=int(oy + y))

    def down(self, button=1):
        self._fake(X.ButtonPress, button)

    def up(self, button=1):
        self._fake(X.ButtonRelease, button)

    def press(self, button=1):
        self.down(button)
        self.up(button)

    def keycode(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(KeyNames.get(name.lower(), name)))
        if not code:
            raise ValueError("no key %r on this keyboard" % name)
        return code

    def keys(self, combination, repeat=1, gap_ms=0):
        """The combination ("alt+F4", "Return") `repeat` times: its keys down in order, then up in
        reverse, with gap_ms after each time."""
        codes = [self.keycode(part) for part in combination.split("+")]
        for _ in range(repeat):
            for code in codes:
                self._fake(X.KeyPress, code)
            for code in reversed(codes):
                self._fake(X.KeyRelease, code)
            self.pause(gap_ms)

    @staticmethod
    def keysym_of(char):
        special = {"\t": "Tab", "\n": "Return"}
        if char in special:
            return XK.string_to_keysym(special[char])
        point = ord(char)
        return point if 0x20 <= point <= 0x7E or 0xA0 <= point <= 0xFF else 0x01000000 | point

    def type_text(self, text):
        """Types the text key by key. Characters the keyboard lacks go on the spare key codes,
        as many as there are; the rest of those characters are left out."""
        placed, strokes, remap = {}, [], []
        for char in text:
            keysym = self.keysym_of(char)
            found = [(code, index) for code, index in self.d.keysym_to_keycodes(keysym)
                     if index in (0, 1)]
            if found and keysym not in placed:
                strokes.append(found[0])
            elif keysym in placed:
                strokes.append((placed[keysym], 0))
            elif len(placed) < len(self.spare):
                code = self.spare[len(placed)]
                placed[keysym] = code
                remap.append((code, keysym))
                strokes.append((code, 0))
        if remap:
            # One request for the whole range of key codes involved, the others as they are: each
            # change of the keyboard map makes the program's toolkit read the whole map anew.
            low = min(code for code, _ in remap)
            high = max(code for code, _ in remap)
            rows = [list(row) for row in self.d.get_keyboard_mapping(low, high - low + 1)]
            for code, keysym in remap:
                rows[code - low] = [keysym] * self.width
            self.d.change_keyboard_mapping(low, rows)
        shift = self.keycode("shift")
        for code, index in strokes:
            if index == 1:
                self._fake(X.KeyPress, shift)
            self._fake(X.KeyPress, code)
            self._fake(X.KeyRelease, code)
            if index == 1:
                self._fake(X.KeyRelease, shift)

    def send(self):
        """Sends what is queued; a trailing pause is carried by a move to where the pointer is."""
        if self.delay:
            pointer = self.d.screen().root.query_pointer()
            self._fake(X.MotionNotify, x=pointer.root_x, y=pointer.root_y)
        self.d.sync()
