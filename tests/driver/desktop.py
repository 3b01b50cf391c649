#!/usr/bin/python3
"""A desktop of its own for the shell scripts that start a program outside the tests (the start-up
and platform benchmarks, scripts/run without a display, the package's install check), through the
driver's Session: the same virtual X server or weston's headless Wayland as the real-window tests,
without their session and accessibility buses, ended with everything on it on every way out.

  desktop.py run [--screen WxHxD] <kind> <folder> -- <command> [arguments]
      runs the command on a desktop of that kind (xvfb, openbox, wayland) in the desktop's
      environment, with VELKARA_DESKTOP=<kind> added; exits with the command's status
  desktop.py window [--screen WxHxD] [--timeout s] [--shot file.png] <folder> -- <command> ...
      starts the command on a virtual X server, waits for the program's window (by its title)
      and, with --shot, for its first paint, then saves the screen as PNG; prints the window's
      class (WM_CLASS's class part) and ends the command. Status 0 when the window came, 1 when
      not (the program's output then on standard error)

<folder> is emptied and holds the logs of the display and the program. The screen defaults to
VELKARA_SCREEN or 1920x1080x24. A failure of the desktop itself exits with status 1, why on
standard error.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys

from velkara_driver import Kinds, Program, Session, available, wait_until


def end_on_terminate(*_):
    raise SystemExit(128 + signal.SIGTERM)  # leaves the session through its clean-up


def arguments():
    """The options and the command after "--"."""
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    verbs = parser.add_subparsers(dest="verb", required=True)
    run = verbs.add_parser("run", help="a command on a desktop of its own")
    run.add_argument("kind", choices=Kinds)
    window = verbs.add_parser("window", help="a program's window on a virtual X server")
    window.add_argument("--timeout", type=float, default=30, help="[s] for the window to come")
    window.add_argument("--shot", help="the screen, once painted, as PNG")
    for verb in (run, window):
        verb.add_argument("--screen")
        verb.add_argument("folder")
    args = parser.parse_args(argv[:split])
    args.command = argv[split + 1:]
    if not args.command:
        parser.error("no command after --")
    return args


def painted(session):
    """The screen once it shows more than one colour and holds still between two looks: the
    program has painted its window."""
    last = [None]

    def settled():
        shown = session.screenshot()
        still = shown == last[0] and not shown.uniform()
        last[0] = shown
        return still and shown

    return wait_until(settled, 10, "the window's first paint", interval=0.2)


def show_window(session, args):
    app = Program(session, session.start("program", args.command))
    try:
        app.wait_for_x_window(args.timeout)
        if args.shot:
            painted(session).save_png(args.shot)
    except AssertionError as error:
        print("%s\n%s" % (error, app.log().rstrip()), file=sys.stderr)
        return 1
    print((session.x.wm_class(app.window) + ("", ""))[1])
    return 0


def main():
    args = arguments()
    kind = args.kind if args.verb == "run" else "xvfb"
    missing = available(kind, accessibility=False)
    if missing:
        sys.exit("desktop.py: %s cannot start here (%s)" % (kind, missing))
    shutil.rmtree(args.folder, ignore_errors=True)
    os.makedirs(args.folder)
    signal.signal(signal.SIGTERM, end_on_terminate)
    try:
        with Session(kind, args.folder, args.screen, accessibility=False) as session:
            if args.verb == "window":
                return show_window(session, args)
            env = dict(session.env, VELKARA_DESKTOP=kind)
            status = subprocess.run(args.command, env=env).returncode
            return status if status >= 0 else 128 - status
    except AssertionError as error:  # the desktop did not start
        sys.exit("desktop.py: %s (logs in %s)" % (error, args.folder))


if __name__ == "__main__":
    sys.exit(main())
