#!/usr/bin/env bash
# Real-window tests: the built program on a virtual X server (Xvfb), driven by real X input
# through XTEST (xdotool without --window), checked through screenshots, the clipboard and its
# exit status.
#
#   e2e.sh <program> <e2e_tool> <output folder> <scenario>
#
# Client coordinates below are the window's layout: the view at (16, 16), the side panel at
# (664, 16), the info panel at (16, 16) with the page at (16, 48) and "Simulation" at (440, 600).
set -euo pipefail

program=$1 tool=$2 out=$3 scenario=$4
mkdir -p "$out"
out=$(cd "$out" && pwd)/$scenario
rm -rf "$out" && mkdir -p "$out"

fail() {
    echo "FAIL ($scenario): $*" >&2
    # What the program wrote, a sanitizer's report included.
    [ -s "$out/program.log" ] && sed 's/^/program: /' "$out/program.log" >&2
    exit 1
}

# A virtual X server of its own, on a free display number.
# -noreset: the server otherwise resets whenever its last client disconnects (every xdotool call
# while the program starts up), and a program that connects during a reset fails to start.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$out/display")
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

"$program" >"$out/program.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
sleep 1 # the start-up Reset and the first paint

click() { # client x, client y
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.3
}
start() { click 739 52; }
pause_or_continue() { click 835 52; }
ende() { click 835 84; }
info() { click 788 116; }
simulation() { click 496 616; }

# Screenshot of a client rectangle as PPM: x y width height file
shot() {
    import -window root -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -depth 8 "ppm:$5"
}

# The text of an edit field, through select-all and copy: client x y
readout() {
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    xclip -o -selection clipboard 2>/dev/null
}

expect_readouts() { # day month year hour-text
    local day month year hour
    day=$(readout 724 483) month=$(readout 796 483) year=$(readout 868 483) hour=$(readout 732 505)
    [ "$day|$month|$year|$hour" = "$1|$2|$3|$4" ] ||
        fail "readouts '$day|$month|$year|$hour', expected '$1|$2|$3|$4'"
}

expect_info_page() {
    "$tool" info-page "$out/info-expected.ppm"
    shot 16 48 986 530 "$out/info-shown.ppm"
    "$tool" same "$out/info-expected.ppm" "$out/info-shown.ppm" || fail "the info page is not shown as it is"
}

expect_reset_frame() {
    "$tool" reset-frame 1 0 "$out/view-expected.ppm"
    shot 16 16 640 640 "$out/view-shown.ppm"
    "$tool" same "$out/view-expected.ppm" "$out/view-shown.ppm" || fail "the view does not show the reset frame"
}

# Waits at most a second for the program to end and expects exit status 0.
expect_exit_within_a_second() {
    for _ in $(seq 20); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program still runs a second later"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}

case $scenario in
startup-and-views)
    expect_info_page
    simulation
    expect_reset_frame
    expect_readouts 26 9 2022 " Stunden:  23"
    info
    expect_info_page
    simulation
    expect_reset_frame
    ;;
run-and-pause)
    simulation
    start
    sleep 2
    pause_or_continue
    sleep 0.5
    shot 16 16 640 640 "$out/view-paused.ppm"
    day=$(readout 724 483) month=$(readout 796 483) year=$(readout 868 483) hour=$(readout 732 505)
    echo "paused at $day.$month.$year '$hour'"
    "$tool" find-run-frame "$out/view-paused.ppm" "$day" "$month" "$year" "$hour" 20000000 ||
        fail "the paused view and readouts do not belong together"
    ende
    expect_exit_within_a_second
    ;;
ende-running)
    simulation
    start
    sleep 1
    ende
    expect_exit_within_a_second
    ;;
ende-paused)
    simulation
    start
    sleep 1
    pause_or_continue
    sleep 0.5
    ende
    expect_exit_within_a_second
    ;;
close-request-running)
    simulation
    start
    sleep 1
    "$tool" close-request "$window"
    expect_exit_within_a_second
    ;;
close-request-paused)
    simulation
    start
    sleep 1
    pause_or_continue
    "$tool" close-request "$window"
    expect_exit_within_a_second
    ;;
*)
    fail "unknown scenario"
    ;;
esac
# A program still running is closed as a window manager would close it: its exit status then also
# tells whether a sanitizer build found anything (a leak is reported only at exit).
if [ -n "$app_pid" ]; then
    "$tool" close-request "$window"
    expect_exit_within_a_second
fi
echo "ok ($scenario)"
