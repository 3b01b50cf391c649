"""desktop.py, the driver's desktop for the shell scripts: scripts/run's screenshot, the install
check's window and window class, and the benchmarks' commands on X and Wayland, each desktop gone
with everything on it when the script returns.
"""

import os
import subprocess
import sys

import pytest

from velkara_driver import available, read_png

Desktop = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop.py")


def desktop(*argv, timeout=120):
    return subprocess.run([Desktop] + list(argv), capture_output=True, text=True, timeout=timeout)


def process_gone(pid):
    # The desktop script reaps what it started before it returns: no trace of the process is left.
    return not os.path.exists("/proc/%d" % pid)


def test_window_its_class_and_a_screenshot(program_path, tmp_path):
    shot = tmp_path / "screen.png"
    done = desktop("window", "--screen", "1920x1080x24", "--shot", str(shot),
                   str(tmp_path / "logs"), "--", program_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "velkara", "the window class printed"
    picture = read_png(str(shot))
    assert (picture.width, picture.height) == (1920, 1080)
    assert not picture.uniform(), "the screenshot shows nothing"


def test_no_window_fails_with_the_program_output(tmp_path):
    done = desktop("window", "--timeout", "2", str(tmp_path), "--",
                   "sh", "-c", "echo no window here; exit 4")
    assert done.returncode == 1
    assert "no window here" in done.stderr


@pytest.mark.parametrize("kind", ["xvfb", "wayland"])
def test_run_passes_the_desktop_and_the_status_on(kind, tmp_path):
    reason = available(kind, accessibility=False)
    if reason:
        pytest.skip(reason)
    # The command sees its desktop (an X client connects on X, and names the server's process by
    # the socket's peer) and runs off the session bus. Whether that server outlived the script is
    # asked of the process, not of its display's socket file: the display number is free for any
    # other X server once it has gone, and one that starts beside the test may take it at once.
    probe = ("import os, socket, struct, sys\n"
             "server = 0\n"
             "if os.environ['VELKARA_DESKTOP'] == 'xvfb':\n"
             "    from Xlib import display\n"
             "    d = display.Display()\n"
             "    credentials = d.display.socket.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,\n"
             "                                              struct.calcsize('3i'))\n"
             "    server = struct.unpack('3i', credentials)[0]\n"
             "    d.close()\n"
             "print(os.environ.get('DISPLAY', ''), os.environ.get('WAYLAND_DISPLAY', ''),\n"
             "      os.environ['QT_QPA_PLATFORM'], os.environ['DBUS_SESSION_BUS_ADDRESS'], server)\n"
             "sys.exit(3)\n")
    done = desktop("run", "--screen", "800x600x24", kind, str(tmp_path), "--",
                   sys.executable, "-c", probe)
    assert done.returncode == 3, done.stderr
    fields = done.stdout.split()
    assert fields[-3:-1] == (["xcb", "disabled:"] if kind == "xvfb" else ["wayland", "disabled:"])
    if kind == "xvfb":
        assert fields[0].startswith(":") and int(fields[-1]) > 0, done.stdout
        assert process_gone(int(fields[-1])), "Xvfb outlived the script"
    else:
        assert fields[0] == "wayland-velkara"
