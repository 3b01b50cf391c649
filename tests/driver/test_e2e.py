"""The built program in a real window, driven by real input: clicks through XTEST at the places
AT-SPI reports for the controls (on Wayland their accessible actions), readouts read by their
accessible names, pictures checked pixel for pixel against e2e_tool, the end by exit status.

Each scenario runs on a bare X server (xvfb), under a window manager (openbox: the window opens
maximised and active, places and pictures are those of its client area) and natively on Wayland
where it applies. Select one with -k, e.g. -k "run_and_pause and openbox",
-k "ends and close_request_paused and xvfb".

Every wait watches a state with a time limit: the readouts, a button's visibility, an option's
check mark, the window manager's properties, the picture on the screen, the process's exit.
"""

import datetime
import os

import pytest

from velkara_driver import AtImpact, wait_for_change, wait_until


def moment(readouts):
    """The simulated instant the readouts show, to the hour."""
    day, month, year, hour = readouts
    return datetime.datetime(int(year), int(month), int(day), int(hour.split(":")[1]))


ImpactMoment = moment(AtImpact)


# --- the program and its states ---


def launch(session, program_path, oracle, ratio=1, env=None):
    """Starts the program and waits for its start-up: the window is shown, the start-up Reset has
    written the impact's readouts, a window manager has maximised and activated it, and the
    program knows where its window now lies."""
    app = session.launch([program_path], env=env, ratio=ratio)
    app.oracle = oracle
    app.wait_for_window(10)
    app.wait_for_readouts(AtImpact, 10)
    if session.kind == "openbox":
        maximised = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        wait_until(lambda: maximised <= app.net_wm_state(), 5, "the window maximised",
                   describe=app.net_wm_state)
        wait_until(lambda: session.x.active_window() == app.window, 5, "the window active",
                   describe=lambda: "active %#x" % session.x.active_window())
    app.wait_for_place()
    return app


def start_running(app):
    """"Start", and waits until the run has taken steps (the readouts left the impact's hour)."""
    app.click("Start")
    wait_for_change(app.readouts, AtImpact, 10, "the readouts after \"Start\"")


def pause(app):
    """"Pause", and waits until the program shows "Weiter" in its place; returns the readouts,
    which hold still from then on."""
    app.click("Pause")
    app.a11y.wait_for_state("Weiter", "push button", 5, showing=True)
    app.a11y.wait_for_state("Pause", "push button", 5, showing=False)
    return app.readouts()


def click_option(app, name):
    app.click(name, "radio button")
    app.a11y.wait_for_state(name, "radio button", 5, checked=True)


def show_simulation(app):
    app.click("Simulation")
    app.a11y.wait_for_state("Info", "panel", 5, showing=False)


def show_info(app):
    app.click("Info", "push button")
    app.a11y.wait_for_state("Info", "panel", 5, showing=True)


def expect_exit(app, since="it was told to end"):
    """The program ends within a second (times the time factor) with status 0; a sanitizer build's
    findings would show in the status."""
    try:
        status = app.wait_exit(1)
    except AssertionError as error:
        raise AssertionError("%s: %s" % (since, error)) from None
    assert status == 0, "exit status %d after %s" % (status, since)


def close_at_end(app):
    """A program still running is closed as its desktop closes it, and must end cleanly."""
    if app.session.wayland:
        app.click("Ende")
    else:
        app.request_close()
    expect_exit(app, "the closing request at the end")


# --- what the screen shows ---


def expect_picture(app, component, expected, what, size=None):
    """Waits until the component's place shows `expected` pixel for pixel (the paint may follow
    the state change a little later); e2e_tool then gives the verdict."""
    width, height = size or (expected.width, expected.height)
    shown = [None]

    def matches():
        shown[0] = app.shot(component, width, height)
        return shown[0] == expected

    try:
        wait_until(matches, 5, what, interval=0.05)
    except AssertionError:
        pass  # e2e_tool's verdict below says how the pictures differ
    same, message = app.oracle.same(expected, shown[0], component)
    assert same, "%s: %s" % (what, message)


