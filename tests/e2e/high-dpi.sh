#!/usr/bin/env bash
# Real-window test on a display that Qt scales by 2 (QT_SCALE_FACTOR=2): the built program on a
# virtual X server of 2560 x 1440 pixels, driven by real X input (xdotool), checked through
# screenshots and the clipboard.
#
#   high-dpi.sh <program> <e2e_tool> <output folder>
#
# At a scale of 2 the layout and its controls are twice as large in screen pixels, but the view
# stays 640 x 640 screen pixels and shows every frame pixel as one screen pixel; the side panel
# follows the view, which takes 320 layout units instead of 640. The info page grows with the
# layout, each of its pixels a square of 2 x 2. Below, positions are in layout units and `at`
# turns them into screen pixels.
#
# Leaves window-scale2.png in the output folder: the window during a paused run.
set -euo pipefail

program=$1 tool=$2 out=$3
mkdir -p "$out"
out=$(cd "$out" && pwd)/high-dpi
rm -rf "$out" && mkdir -p "$out"

fail() {
    echo "FAIL (high-dpi): $*" >&2
    [ -s "$out/program.log" ] && sed 's/^/program: /' "$out/program.log" >&2
    exit 1
}

scale=2
view=$((640 / scale))     # the view's width and height [layout units]
side=$((16 + view + 8))   # the side panel's left edge [layout units]

Xvfb -displayfd 5 -screen 0 2560x1440x24 -nolisten tcp 5>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || fail "Xvfb did not start"
DISPLAY=:$(head -1 "$out/display")
export DISPLAY
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

QT_SCALE_FACTOR=$scale "$program" >"$out/program.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT [screen pixels]
sleep 1

at() { echo $((scale * $1)); } # layout units -> screen pixels

click() { # client x, client y [layout units]
    xdotool mousemove --sync $((X + $(at "$1"))) $((Y + $(at "$2"))) click 1
    sleep 0.3
}
simulation() { click 496 616; }
start() { click $((side + 75)) 52; }
pause_or_continue() { click $((side + 171)) 52; }
ende() { click $((side + 171)) 84; }
reset() { click $((side + 75)) 84; }
info() { click $((side + 124)) 116; }
gekippt() { click $((side + 80)) 296; }
nicht_gekippt() { click $((side + 80)) 272; }

# Screenshot of a client rectangle in screen pixels, as PPM: x y width height file
shot() {
    import -window root -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -depth 8 "ppm:$5"
}

readout() { # client x y [layout units]
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    xclip -o -selection clipboard 2>/dev/null
}
readouts() {
    echo "$(readout $((side + 60)) 483)|$(readout $((side + 132)) 483)|$(readout $((side + 204)) 483)|$(readout $((side + 68)) 505)"
}

# The view: 640 x 640 screen pixels at the view's corner, (16, 16) in layout units.
expect_reset_frame() { # curves 0|1, tilted 0|1
    "$tool" reset-frame "$1" "$2" "$out/view-expected.ppm"
    shot "$(at 16)" "$(at 16)" 640 640 "$out/view-shown.ppm"
    "$tool" same "$out/view-expected.ppm" "$out/view-shown.ppm" ||
        fail "the view does not show the reset frame (curves $1, tilted $2) pixel for pixel"
}

expect_info_page() {
    "$tool" info-page "$out/info-page.ppm"
    # -sample repeats pixels: the page as the layout grows it, without smoothing.
    convert "$out/info-page.ppm" -sample $((100 * scale))% -depth 8 "ppm:$out/info-expected.ppm"
    shot "$(at 16)" "$(at 48)" $((986 * scale)) $((530 * scale)) "$out/info-shown.ppm"
    "$tool" same "$out/info-expected.ppm" "$out/info-shown.ppm" ||
        fail "the info page is not shown with each pixel as a square of $scale x $scale"
}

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

expect_info_page
simulation
expect_reset_frame 1 0
[ "$(readouts)" = "26|9|2022| Stunden:  23" ] || fail "readouts '$(readouts)'"
gekippt
reset
expect_reset_frame 1 1
info
expect_info_page
simulation
expect_reset_frame 1 1

# A run, face-on with curves at the starting speed, paused: the view shows one of its compositions
# pixel for pixel, and the readouts belong to it.
nicht_gekippt
start
sleep 2
pause_or_continue
sleep 0.5
shot "$(at 16)" "$(at 16)" 640 640 "$out/view-paused.ppm"
# The window's content for the documentation: 1002 x 657 layout units and a margin.
import -window root -crop "$(at 1018)x$(at 673)+$X+$Y" +repage "$out/window-scale2.png"
IFS='|' read -r day month year hour <<<"$(readouts)"
echo "paused at $day.$month.$year '$hour'"
"$tool" find-run-frame "$out/view-paused.ppm" "$day" "$month" "$year" "$hour" 20000000 ||
    fail "the paused view and readouts do not belong together"

ende
expect_exit_within_a_second
echo "ok (high-dpi)"
