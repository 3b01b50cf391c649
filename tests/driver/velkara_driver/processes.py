"""Processes the driver starts: each in a process group of its own, its output in a log file, and
ended with its whole group on every way out of a test (the fixtures call stop() in finally).
"""

import ctypes
import os
import signal
import subprocess
import time

from .waits import WaitTimeout, time_factor


_PR_SET_PDEATHSIG = 1


def _end_with_parent():
    # Run in the child before exec: the kernel sends it SIGKILL when the test's process dies
    # without its clean-up (killed by a timeout), so no X server or bus outlives the test.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    except (OSError, AttributeError):
        pass


class Process:
    """One started command line.

    Process(name, argv, log_path, env=None, cwd=None, pass_fds=()) starts it at once, in a new
    session (so its group is its own), stdout and stderr appended to log_path.
    running() -> bool; returncode -> int or None; log() -> its output so far;
    wait_exit(timeout) -> exit status (raises WaitTimeout, the process left running);
    stop(grace=2.0): SIGTERM to the group, SIGKILL after grace seconds; idempotent.
    """

    def __init__(self, name, argv, log_path, env=None, cwd=None, pass_fds=()):
        self.name = name
        self.argv = list(argv)
        self.log_path = log_path
        self._log = open(log_path, "ab")
        try:
            self.popen = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL, stdout=self._log,
                                          stderr=subprocess.STDOUT, env=env, cwd=cwd,
                                          start_new_session=True, pass_fds=pass_fds,
                                          preexec_fn=_end_with_parent)
        except BaseException:
            self._log.close()
            raise
        self.pid = self.popen.pid

    @property
    def returncode(self):
        return self.popen.poll()

    def running(self):
        return self.popen.poll() is None

    def log(self):
        try:
            with open(self.log_path, "r", encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_exit(self, timeout):
        """Waits up to timeout seconds (times the time factor) for the end; its exit status."""
        limit = timeout * time_factor()
        try:
            return self.popen.wait(limit)
        except subprocess.TimeoutExpired:
            raise WaitTimeout("%s still runs %.1f s later%s"
                              % (self.name, limit, self._where_it_waits())) from None

    def _where_it_waits(self):
        # What a hanging process is doing: its state and the kernel function its main thread waits
        # in, its processor time so far, and the processes it has started and waits for.
        try:
            with open("/proc/%d/status" % self.pid) as f:
                state = [line.strip() for line in f if line.startswith(("State", "Threads"))]
            with open("/proc/%d/wchan" % self.pid) as f:
                wchan = f.read().strip()
            with open("/proc/%d/stat" % self.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks = int(fields[11]) + int(fields[12])
            # Time on a processor and time runnable but waiting for one [ns]: a process starved of
            # processor time shows the second large, one that blocks shows both small.
            try:
                with open("/proc/%d/schedstat" % self.pid) as f:
                    waited = int(f.read().split()[1])
                queued = "; %d ms waiting for a processor" % (waited // 1000000)
            except (OSError, IndexError, ValueError):
                queued = ""
            try:
                with open("/proc/%d/syscall" % self.pid) as f:
                    call = f.read().split()[0]
                call = "; in system call %s" % call if call.isdigit() else "; %s" % call
            except (OSError, IndexError):
                call = ""
            children = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        stat = f.read()
                except OSError:
                    continue
                if stat.rsplit(")", 1)[1].split()[1] == str(self.pid):
                    children.append(stat[stat.index("(") + 1:stat.rindex(")")] + " " +
                                    stat.rsplit(")", 1)[1].split()[0])
            return " (%s; main thread waits in %s%s; %d ms of processor time%s; children: %s)" % (
                ", ".join(state), wchan, call, ticks * 10, queued, ", ".join(children) or "none")
        except (OSError, IndexError, ValueError):
            return ""

    def where_it_waits(self):
        return self._where_it_waits()

    def _signal_group(self, sig):
        try:
            os.killpg(self.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def stop(self, grace=2.0):
        """Ends the process and everything in its group; returns its exit status."""
        if self.popen.poll() is None:
            self._signal_group(signal.SIGTERM)
            try:
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # Children that outlived the leader (a bus's activated services) go with the group.
        self._signal_group(signal.SIGKILL)
        if self.popen.poll() is None:
            self.popen.kill()
            self.popen.wait()
        self._log.close()
        return self.popen.returncode


def run(argv, timeout=60, env=None, check=True):
    """Runs a helper command to its end and returns its standard output as text. check: a non-zero
    status raises AssertionError with its standard error."""
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, env=env,
                          timeout=timeout * time_factor())
    if check and done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(map(str, argv)), done.returncode,
                                                      done.stderr.decode(errors="replace").strip()))
    return done.stdout.decode(errors="replace")


def monotonic_ms():
    return int(time.monotonic() * 1000)
