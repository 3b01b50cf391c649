"""A session of the program under valgrind's memcheck, driven by real X input: start-up,
"Simulation", "Start", "Pause", "Reset", "Ende". Each step is confirmed on the screen before the
next (valgrind runs the program some 50 times slower). No memory error and no leak ("definitely
lost", "indirectly lost") may be reported outside the suppressions of tests/memcheck/valgrind.supp,
which cover the toolkit's libraries only.

The program runs without a session bus: libdbus, run by Qt's D-Bus thread, would otherwise fork
to start one through X11, valgrind would follow the fork and report the child's leftovers, and
the accessibility bridge's objects would add the toolkit's own. So the controls are found by their
places in the layout table and the states are read off the screen.
"""

import os
import re
import shutil

import pytest

from velkara_driver import Program, wait_until
from velkara_driver.session import OffTheBus

pytestmark = pytest.mark.desktops(
    "xvfb",
    openbox="memory errors do not depend on a window manager: the bare X server's session covers "
            "them",
    wayland="without the accessibility bus the program is driven by real input, which needs X")

Suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "memcheck",
                            "valgrind.supp")
# valgrind's exit status when it reported errors or leaks.
ErrorStatus = 99
Limit = 120  # [s] for each step to show on the screen under valgrind


@pytest.mark.skipif(shutil.which("valgrind") is None, reason="valgrind is not installed")
def test_memcheck_session(session, program_path, oracle, out_dir):
    log_path = os.path.join(out_dir, "valgrind.log")
    env = {key: value for key, value in session.env.items()
           if key != "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"}
    env.update(OffTheBus)
    process = session.start("program", [
        "valgrind", "--tool=memcheck", "--leak-check=full",
        "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
        "--error-exitcode=%d" % ErrorStatus, "--num-callers=40",
        "--suppressions=" + os.path.abspath(Suppressions), "--gen-suppressions=all",
        "--log-file=" + log_path, program_path], env=env)
    app = Program(session, process)
    app.oracle = oracle

    def alive():
        assert process.running(), "the program ended (status %s):\n%s" % (
            process.returncode, valgrind_report(log_path))
        return True

    app.wait_for_x_window(300, alive)

    def wait_for(component, what, test, size=(None, None)):
        return wait_until(lambda: alive() and test(app.shot(component, *size)), Limit, what,
                          interval=0.5)

    info_page = oracle.info_page()
    reset_frame = oracle.reset_frame(1, 0)
    wait_for("Image5", "the info page at start-up", lambda shown: shown == info_page,
             (info_page.width, info_page.height))
    app.click_in("Button6")  # Simulation
    wait_for("Panel1", "the reset frame after \"Simulation\"", lambda shown: shown == reset_frame)
    app.click_in("Button1")  # Start
    started = wait_for("Panel1", "the bare background after \"Start\"",
                       lambda shown: shown != reset_frame and shown)
    # Some hundreds of steps: a composition that moved the markers since.
    wait_for("Panel1", "a composition of the run", lambda shown: shown != started)
    pause = app.shot("Button3")
    app.click_in("Button3")  # Pause
    wait_for("Button3", "\"Weiter\" in place of \"Pause\"", lambda shown: shown != pause)
    app.click_in("Button5")  # Reset
    wait_for("Panel1", "the reset frame after \"Reset\"", lambda shown: shown == reset_frame)
    wait_for("Button3", "\"Pause\" again after \"Reset\"", lambda shown: shown == pause)
    app.click_in("Button2")  # Ende
    status = process.wait_exit(300)

    report = valgrind_report(log_path)
    print(report)
    assert status != ErrorStatus, "valgrind reported errors or leaks:\n" + report
    assert status == 0, "exit status %d after \"Ende\"" % status
    assert re.search(r"ERROR SUMMARY: 0 errors", report), "valgrind's summary is not clean"


def valgrind_report(path):
    """The summary lines of valgrind's log, or its end when there is more to see."""
    try:
        with open(path) as f:
            lines = [re.sub(r"^==\d+== ?", "", line.rstrip()) for line in f]
    except OSError:
        return "(no valgrind log)"
    summary = [line for line in lines
               if re.search(r"ERROR SUMMARY|definitely lost|indirectly lost|suppressed:", line)]
    if summary and "ERROR SUMMARY: 0 errors" in " ".join(summary):
        return "\n".join(summary)
    return "\n".join(line for line in lines if line.strip())[-8000:]