def expect_reset_frame(app, curves, tilted):
    """The view shows the reset frame, each frame pixel a square of ratio x ratio screen
    pixels."""
    expect_picture(app, "Panel1", app.oracle.reset_frame(curves, tilted).scaled(app.ratio),
                   "the view shows the reset frame (curves %d, tilted %d)" % (curves, tilted))


def view_frame(app, view):
    """The frame a shot of the view shows: each frame pixel a square of ratio x ratio screen
    pixels, or None where the shot is no such squares."""
    frame = view.sampled(app.ratio)
    return frame if frame.scaled(app.ratio) == view else None


def expect_info_page(app):
    """The info page over the view: unscaled, its pixels as they are; at scale 2 the page at twice
    the pixels, one of its pixels to one screen pixel."""
    page = app.oracle.info_page_2x() if app.ratio == 2 else app.oracle.info_page()
    expect_picture(app, "Image5", page, "the info page at scale %d" % app.ratio)


def expect_run_frame(app, readouts):
    """During a paused run face-on with curves at the starting speed: the view shows one of the
    run's compositions, and the readouts belong to it. The view is checked each time it changes,
    until it passes or the limit is reached."""
    last = {"view": None, "verdict": (False, "no picture taken")}

    def belongs():
        view = app.shot("Panel1")
        if view != last["view"]:
            last["view"] = view
            frame = view_frame(app, view)
            last["verdict"] = (app.oracle.run_frame_matches(frame, readouts) if frame else
                               (False, "the view's pixels are no squares of %d x %d" % (
                                   app.ratio, app.ratio)))
        return last["verdict"][0]

    try:
        wait_until(belongs, 10, "a run frame that belongs to the readouts", interval=0.1)
    except AssertionError:
        pass
    assert last["verdict"][0], "the paused view and readouts %s do not belong together: %s" % (
        readouts, last["verdict"][1])


def run_and_pause(app):
    """A run face-on with curves at the starting speed, paused once it has taken steps: the view
    shows one of its compositions, and the readouts belong to it."""
    start_running(app)
    readouts = pause(app)
    assert moment(readouts) > ImpactMoment, "paused at %s, before the run began" % (readouts,)
    expect_run_frame(app, readouts)
    return readouts


# --- the scenarios ---

NoCloseFromOutside = "no client can send another program's window a close request on Wayland"
XOnly = "needs the X window manager's view of the window"


def test_startup_and_views(session, program_path, oracle):
    app = launch(session, program_path, oracle)
    expect_info_page(app)
    show_simulation(app)
    expect_reset_frame(app, 1, 0)
    assert app.readouts() == AtImpact
    show_info(app)
    expect_info_page(app)
    show_simulation(app)
    expect_reset_frame(app, 1, 0)
    close_at_end(app)


def test_run_and_pause(session, program_path, oracle, out_dir):
    app = launch(session, program_path, oracle)
    show_simulation(app)
    run_and_pause(app)
    if session.kind != "xvfb":
        # The screen during the paused run, for the documentation.
        session.screenshot().save_png(os.path.join(out_dir, "screen-%s.png" % (
            "wm" if session.kind == "openbox" else session.kind)))
    app.click("Ende")
    expect_exit(app, "\"Ende\" was clicked")


# How the program is told to end, and in which state of the run: every pair ends it within a
# second with status 0. A close request under a window manager while paused comes from its close
# keys (alt+F4, as openbox binds them), otherwise from the window system's close request.
Endings = [
    pytest.param("ende", "running", id="ende_running"),
    pytest.param("ende", "paused", id="ende_paused"),
    pytest.param("close_request", "running", id="close_request_running"),
    pytest.param("close_request", "paused", id="close_request_paused"),
]


