#!/usr/bin/env bash
# A session of the program under valgrind's memcheck on a virtual X server, driven by real X input:
# start-up, "Simulation", "Start", "Pause", "Reset", "Ende". Each step is confirmed on the screen
# before the next (valgrind runs the program some 50 times slower). No memory error and no leak
# ("definitely lost", "indirectly lost") may be reported outside the suppressions of
# valgrind.supp, which cover the toolkit's libraries only.
#
#   memcheck.sh <velkara> <e2e_tool> <output folder>
set -euo pipefail

program=$1 tool=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)/memcheck-session
rm -rf "$out" && mkdir -p "$out"

fail() {
    echo "FAIL (memcheck-session): $*" >&2
    [ -s "$out/valgrind.log" ] && grep -v '^==[0-9]*== *$' "$out/valgrind.log" | tail -80 >&2
    exit 1
}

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

mkdir -m 700 -p "$out/runtime"
export XDG_RUNTIME_DIR=$out/runtime
# Without a session bus address libdbus, run by Qt's D-Bus thread, forks to start a bus through
# X11; valgrind would follow the fork and report the child's leftovers at its exit. There is no bus
# here, so say so.
export DBUS_SESSION_BUS_ADDRESS=disabled:

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --num-callers=40 \
    --suppressions="$here/valgrind.supp" --gen-suppressions=all \
    --log-file="$out/valgrind.log" "$program" >"$out/program.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended during start-up"
    sleep 0.5
done
[ -n "$window" ] || fail "no window appeared within 300 s"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
echo "window shown after $SECONDS s"

click() { xdotool mousemove $((X + $1)) $((Y + $2)) mousedown 1 mouseup 1; }
shot() { # client x y width height file
    import -window root -crop "$3x$4+$((X + $1))+$((Y + $2))" +repage -depth 8 "ppm:$5"
}
# Waits up to two minutes for the view to show (same) or no longer show (differs) a picture.
wait_for_view() { # same|differs picture what
    local i
    for i in $(seq 120); do
        shot 16 16 640 640 "$out/view.ppm"
        if "$tool" same "$2" "$out/view.ppm" >/dev/null 2>&1; then
            [ "$1" = same ] && return
        elif [ "$1" = differs ]; then
            return
        fi
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $3"
        sleep 1
    done
    fail "no $3 within two minutes"
}

"$tool" reset-frame 1 0 "$out/reset-frame.ppm"
sleep 5 # the start-up Reset, under the info panel
click 496 616 # Simulation
wait_for_view same "$out/reset-frame.ppm" "reset frame after \"Simulation\""
echo "Simulation: the reset frame is shown ($SECONDS s)"
click 739 52 # Start
wait_for_view differs "$out/reset-frame.ppm" "bare background after \"Start\""
sleep 20 # some hundreds of steps, a composition or more
shot 798 40 75 25 "$out/pause.ppm"
click 835 52 # Pause
for _ in $(seq 60); do
    shot 798 40 75 25 "$out/weiter.ppm"
    "$tool" same "$out/pause.ppm" "$out/weiter.ppm" >/dev/null 2>&1 || break
    sleep 1
done
"$tool" same "$out/pause.ppm" "$out/weiter.ppm" >/dev/null 2>&1 && fail "\"Weiter\" did not replace \"Pause\""
echo "Start, Pause: \"Weiter\" is shown ($SECONDS s)"
sleep 5
click 739 84 # Reset
wait_for_view same "$out/reset-frame.ppm" "reset frame after \"Reset\""
echo "Reset: the reset frame is shown ($SECONDS s)"
click 835 84 # Ende
status=0
wait "$app_pid" || status=$?
app_pid=
echo "Ende: the program ended with status $status ($SECONDS s)"

grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|suppressed:' "$out/valgrind.log" | sed 's/^==[0-9]*== *//'
[ "$status" -ne 99 ] || fail "valgrind reported errors or leaks (suppressions for them are in the log)"
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q 'ERROR SUMMARY: 0 errors' "$out/valgrind.log" || fail "valgrind's summary is not clean"
echo "ok (memcheck-session)"
