"""Velkara's real-window driver: the program on a desktop of the test's own (Xvfb, Xvfb with
openbox, or weston on Wayland), its controls found and read by their German accessible names over
AT-SPI, real X input through XTEST, screenshots checked against e2e_tool's pictures, and waits on
state with time limits instead of pauses.

  with Session("openbox", out_dir) as session:
      app = session.launch([velkara])
      app.oracle = Oracle(e2e_tool, out_dir)
      app.wait_for_window()
      app.click("Simulation")
      app.wait_for_readouts(AtImpact)

Modules: session (desktops and processes; desktop.py starts one for shell scripts), program (the program's window and controls),
accessible (AT-SPI), xwindow (X: windows, properties, XTEST, screenshots), oracle (e2e_tool),
images (PPM/PNG), waits (wait_until and friends), processes (process groups).
"""

from .images import Image, read_png, read_ppm
from .oracle import Oracle
from .program import (AtImpact, NamedControls, Program, Readouts, StartSpeed, WindowTitle,
                      YearReadout)
from .session import Kinds, Session, available, default_screen
from .waits import WaitTimeout, time_factor, wait_for_change, wait_for_value, wait_until

__all__ = ["AtImpact", "Image", "Kinds", "NamedControls", "Oracle", "Program", "Readouts", "Session",
           "StartSpeed", "WaitTimeout", "WindowTitle", "YearReadout", "available",
           "default_screen", "read_png", "read_ppm", "time_factor", "wait_for_change",
           "wait_for_value", "wait_until"]