@pytest.mark.parametrize("command, state", Endings)
def test_ends(session, program_path, oracle, command, state):
    if command == "close_request" and session.wayland:
        pytest.skip(NoCloseFromOutside)
    app = launch(session, program_path, oracle)
    show_simulation(app)
    start_running(app)
    if state == "paused":
        pause(app)
    if command == "ende":
        app.click("Ende")
    elif state == "paused" and session.kind == "openbox":
        app.close_by_keys()
    else:
        app.request_close()
    expect_exit(app, "%s while the run was %s" % (command, state))


@pytest.mark.desktops("openbox", xvfb="switching windows needs a window manager",
                      wayland=XOnly)
def test_activate_away_and_back(session, program_path, oracle):
    """Activating another window and the program's again during a paused run runs no second
    start-up Reset, and "Weiter" goes on from the pause."""
    app = launch(session, program_path, oracle)
    show_simulation(app)
    start_running(app)
    # Paused a few hours in, so that a run begun anew from the impact would show earlier readouts.
    wait_until(lambda: moment(app.readouts()) >= ImpactMoment + datetime.timedelta(hours=3), 20,
               "the run three hours past the impact", describe=app.readouts)
    paused = pause(app)
    session.start("xlogo", ["xlogo", "-geometry", "200x200+50+50"])
    other = wait_until(lambda: session.x.find_window(wm_class="xlogo"), 10, "the other window")
    app.activate(other)
    app.wait_active(False)
    app.activate()
    app.wait_active(True)
    assert app.readouts() == paused, "activated again, the paused readouts changed"
    app.click("Weiter")
    app.a11y.wait_for_state("Pause", "push button", 5, showing=True)
    wait_for_change(app.readouts, paused, 10, "the readouts after \"Weiter\"")
    continued = pause(app)
    assert moment(continued) > moment(paused), (
        "\"Weiter\" did not go on from the pause %s: %s" % (paused, continued))
    app.click("Ende")
    expect_exit(app, "\"Ende\" was clicked")


@pytest.mark.desktops("xvfb", "openbox", wayland=XOnly)
def test_restored_size(session, program_path, oracle):
    """Taken out of its maximised state, the window measures 1220 x 1082 on the outside, with the
    frame the window manager gives it (none without one)."""
    app = launch(session, program_path, oracle)
    session.x.restore(app.window)
    wait_until(lambda: session.x.outer_size(app.window) == (1220, 1082), 5,
               "the restored window 1220 x 1082 on the outside",
               describe=lambda: "%s, state %s" % (session.x.outer_size(app.window),
                                                  app.net_wm_state()))
    close_at_end(app)


@pytest.mark.screen("2560x1440x24")
def test_high_dpi(session, program_path, oracle, out_dir):
    """On a display Qt scales by 2 the layout and its controls are twice as large, and so is the
    view: 640 x 640 layout units, each frame pixel a square of 2 x 2 screen pixels; the info page
    is the one at twice the pixels, pixel for pixel. On Wayland too: Qt scales its surfaces itself
    there."""
    app = launch(session, program_path, oracle, ratio=2, env={"QT_SCALE_FACTOR": "2"})
    expect_info_page(app)
    # The window's content for the documentation, as the program starts and after a paused run:
    # up to the info panel's extent, which the side panel ends with, and its margin on every side.
    x, y, width, height = app.place("Panel6")
    left, top, _, _ = app.client_area()
    session.screenshot().crop(left, top, 2 * x + width, 2 * y + height).save_png(
        os.path.join(out_dir, "window-scale2-info.png"))
    show_simulation(app)
    expect_reset_frame(app, 1, 0)
    assert app.readouts() == AtImpact
    click_option(app, "gekippt")
    app.click("Reset")
    expect_reset_frame(app, 1, 1)
    show_info(app)
    expect_info_page(app)
    show_simulation(app)
    expect_reset_frame(app, 1, 1)
    click_option(app, "nicht gekippt")
    start_running(app)
    readouts = pause(app)
    session.screenshot().crop(left, top, 2 * x + width, 2 * y + height).save_png(
        os.path.join(out_dir, "window-scale2.png"))
    expect_run_frame(app, readouts)
    app.click("Ende")
    expect_exit(app, "\"Ende\" was clicked")
