#!/usr/bin/python3
"""The program as a screen reader sees it: its accessible tree over AT-SPI (pyatspi), on X11 and on
Wayland alike. Controls are found by accessible name and role and pressed through their accessible
actions, the way a screen reader or a switch access tool drives them.

As a command (the harness calls it; the session bus of startAccessibility in the environment):
  atspi.py window <seconds>          waits for the program's window with its controls; prints its
                                     width and height
  atspi.py press <name> [role]       presses a control through its accessible action
  atspi.py texts <name> ...          the controls' texts, joined by "|"
As a module: application(), find(), press(), text(), showing(), roleName(), tree().
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

ApplicationName = "velkara"
WindowTitle = "Velkara-Asteroid"

# The action each kind of control is pressed by (Qt's names on AT-SPI).
PressActions = ("Press", "Toggle")


def application(timeout=10.0):
    """The program's application object on the accessibility bus; None when it does not appear."""
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == ApplicationName:
                # Every read goes to the program: the cache would keep texts and states from before.
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def roleName(accessible):
    return accessible.getRoleName()


def tree(root):
    """Every accessible below root, depth first, as (accessible, parent)."""
    result = []

    def walk(node):
        for child in node:
            if child is not None:
                result.append((child, node))
                walk(child)

    walk(root)
    return result


def find(root, name, role=None):
    """The accessible of that name (and role name, e.g. "push button"); None when there is none."""
    for accessible, _ in tree(root):
        if accessible.name == name and (role is None or roleName(accessible) == role):
            return accessible
    return None


def actionNames(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(accessible):
    """Runs the control's press action (a button's "Press", an option's "Toggle"); False when the
    control has none or the program refuses it."""
    names = actionNames(accessible)
    for wanted in PressActions:
        if wanted in names:
            return bool(accessible.queryAction().doAction(names.index(wanted)))
    return False


def text(accessible):
    return accessible.queryText().getText(0, -1)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def window(app):
    """The program's window (its top-level accessible named by the title), or None."""
    for child in app:
        if child is not None and child.name == WindowTitle:
            return child
    return None


def main(arguments):
    command = arguments[0] if arguments else ""
    if command == "window":
        seconds = float(arguments[1]) if len(arguments) > 1 else 10.0
        deadline = time.monotonic() + seconds
        app = application(seconds)
        while app is not None:
            top = window(app)
            # The window counts once its controls are in the tree and it is shown.
            if top is not None and showing(top) and find(top, "Simulation", "push button"):
                extents = top.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                print(extents.width, extents.height)
                return 0
            if time.monotonic() > deadline:
                break
            time.sleep(0.2)
        print("no window '%s' of '%s' on the accessibility bus" % (WindowTitle, ApplicationName),
              file=sys.stderr)
        return 1
    app = application()
    if app is None:
        print("no application '%s' on the accessibility bus" % ApplicationName, file=sys.stderr)
        return 1
    if command == "press" and len(arguments) in (2, 3):
        control = find(app, *arguments[1:])
        if control is None:
            print("no control named '%s'" % arguments[1], file=sys.stderr)
            return 1
        if not press(control):
            print("'%s' (%s) has no press action that worked; its actions: %s"
                  % (arguments[1], roleName(control), actionNames(control)), file=sys.stderr)
            return 1
        return 0
    if command == "texts" and len(arguments) > 1:
        texts = []
        for name in arguments[1:]:
            control = find(app, name, "text")
            if control is None:
                print("no text field named '%s'" % name, file=sys.stderr)
                return 1
            texts.append(text(control))
        print("|".join(texts))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
