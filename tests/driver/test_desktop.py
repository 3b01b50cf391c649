"""The program as assistive technology sees and drives it: through its accessible tree over AT-SPI
on the session's own bus, on a bare X server and natively on Wayland.

test_screen_reader: every control with its German name and role in its group, the view's
description, the speed bar's value, the readouts at the impact and during a run, and the run
started, held, continued and reset through the buttons' accessible actions; "Ende" then ends the
program.
"""

import time

import pytest

from velkara_driver import AtImpact, NamedControls, StartSpeed, wait_for_change

# name, role as AT-SPI reports it, the group it belongs to (None: directly in the window): the
# committed table's (tests/results/accessible-names.tsv)
Controls = tuple((name, role, group) for _component, name, role, group in NamedControls)
InfoPage = next((name, role) for component, name, role, _group in NamedControls
                if component == "Image5")


def showing(app, name, role):
    return app.state(name, role).get("showing")


def assert_stays(read, value, seconds, what):
    """Reads read() again and again for `seconds`; it must keep showing `value` throughout."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = read()
        assert now == value, "%s: %r became %r" % (what, value, now)


@pytest.mark.desktops(
    "xvfb", "wayland",
    openbox="the accessible tree and its actions do not depend on a window manager: the bare X "
            "server and Wayland cover them")
def test_screen_reader(session, program_path, oracle):
    app = session.launch([program_path])
    app.oracle = oracle
    app.wait_for_window(10)

    # Every control once, with its role, in its group.
    tree = app.a11y.tree()
    problems = []
    for name, role, group in Controls:
        matches = [parent for n, r, parent in tree if n == name and r == role]
        if len(matches) != 1:
            roles = sorted({r for n, r, _ in tree if n == name})
            problems.append("%r (%s): found %d; roles of that name: %s"
                            % (name, role, len(matches), roles))
        elif group is not None and matches[0] != group:
            problems.append("%r (%s) is in %r, not in %r" % (name, role, matches[0], group))
    assert not problems, "the accessible tree:\n" + "\n".join(problems)

    description = app.state("Quorvath und Velkara", "image")["description"]
    assert description.startswith("Der Asteroid Quorvath"), repr(description)
    assert app.a11y.value("Simulationsgeschwindigkeit", "scroll bar") == StartSpeed

    # The info page comes first; "Simulation" hides it.
    assert showing(app, *InfoPage), "the info page is not shown at start-up"
    app.press("Simulation")
    app.a11y.wait_for_state(*InfoPage, 5, showing=False)
    app.wait_for_readouts(AtImpact, 5)
    assert showing(app, "Pause", "push button") and not showing(app, "Weiter", "push button")

    # A run: the readouts advance, and go on advancing.
    app.press("Start", "push button")
    running = wait_for_change(app.readouts, AtImpact, 5, "the readouts during a run")
    wait_for_change(app.readouts, running, 5, "the readouts as the run goes on")

    # Held: "Pause" gives way to "Weiter" and stops the clock.
    app.press("Pause", "push button")
    app.a11y.wait_for_state("Weiter", "push button", 5, showing=True)
    assert not showing(app, "Pause", "push button")
    held = app.readouts()
    assert held != AtImpact
    assert_stays(app.readouts, held, 1.0, "the readouts while paused")
    app.press("Weiter", "push button")
    app.a11y.wait_for_state("Pause", "push button", 5, showing=True)
    wait_for_change(app.readouts, held, 5, "the readouts after \"Weiter\"")

    app.press("Reset", "push button")
    app.wait_for_readouts(AtImpact, 5)
    assert_stays(app.readouts, AtImpact, 0.5, "the readouts after \"Reset\"")

    app.press("Ende", "push button")
    assert app.wait_exit(5) == 0
