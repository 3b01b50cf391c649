#!/usr/bin/python3
"""What a screen reader finds in the running program: every control with its German name and role
in its group, the readouts' texts at the impact and during a run, and the run started, held,
continued and reset through the buttons' accessible actions.

  screen_reader.py     (the program running, its accessible tree on the session bus's AT-SPI bus)
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import atspi  # noqa: E402

# name, role as AT-SPI reports it, the group it belongs to (None: directly in the window)
Controls = [
    ("Ansicht", "panel", None),
    ("Hintergrund mit Bahnkurven", "image", "Ansicht"),
    ("Hintergrund ohne Bahnkurven", "image", "Ansicht"),
    ("Hintergrund mit gekippten Bahnkurven", "image", "Ansicht"),
    ("Quorvath und Velkara", "image", "Ansicht"),
    ("Steuerung", "panel", None),
    ("Start", "push button", "Steuerung"),
    ("Weiter", "push button", "Steuerung"),
    ("Pause", "push button", "Steuerung"),
    ("Ende", "push button", "Steuerung"),
    ("Reset", "push button", "Steuerung"),
    ("Info", "push button", "Steuerung"),
    ("Bahnkurve", "panel", "Steuerung"),
    ("ja", "radio button", "Bahnkurve"),
    ("nein", "radio button", "Bahnkurve"),
    ("Bahnebene", "panel", "Steuerung"),
    ("nicht gekippt", "radio button", "Bahnebene"),
    ("gekippt", "radio button", "Bahnebene"),
    ("Velkara", "panel", "Steuerung"),
    ("vor dem 26.9.2022", "check box", "Velkara"),
    ("nach dem 26.9.2022", "check box", "Velkara"),
    ("Tag", "text", "Steuerung"),
    ("Monat", "text", "Steuerung"),
    ("Jahr", "text", "Steuerung"),
    ("Stunde", "text", "Steuerung"),
    ("Simulationsgeschwindigkeit", "scroll bar", "Steuerung"),
    ("Info", "panel", None),
    ("Infoseite: „Crashtest“ mit einem Asteroiden", "image", "Info"),
    ("Simulation", "push button", "Info"),
]
Readouts = ("Tag", "Monat", "Jahr", "Stunde")
AtImpact = ("26", "9", "2022", " Stunden:  23")
StartSpeed = 25  # the speed bar's position at start-up

Passed = 0
Failed = 0


def check(what, condition, detail=""):
    global Passed, Failed
    if condition:
        Passed += 1
        print("ok    " + what)
    else:
        Failed += 1
        print("FAIL  " + what + (": " + detail if detail else ""))
    return condition


def main():
    app = atspi.application()
    if app is None:
        print("FAIL  the program is not on the accessibility bus")
        return 1
    window = atspi.window(app)
    if not check("the window is named '%s'" % atspi.WindowTitle, window is not None):
        return 1

    found = {}
    everything = atspi.tree(window)
    for name, role, group in Controls:
        matches = [(a, parent) for a, parent in everything
                   if a.name == name and atspi.roleName(a) == role]
        roles = sorted({atspi.roleName(a) for a, _ in everything if a.name == name})
        if not check("'%s': %s" % (name, role), len(matches) == 1,
                     "found %d, roles of that name: %s" % (len(matches), roles)):
            continue
        accessible, parent = matches[0]
        found[(name, role)] = accessible
        if group is not None:
            check("'%s' is in the group '%s'" % (name, group), parent.name == group,
                  "its parent is '%s' (%s)" % (parent.name, atspi.roleName(parent)))
    if Failed:
        return 1

    def control(name, role="push button"):
        return found[(name, role)]

    def readouts():
        return tuple(atspi.text(control(name, "text")) for name in Readouts)

    def press(name, role="push button"):
        return check("'%s' pressed through its accessible action" % name,
                     atspi.press(control(name, role)),
                     "actions %s" % atspi.actionNames(control(name, role)))

    view = control("Quorvath und Velkara", "image")
    check("the view is described", view.description.startswith("Der Asteroid Quorvath"),
          repr(view.description))
    speed = control("Simulationsgeschwindigkeit", "scroll bar").queryValue().currentValue
    check("the speed bar stands at %d" % StartSpeed, speed == StartSpeed, str(speed))

    # The info page comes first; "Simulation" hides it.
    infoPage = control("Infoseite: „Crashtest“ mit einem Asteroiden", "image")
    check("the info page is shown at start-up", atspi.showing(infoPage))
    press("Simulation")
    time.sleep(0.5)
    check("\"Simulation\" hides the info page", not atspi.showing(infoPage))
    check("the readouts show the impact", readouts() == AtImpact, repr(readouts()))
    check("\"Pause\" is shown, \"Weiter\" not",
          atspi.showing(control("Pause")) and not atspi.showing(control("Weiter")))

    # A run: the readouts advance.
    press("Start")
    time.sleep(1.5)
    running = readouts()
    check("the readouts advance during a run", running != AtImpact, repr(running))
    time.sleep(0.5)
    check("and go on advancing", readouts() != running, repr(readouts()))

    # Held: "Pause" stops the clock and gives way to "Weiter".
    press("Pause")
    time.sleep(0.5)
    held = readouts()
    time.sleep(1.0)
    check("\"Pause\" holds the readouts", readouts() == held and held != AtImpact,
          "%r, then %r" % (held, readouts()))
    check("\"Weiter\" is shown in place of \"Pause\"",
          atspi.showing(control("Weiter")) and not atspi.showing(control("Pause")))
    press("Weiter")
    time.sleep(1.0)
    check("\"Weiter\" goes on from there", readouts() != held, repr(readouts()))

    press("Reset")
    time.sleep(0.5)
    check("\"Reset\" puts the readouts back at the impact", readouts() == AtImpact,
          repr(readouts()))
    time.sleep(0.5)
    check("and they stay there", readouts() == AtImpact, repr(readouts()))

    print("\n%d passed, %d failed" % (Passed, Failed))
    return 0 if Failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
