"""Controls by their German accessible names, over AT-SPI, on every display (X and Wayland).

Accessibility(env, log_path) starts the agent (atspi_agent.py) in the session's environment; its
requests answer at once, and every wait is built on them here:
  window() -> dict            the program's window (found, showing, extents, controls)
  state(name, role=None)      found, showing, enabled, checked, extents of a control
  text(name, role="text")     a readout's text;  texts(*names) -> tuple
  value(name, role)           the current value of a control's Value interface (a scroll bar's)
  press(name, role=None)      runs the control's accessible press action; AssertionError if none
  tree() -> [[name, role, parent name], ...]
  wait_for_window(timeout)    until the window is shown with its controls; its state
  wait_for_state(name, role, timeout, **wanted)   e.g. showing=True, enabled=True; its state
  wait_for_texts(names, wanted, timeout)          until the texts are `wanted`
Roles are AT-SPI's role names: "push button", "radio button", "check box", "text", "panel", ...
"""

import json
import os
import subprocess
import sys

from .processes import _end_with_parent
from .program import AccessibleMark, WindowTitle
from .waits import time_factor, wait_until, wait_for_value

Python = "/usr/bin/python3"  # Debian's, which has pyatspi (a python3 from elsewhere may not)


class AccessibilityError(AssertionError):
    pass


class Accessibility:
    def __init__(self, env, log_path):
        agent = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_agent.py")
        self._log = open(log_path, "ab")
        python = Python if os.path.exists(Python) else sys.executable
        self.agent = subprocess.Popen([python, agent, WindowTitle, str(time_factor())],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self._log, env=env, start_new_session=True,
                                      text=True, bufsize=1, preexec_fn=_end_with_parent)

    def close(self):
        if self.agent.poll() is None:
            self.agent.stdin.close()
            try:
                self.agent.wait(5)
            except subprocess.TimeoutExpired:
                self.agent.kill()
                self.agent.wait()
        self.agent.stdout.close()
        self._log.close()

    def request(self, op, name=None, role=None):
        if self.agent.poll() is not None:
            raise AccessibilityError("the accessibility agent ended (%s)" % self.agent.returncode)
        self.agent.stdin.write(json.dumps({"op": op, "name": name, "role": role}) + "\n")
        self.agent.stdin.flush()
        line = self.agent.stdout.readline()
        if not line:
            raise AccessibilityError("the accessibility agent gave no answer")
        return json.loads(line)

    def window(self):
        return self.request("window", *AccessibleMark)

    def tree(self):
        return self.request("tree").get("tree", [])

    def state(self, name, role=None):
        return self.request("state", name, role)

    def _read(self, op, name, role):
        """The answer's field of the request's name ("text", "value") for a control found."""
        answer = self.request(op, name, role)
        if not answer.get("found"):
            raise AccessibilityError("no %s named %r (%s)" % (role, name, answer.get("error", "")))
        return answer[op]

    def text(self, name, role="text"):
        return self._read("text", name, role)

    def value(self, name, role):
        return self._read("value", name, role)

    def texts(self, *names):
        return tuple(self.text(name) for name in names)

    def press(self, name, role=None):
        answer = self.request("press", name, role)
        if not answer.get("found"):
            raise AccessibilityError("no control named %r (%s)" % (name, role or "any role"))
        if not answer.get("pressed"):
            raise AccessibilityError("%r has no press action that worked; its actions: %s"
                                     % (name, answer.get("actions")))

    def wait_for_window(self, timeout, alive=lambda: True):
        """Until the window is shown with its controls in the tree; alive() false (the program
        ended) fails at once."""

        def shown():
            if not alive():
                raise AccessibilityError("the program ended before its window appeared")
            answer = self.window()
            return answer if answer.get("found") and answer["showing"] and answer["controls"] \
                else None

        return wait_until(shown, timeout, "the program's window on the accessibility bus",
                          interval=0.1)

    def wait_for_state(self, name, role, timeout, **wanted):
        """Until the control is found with every given state (showing=True, checked=False, ...)."""
        last = [None]

        def matches():
            answer = last[0] = self.state(name, role)
            return answer if answer.get("found") and all(
                answer.get(key) == value for key, value in wanted.items()) else None

        return wait_until(matches, timeout, "%r (%s) with %s" % (name, role or "any role", wanted),
                          describe=lambda: last[0])

    def wait_for_texts(self, names, wanted, timeout):
        return wait_for_value(lambda: self.texts(*names), tuple(wanted), timeout,
                              "the texts of %s" % (names,))
