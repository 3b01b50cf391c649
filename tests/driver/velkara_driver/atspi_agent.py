"""The driver's link to the accessibility bus, run as a child process of the test (one per session):
pyatspi binds to the bus of the environment it first runs in, and every session has a bus of its
own. It answers one JSON request per line on standard input with one JSON line on standard output;
accessible.py is its client. It answers at once and never waits: the waits are the client's.

  atspi_agent.py <window title> <time factor>

Requests: {"op": ..., "name": ..., "role": ...}
  window   the program's window: found, showing, extents, and whether its controls are in the tree
           (whether the control named in the request is)
  state    a control by name (and role name): found, showing, enabled, checked, extents
  text     a control's text;   value   its Value interface's current value
  press    runs its press action ("Press", "Toggle")
  tree     every accessible below the window as [name, role, parent's name]
Extents are in screen coordinates as the program reports them.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

PressActions = ("Press", "Toggle")


class Agent:
    def __init__(self, title):
        self.title = title
        self.app = None
        self.window = None
        self.found = {}

    def find_window(self):
        if self.window is not None:
            try:
                if self.window.name == self.title:
                    return self.window
            except Exception:
                pass
            self.app = self.window = None
            self.found = {}
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            try:
                children = list(app)
            except Exception:
                continue
            for child in children:
                if child is not None and child.name == self.title:
                    # Every read goes to the program: a cache would keep texts and states from before.
                    app.set_cache_mask(Atspi.Cache.NONE)
                    self.app, self.window = app, child
                    return child
        return None

    def walk(self, root):
        result = []

        def visit(node):
            for child in node:
                if child is not None:
                    result.append((child, node))
                    visit(child)

        visit(root)
        return result

    def control(self, name, role):
        key = (name, role)
        if key in self.found:
            return self.found[key]
        window = self.find_window()
        if window is None:
            return None
        for accessible, _ in self.walk(window):
            if accessible.name == name and (role is None or accessible.getRoleName() == role):
                self.found[key] = accessible
                return accessible
        return None

    @staticmethod
    def extents(accessible):
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [box.x, box.y, box.width, box.height]

    def state_of(self, accessible):
        states = accessible.getState()
        return {
            "found": True,
            "role": accessible.getRoleName(),
            "showing": states.contains(pyatspi.STATE_SHOWING),
            "visible": states.contains(pyatspi.STATE_VISIBLE),
            "enabled": states.contains(pyatspi.STATE_ENABLED),
            "checked": states.contains(pyatspi.STATE_CHECKED),
            "focused": states.contains(pyatspi.STATE_FOCUSED),
            "active": states.contains(pyatspi.STATE_ACTIVE),
            "extents": self.extents(accessible),
        }

    def handle(self, request):
        op = request.get("op")
        name, role = request.get("name"), request.get("role")
        if op == "window":
            window = self.find_window()
            if window is None:
                return {"found": False}
            answer = self.state_of(window)
            answer["controls"] = self.control(name, role) is not None
            return answer
        if op == "tree":
            window = self.find_window()
            if window is None:
                return {"found": False, "tree": []}
            return {"found": True,
                    "tree": [[a.name, a.getRoleName(), p.name] for a, p in self.walk(window)]}
        control = self.control(name, role)
        if control is None:
            return {"found": False}
        if op == "state":
            answer = self.state_of(control)
            answer["description"] = control.description
            return answer
        if op == "text":
            return {"found": True, "text": control.queryText().getText(0, -1)}
        if op == "value":
            return {"found": True, "value": control.queryValue().currentValue}
        if op == "press":
            try:
                action = control.queryAction()
            except NotImplementedError:
                return {"found": True, "pressed": False, "actions": []}
            names = [action.getName(i) for i in range(action.nActions)]
            for wanted in PressActions:
                if wanted in names:
                    return {"found": True, "actions": names,
                            "pressed": bool(action.doAction(names.index(wanted)))}
            return {"found": True, "pressed": False, "actions": names}
        return {"error": "unknown request %r" % (op,)}


def main():
    title, factor = sys.argv[1], int(sys.argv[2])
    # A call to a busy program (a run pumps its events only between steps, an emulated one slowly)
    # may take longer than libatspi's default of 0.8 s before it counts as failed.
    Atspi.set_timeout(5000 * factor, 15000 * factor)
    agent = Agent(title)
    for line in sys.stdin:
        try:
            answer = agent.handle(json.loads(line))
        except Exception as error:  # the program went away, or an object died: say so, go on
            agent.found = {}
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
