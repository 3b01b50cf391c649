"""The pixel oracle: e2e_tool, built from the program's own libraries, says where each component
lies in the window's client area and which pictures the window must show, and compares pictures.
Oracle(tool_path, work_dir):
  where(component, ratio=1) -> (x, y, width, height) in device pixels, from the layout table
  reset_frame(curves, tilted) -> Image     info_page() -> Image     info_page_2x() -> Image
  same(expected, shown) -> (bool, message) pixel for pixel
  run_frame_matches(view, readouts, max_steps) -> (bool, message): the view is one of the
      compositions of a run at the starting speed, face-on with curves, and the readouts
      (day, month, year, hour text) belong to a step after it and before the next
"""

import os
import subprocess

from .images import read_ppm
from .processes import run
from .waits import time_factor


class Oracle:
    def __init__(self, tool, work_dir):
        self.tool = tool
        self.work = work_dir
        self._places = {}
        self._pictures = {}  # computed once per test

    def _path(self, name):
        return os.path.join(self.work, name)

    def where(self, component, ratio=1):
        key = (component, ratio)
        if key not in self._places:
            fields = run([self.tool, "where", component, str(ratio)]).split()
            self._places[key] = tuple(int(v) for v in fields)
        return self._places[key]

    def reset_frame(self, curves, tilted):
        key = ("reset-frame", int(curves), int(tilted))
        if key not in self._pictures:
            path = self._path("reset-frame-%d%d.ppm" % key[1:])
            run([self.tool, "reset-frame", str(key[1]), str(key[2]), path])
            self._pictures[key] = read_ppm(path)
        return self._pictures[key]

    def info_page(self):
        return self._decoded("info-page")

    def info_page_2x(self):
        """The info page at twice the pixels, which a screen of ratio 2 shows pixel for pixel."""
        return self._decoded("info-page-2x")

    def _decoded(self, picture):
        if picture not in self._pictures:
            path = self._path(picture + ".ppm")
            run([self.tool, picture, path])
            self._pictures[picture] = read_ppm(path)
        return self._pictures[picture]

    def _verdict(self, argv):
        done = subprocess.run(argv, capture_output=True, timeout=300 * time_factor())
        message = (done.stdout + done.stderr).decode(errors="replace").strip()
        return done.returncode == 0, message

    def same(self, expected, shown, name="view"):
        a, b = self._path(name + "-expected.ppm"), self._path(name + "-shown.ppm")
        expected.save_ppm(a)
        shown.save_ppm(b)
        return self._verdict([self.tool, "same", a, b])

    def run_frame_matches(self, view, readouts, max_steps=20000000):
        path = self._path("view-paused.ppm")
        view.save_ppm(path)
        return self._verdict([self.tool, "find-run-frame", path] + list(readouts)
                             + [str(max_steps)])
