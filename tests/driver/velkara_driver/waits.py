"""Waiting on state: every wait of the driver watches a condition and gives up after a time limit.

There are no fixed pauses anywhere in the driver. A wait polls its condition (a control's state, a
readout's text, a window property, a process's exit) until it holds and returns the value that
satisfied it; when it still fails on a try begun once the limit has passed, it raises WaitTimeout,
which says what was awaited and what was last seen.

The limits are multiplied by VELKARA_TIME_FACTOR (a whole number, default 1): a program under an
emulator starts, answers and ends several times slower.
"""

import os
import time


class WaitTimeout(AssertionError):
    """A condition did not come true within its limit."""


def time_factor():
    """The factor every limit is multiplied by (VELKARA_TIME_FACTOR, default 1)."""
    try:
        return max(1, int(os.environ.get("VELKARA_TIME_FACTOR", "1")))
    except ValueError:
        return 1


def wait_until(condition, timeout, what, interval=0.02, describe=None):
    """Calls condition() until it returns a true value, and returns that value.

    timeout: seconds (times the time factor). what: the awaited state, for the message.
    interval: seconds between tries; the tries themselves may take longer (a screenshot, a call
    over D-Bus). describe: called on a timeout to add what was seen last (e.g. the readouts).
    Exceptions from condition() are not caught: a condition that cannot be checked is a failure.
    """
    limit = timeout * time_factor()
    deadline = time.monotonic() + limit
    while True:
        began = time.monotonic()
        value = condition()
        if value:
            return value
        # Only a try begun at the limit or later shows the state at the limit. One that takes
        # long (a screenshot on a busy machine, several seconds) and began before it saw the state
        # as it was when it began, maybe the moment the wait started: one more try decides.
        if began >= deadline:
            seen = ""
            if describe is not None:
                seen = "; last seen: %s" % describe()
            raise WaitTimeout("not within %.1f s: %s%s" % (limit, what, seen))
        time.sleep(interval)


def wait_for_value(read, wanted, timeout, what):
    """Reads read() until it equals wanted; returns it. On a timeout, the message shows the last
    value read."""
    last = [None]

    def matches():
        last[0] = read()
        return last[0] == wanted

    wait_until(matches, timeout, "%s to be %r" % (what, wanted), describe=lambda: repr(last[0]))
    return last[0]


def wait_for_change(read, before, timeout, what):
    """Reads read() until it differs from before; returns the new value."""
    last = [before]

    def changed():
        last[0] = read()
        return last[0] != before

    wait_until(changed, timeout, "%s to change from %r" % (what, before),
               describe=lambda: repr(last[0]))
    return last[0]
