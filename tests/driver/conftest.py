"""Fixtures of the real-window tests. Paths come from the environment (CTest sets them):
  VELKARA_PROGRAM    the program (velkara)          VELKARA_E2E_TOOL   e2e_tool (the pixel oracle)
  VELKARA_CHECKED    velkara_checked (fuzz, long run)   VELKARA_OUT   the folder for the outputs
                                                                      (default: a temporary one)
A test takes `desktop` (parametrised over Xvfb, openbox and Wayland; a kind that cannot run here,
or that the test marks with @pytest.mark.desktops(...) as not its own, is skipped with the reason),
`session` (the desktop started, ended after the test) and `oracle`. @pytest.mark.screen("WxHxD")
gives the test a screen of that size. A failing test prints the logs of every process it started.
"""

import os
import re

import pytest

from velkara_driver import Kinds, Oracle, Session, available


def pytest_configure(config):
    config.addinivalue_line("markers", "screen(geometry): the screen WxHxD the desktop starts with")
    config.addinivalue_line("markers", "desktops(*kinds): the desktops the test applies to, "
                                       "each with the reason the others are left out")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


def _path(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.skip("%s is not set" % variable)
    if not os.path.exists(value):
        pytest.fail("%s=%s does not exist" % (variable, value))
    return value


@pytest.fixture
def program_path():
    return _path("VELKARA_PROGRAM")


@pytest.fixture
def checked_program_path():
    return _path("VELKARA_CHECKED")


@pytest.fixture
def tool_path():
    return _path("VELKARA_E2E_TOOL")


@pytest.fixture
def out_dir(request, tmp_path):
    """The test's own output folder, emptied: <VELKARA_OUT>/<test name>, or a temporary one."""
    base = os.environ.get("VELKARA_OUT")
    if not base:
        return str(tmp_path)
    name = re.sub(r"[^A-Za-z0-9_.-]+", "-", request.node.name).strip("-")
    folder = os.path.join(base, name)
    if os.path.isdir(folder):
        import shutil
        shutil.rmtree(folder)
    os.makedirs(folder)
    return folder


@pytest.fixture(params=Kinds)
def desktop(request):
    kind = request.param
    marker = request.node.get_closest_marker("desktops")
    if marker is not None:
        reasons = marker.kwargs
        if kind not in marker.args:
            pytest.skip(reasons.get(kind, "does not apply on %s" % kind))
    reason = available(kind)
    if reason:
        pytest.skip("%s cannot run here (%s)" % (kind, reason))
    return kind


@pytest.fixture
def session(request, desktop, out_dir):
    marker = request.node.get_closest_marker("screen")
    screen = marker.args[0] if marker else None
    with Session(desktop, out_dir, screen) as started:
        try:
            yield started
        finally:
            report = getattr(request.node, "report_call", None)
            if report is not None and report.failed:
                print("\nlogs of the session (%s):\n%s" % (out_dir, started.log_tail()))


@pytest.fixture
def oracle(tool_path, out_dir):
    return Oracle(tool_path, out_dir)
