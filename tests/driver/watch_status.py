"""The status line of the program's state watch (velkara_checked writes it to the file named by
VELKARA_STATUS_FILE every 250 ms, replaced as a whole): checks, steps, speed, paused, stopped,
simtime, closed, closed_at (ms since 1970, UTC, 0 while the window is open) and input_at (when the
program last took a key, button or wheel event, ms since 1970, UTC).
"""


def read_status(path):
    """The status line's fields as numbers; {} before the first line is written."""
    try:
        with open(path) as f:
            line = f.readline()
    except OSError:
        return {}
    fields = dict(part.split("=", 1) for part in line.split() if "=" in part)
    return {key: float(value) if "." in value or "e" in value else int(value)
            for key, value in fields.items()}
