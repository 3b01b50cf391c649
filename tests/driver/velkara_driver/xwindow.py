"""The X side of a session, through python-xlib: windows by title or class, their place on the
screen, the window manager's view of them (EWMH properties), real input through XTEST, and
screenshots of the root window.

XScreen(display_name) connects; close() disconnects.
  find_window(title=None, wm_class=None) -> window id or None (viewable client windows only)
  place(window) -> (x, y, width, height): the client area in root coordinates, through any frame
  windows() -> [(id, map state, title), ...]   every titled window, for failure reports
  move_and_click(x, y, button=1)   press_keys("alt+F4", ...)   (XTEST, in the order sent)
  grab(x, y, width, height) -> images.Image   screen() -> images.Image (the whole root window)
  net_wm_state(window) -> set of atom names   active_window() -> id or 0
  activate(window)   close_window(window)     (the requests a pager sends the window manager)
  delete_window(window)   the close request a window manager's close box sends (WM_DELETE_WINDOW)
  restore(window)         asks the window manager to take it out of its maximised state
  outer_size(window) -> (width, height) with the frame the window manager reports
  window_manager_ready() -> bool   (_NET_SUPPORTING_WM_CHECK names a window that names itself)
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
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        xtest.fake_input(self.d, X.ButtonPress, button)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def _keycode(self, name):
        keysym = XK.string_to_keysym(KeyNames.get(name.lower(), name))
        code = self.d.keysym_to_keycode(keysym)
        if not code:
            raise ValueError("no key %r on this keyboard" % name)
        return code

    def press_keys(self, *combinations):
        """Each combination ("alt+F4", "Return") as its keys down in order, then up in reverse."""
        for combination in combinations:
            codes = [self._keycode(part) for part in combination.split("+")]
            for code in codes:
                xtest.fake_input(self.d, X.KeyPress, code)
            for code in reversed(codes):
                xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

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
