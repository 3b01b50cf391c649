#!/usr/bin/env bash
# A session of the program under valgrind's memcheck on a virtual X server, driven by real X input:
# start-up, "Simulation", "Start", "Pause", "Reset", "Ende". Each step is confirmed on the screen
# before the next (valgrind runs the program some 50 times slower). No memory error and no leak
# ("definitely lost", "indirectly lost") may be reported outside the suppressions of
# valgrind.supp, which cover the toolkit's libraries only.
#
#   memcheck.sh <velkara> <e2e_tool> <output folder>
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../harness/xsession.sh
source "$here/../harness/xsession.sh"
beginSession memcheck-session "$3" "$2"
describeFailure() {
    # 99: valgrind's status for errors or leaks it reported.
    [ "$ExitStatus" -ne 99 ] || echo "valgrind reported errors or leaks (suppressions for them are in the log)"
    [ -s "$Out/valgrind.log" ] && grep -v '^==[0-9]*== *$' "$Out/valgrind.log" | tail -80
}
startDisplay
# Without a session bus address libdbus, run by Qt's D-Bus thread, forks to start a bus through
# X11; valgrind would follow the fork and report the child's leftovers at its exit. There is no bus
# here, so say so.
launchProgram DBUS_SESSION_BUS_ADDRESS=disabled: \
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --num-callers=40 \
    --suppressions="$here/valgrind.supp" --gen-suppressions=all \
    --log-file="$Out/valgrind.log" "$program"
waitForWindow 300
echo "window shown after $SECONDS s"

# Waits up to two minutes for the view to show (same) or no longer show (differs) a picture.
wait_for_view() { # same|differs picture what
    local _
    for _ in $(seq 120); do
        shotOf Panel1 "$Out/view.ppm"
        if "$Tool" same "$2" "$Out/view.ppm" >/dev/null 2>&1; then
            [ "$1" = same ] && return
        elif [ "$1" = differs ]; then
            return
        fi
        programRuns || fail "the program ended while waiting for $3"
        sleep 1
    done
    fail "no $3 within two minutes"
}

"$Tool" reset-frame 1 0 "$Out/reset-frame.ppm"
sleep 5 # the start-up Reset, under the info panel
clickOn Button6 # Simulation
wait_for_view same "$Out/reset-frame.ppm" "reset frame after \"Simulation\""
echo "Simulation: the reset frame is shown ($SECONDS s)"
clickOn Button1 # Start
wait_for_view differs "$Out/reset-frame.ppm" "bare background after \"Start\""
sleep 20 # some hundreds of steps, a composition or more
shotOf Button3 "$Out/pause.ppm"
clickOn Button3 # Pause
for _ in $(seq 60); do
    shotOf Button3 "$Out/weiter.ppm"
    "$Tool" same "$Out/pause.ppm" "$Out/weiter.ppm" >/dev/null 2>&1 || break
    sleep 1
done
"$Tool" same "$Out/pause.ppm" "$Out/weiter.ppm" >/dev/null 2>&1 && fail "\"Weiter\" did not replace \"Pause\""
echo "Start, Pause: \"Weiter\" is shown ($SECONDS s)"
sleep 5
clickOn Button5 # Reset
wait_for_view same "$Out/reset-frame.ppm" "reset frame after \"Reset\""
echo "Reset: the reset frame is shown ($SECONDS s)"
clickOn Button2 # Ende
expectExit 300 0 "\"Ende\""
echo "Ende: the program ended with status 0 ($SECONDS s)"

grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|suppressed:' "$Out/valgrind.log" | sed 's/^==[0-9]*== *//'
grep -q 'ERROR SUMMARY: 0 errors' "$Out/valgrind.log" || fail "valgrind's summary is not clean"
echo "ok (memcheck-session)"
