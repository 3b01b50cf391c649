#!/usr/bin/env bash
# Real-window tests: the built program on a virtual X server, driven by real X input through XTEST
# (xdotool without --window), checked through screenshots, the clipboard and its exit status.
#
#   e2e.sh <program> <e2e_tool> <output folder> <scenario>
#
# Scenario high-dpi runs the program on a display that Qt scales by 2 (QT_SCALE_FACTOR=2), on a
# screen of 2560 x 1440 pixels: the layout and its controls are twice as large in screen pixels,
# but the view stays 640 x 640 screen pixels and shows every frame pixel as one screen pixel; the
# side panel follows the view, which takes 320 layout units instead of 640. The info page grows
# with the layout, each of its pixels a square of 2 x 2. It leaves window-scale2.png in its output
# folder: the window during a paused run.
#
# With VELKARA_WM set (CTest's e2e-openbox-<scenario>), every scenario runs under that window
# manager, which frames the window: the window opens maximised and active, and the places and
# pictures are those of its client area. close-request-paused there uses the window manager's
# close keys, and activate-away-and-back activates another window and the program's again during a
# paused run: the activation runs no second start-up Reset, and "Weiter" goes on from the pause.
# run-and-pause leaves screen-wm.png in its output folder: the screen during the paused run.
# Scenario restored-size takes the window out of its maximised state and measures it with the
# frame the window manager reports (run it with VELKARA_WM=openbox; without a window manager there
# is no frame).
set -euo pipefail

program=$1 scenario=$4
# shellcheck source=../harness/xsession.sh
source "$(dirname "$0")/../harness/xsession.sh"
beginSession "$scenario" "$3" "$2"

scale=1 settings=()
if [ "$scenario" = high-dpi ]; then
    scale=2 Screen=2560x1440x24 settings=(QT_SCALE_FACTOR=2)
fi
Ratio=$scale
startDisplay
launchProgram "${settings[@]}" "$program"
waitForWindow 10
sleep 1 # the start-up Reset and the first paint

# Under a window manager: the window opens maximised and as the active window; its client area's
# place is read again once the window manager has framed and maximised it.
expect_managed() {
    local state
    state=$(windowState)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] ||
        fail "the window is not maximised: $state"
    [ "$(activeWindow)" = "$Window" ] || fail "the window is not the active one ($(activeWindow))"
    readWindowPlace
    echo "managed by '$VELKARA_WM': client area ${WinWidth}x$WinHeight at $WinX,$WinY; $state"
}
if [ -n "${VELKARA_WM:-}" ]; then expect_managed; fi

start() { clickOn Button1; }
pause_or_continue() { clickOn Button3; }
ende() { clickOn Button2; }
reset() { clickOn Button5; }
info() { clickOn Button7; }
simulation() { clickOn Button6; }

readouts() { # day|month|year|hour text
    echo "$(readout Edit2)|$(readout Edit3)|$(readout Edit4)|$(readout Edit1)"
}
expect_readouts() { # day month year hour-text
    local shown
    shown=$(readouts)
    [ "$shown" = "$1|$2|$3|$4" ] || fail "readouts '$shown', expected '$1|$2|$3|$4'"
}

expect_info_page() { expectInfoPage "$scale"; }

# The view, 640 x 640 screen pixels at every scale, shows the reset frame pixel for pixel.
expect_reset_frame() { expectResetFrame "$1" "$2"; } # curves 0|1, tilted 0|1

# A run face-on with curves at the starting speed, paused after two seconds: the view shows one of
# its compositions pixel for pixel, and the readouts belong to it.
run_and_pause() {
    start
    sleep 2
    pause_or_continue
    sleep 0.5
    if [ "$scenario" = high-dpi ]; then
        # The window's content for the documentation: the info panel's extent, which the side
        # panel ends with, and its margin on every side.
        placeOf Panel6
        shotWindow "$Out/window-scale2.png" $((2 * PlaceX + PlaceW)) $((2 * PlaceY + PlaceH))
    fi
    expectRunFrame "$(readouts)"
    if [ -n "${VELKARA_WM:-}" ]; then shotScreen "$Out/screen-wm.png"; fi
}

# The program ends within a second of "Ende" or of the close request, with status 0.
expect_exit() { expectExit 1 0 "it was told to end"; }

case $scenario in
startup-and-views)
    expect_info_page
    simulation
    expect_reset_frame 1 0
    expect_readouts 26 9 2022 " Stunden:  23"
    info
    expect_info_page
    simulation
    expect_reset_frame 1 0
    ;;
run-and-pause)
    simulation
    run_and_pause
    ende
    expect_exit
    ;;
ende-running)
    simulation
    start
    sleep 1
    ende
    expect_exit
    ;;
ende-paused)
    simulation
    start
    sleep 1
    pause_or_continue
    sleep 0.5
    ende
    expect_exit
    ;;
close-request-running)
    simulation
    start
    sleep 1
    requestClose
    expect_exit
    ;;
close-request-paused)
    simulation
    start
    sleep 1
    pause_or_continue
    if [ -n "${VELKARA_WM:-}" ]; then requestCloseByKeys; else requestClose; fi
    expect_exit
    ;;
activate-away-and-back)
    simulation
    start
    sleep 1
    pause_or_continue
    sleep 0.5
    paused=$(readouts)
    [ "$paused" != "26|9|2022| Stunden:  23" ] || fail "the run shows the impact after a second"
    activateAwayAndBack
    shown=$(readouts)
    [ "$shown" = "$paused" ] || fail "activated again, the paused readouts '$paused' became '$shown'"
    clickOn Button4 # Weiter
    sleep 1
    shown=$(readouts)
    [ "$shown" != "$paused" ] || fail "the run did not go on after \"Weiter\": '$shown'"
    ende
    expect_exit
    ;;
high-dpi)
    expect_info_page
    simulation
    expect_reset_frame 1 0
    expect_readouts 26 9 2022 " Stunden:  23"
    clickOn RadioButton4 # gekippt
    reset
    expect_reset_frame 1 1
    info
    expect_info_page
    simulation
    expect_reset_frame 1 1
    clickOn RadioButton3 # nicht gekippt
    run_and_pause
    ende
    expect_exit
    ;;
restored-size)
    # Taken out of its maximised state, the window measures 1220 x 1082 on the outside, with the
    # frame the window manager gives it (none without one).
    "$Tool" restore "$Window"
    sleep 1
    read -r outerWidth outerHeight < <("$Tool" outer-size "$Window")
    [ "${outerWidth}x$outerHeight" = 1220x1082 ] ||
        fail "restored to ${outerWidth}x$outerHeight on the outside, expected 1220x1082"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
# A program still running is closed as a window manager would close it: its exit status then also
# tells whether a sanitizer build found anything (a leak is reported only at exit).
if [ -n "$AppPid" ]; then
    requestClose
    expect_exit
fi
echo "ok ($scenario)"
