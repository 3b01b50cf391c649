"""A long run in the real window: the program with its state watch (velkara_checked, which also
reports how far its run has got) runs at the fastest speed for a while; its resident memory,
sampled from /proc/<pid>/statm, must stay flat after a warm-up, and the program must answer
throughout and end on the close request.

VELKARA_LONG_RUN_SECONDS: how long the run is sampled after the warm-up (default 30).
VELKARA_RSS_TOLERANCE_KIB: how far the resident memory may grow over the sample after the warm-up
(default 4096); 0 only reports it: under AddressSanitizer freed memory stays resident in the
sanitizer's quarantine (up to 256 MiB) by design, and LeakSanitizer checks for leaks at exit.
"""

import os
import re
import time

import pytest

from velkara_driver import YearReadout, wait_until
from watch_status import read_status

pytestmark = pytest.mark.desktops(
    "xvfb",
    openbox="the run's memory does not depend on a window manager: the bare X server's run "
            "covers it",
    wayland="the speed bar is moved by real input (a click on its track, then End), which needs X")

WarmUpSeconds = 5  # the first frames, glyph caches and the like, before the reference sample
PageKiB = os.sysconf("SC_PAGE_SIZE") // 1024


def resident_kib(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PageKiB


def test_long_run(session, checked_program_path, oracle, out_dir):
    seconds = float(os.environ.get("VELKARA_LONG_RUN_SECONDS", "30"))
    tolerance = int(os.environ.get("VELKARA_RSS_TOLERANCE_KIB", "4096"))
    status_path = os.path.join(out_dir, "status")
    app = session.launch([checked_program_path], env={"VELKARA_STATUS_FILE": status_path})
    app.oracle = oracle
    app.wait_for_window(30)

    def status():
        assert app.running(), "the program has ended:\n" + app.log()[-3000:]
        return read_status(status_path)

    wait_until(status, 30, "the program's first status line")

    app.click("Simulation")
    app.click("Start")
    wait_until(lambda: status().get("steps", 0) > 0, 10, "the run to take its first steps",
               describe=status)
    # The speed bar to its end: a click on its track right of the thumb (near its right arrow)
    # gives it the keyboard focus (and one unit more), End moves it to 100.
    _, _, width, _ = oracle.where("ScrollBar1")
    app.click_in("ScrollBar1", dx=width * 9 // 10)
    app.press_keys("End")
    wait_until(lambda: status().get("speed") == 100, 5, "the speed bar at 100", describe=status)

    # Every sample is taken when the watch has written a new status line (every 250 ms): the
    # program answers, or the wait fails after 5 s.
    def next_status(last):
        return wait_until(lambda: status() != last and status(), 5,
                          "a new status line (the program answering)", describe=status)

    pid = app.process.pid
    last = status()
    warmed = time.monotonic() + WarmUpSeconds
    while time.monotonic() < warmed:
        last = next_status(last)
    reference = highest = resident_kib(pid)
    steps_before = last["steps"]
    samples = []
    with open(os.path.join(out_dir, "samples"), "w") as log:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            last = next_status(last)
            rss = resident_kib(pid)
            highest = max(highest, rss)
            samples.append(rss)
            log.write("%.1f %d %s\n" % (time.monotonic(), rss, last))
    final = resident_kib(pid)
    assert last["stopped"] == 0 and last["paused"] == 0, "the run did not keep going: %s" % last
    assert last["steps"] > steps_before, "the run did not advance: %s" % last

    year = app.a11y.text("Jahr")
    assert re.fullmatch(YearReadout, year), "the year readout over the accessibility bus: %r" \
        % year
    print("%d steps in %g s at speed 100 (run at step %d, year %s); resident %d KiB after %d s, "
          "at most %d KiB, %d KiB at the end (%d samples)"
          % (last["steps"] - steps_before, seconds, last["steps"], year, reference,
             WarmUpSeconds, highest, final, len(samples)))
    if tolerance > 0:
        assert highest - reference <= tolerance, \
            "resident memory grew by %d KiB (more than %d KiB)" % (highest - reference, tolerance)

    app.request_close()
    assert app.wait_exit(1) == 0
