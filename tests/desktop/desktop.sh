#!/usr/bin/env bash
# The program on desktops other than a bare X server, driven as assistive technology drives it:
# through its accessible tree over AT-SPI (tests/harness/atspi.py) on a session bus of the test's
# own.
#
#   desktop.sh <program> <e2e_tool> <output folder> <scenario>
#
# screen-reader   on Xvfb: screen_reader.py reads every control's German name and role, the
#                 readouts at the impact and during a run, and runs, holds, continues and resets the
#                 simulation through the buttons' accessible actions; "Ende" then ends the program.
# wayland-native  natively on Wayland (weston's headless backend, qt6-wayland): the window appears,
#                 the start-up Reset puts the readouts at the impact and the view shows the reset
#                 frame pixel for pixel, "Info" shows the info page over the view and "Simulation"
#                 the view again, a run presents frames (the paused view is one of the run's
#                 compositions and belongs to the readouts), and "Ende" ends the program with
#                 status 0. Leaves screen-wayland.png in its output folder: the screen during the
#                 paused run.
set -euo pipefail

program=$1 scenario=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../harness/xsession.sh
source "$here/../harness/xsession.sh"
beginSession "$scenario" "$3" "$2"

readoutsAtImpact="26|9|2022| Stunden:  23"
readouts() { accessibleTexts Tag Monat Jahr Stunde; }

startAccessibility
case $scenario in
screen-reader)
    startDisplay
    launchProgram "$program"
    waitForWindow 10
    sleep 1 # the start-up Reset
    "$here/screen_reader.py" || fail "the accessible tree or its actions are not as expected"
    ;;
wayland-native)
    startWayland
    launchProgram "$program"
    waitForWindow 10
    sleep 1 # the start-up Reset and the first paint
    echo "window ${WinWidth}x$WinHeight on Wayland"
    pressAccessible Simulation
    [ "$(readouts)" = "$readoutsAtImpact" ] || fail "readouts '$(readouts)' at start-up"
    expectResetFrame 1 0
    # The view's own window (a subsurface) gives way to the info panel, and comes back.
    pressAccessible Info "push button"
    expectInfoPage 1
    pressAccessible Simulation
    expectResetFrame 1 0
    pressAccessible Start
    sleep 2
    pressAccessible Pause
    sleep 0.5
    expectRunFrame "$(readouts)"
    shotScreen "$Out/screen-wayland.png"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
pressAccessible Ende
expectExit 5 0 "\"Ende\" was pressed"
echo "ok ($scenario)"
