#!/usr/bin/env bash
# A long run in the real window: the program (velkara_checked: the program plus its state watch,
# which also reports how far the run has got) on a virtual X server runs at the fastest speed for a
# while; its resident memory, sampled from /proc/<pid>/statm, must stay flat after a warm-up, and
# the program must answer throughout and end on the close request.
#
#   window-long-run.sh <velkara_checked> <e2e_tool> <output folder> [seconds] [rss tolerance KiB]
#
# A tolerance of 0 only reports the memory: under AddressSanitizer freed memory stays resident in
# the sanitizer's quarantine (up to 256 MiB) by design, and LeakSanitizer checks for leaks at exit.
set -euo pipefail

program=$1 seconds=${4:-30} tolerance=${5:-4096}
warm_up=5 # [s] before the reference sample: the first frames, glyph caches and the like
# shellcheck source=../harness/xsession.sh
source "$(dirname "$0")/../harness/xsession.sh"
beginSession window-long-run "$3" "$2"
LogTail=40
useStatusFile
startDisplay
launchProgram "$program"
waitForWindow 30

resident_kib() { # of the program
    local resident
    read -r _ resident _ <"/proc/$AppPid/statm" || fail "the program has gone"
    echo $((resident * $(getconf PAGESIZE) / 1024))
}

# "Simulation", "Start", then the speed bar to its end: a click on its track right of the thumb
# (near its right arrow) gives it the keyboard focus (and one unit more), End moves it to 100.
clickOn Button6
clickOn Button1
sleep 0.5
clickOn ScrollBar1 0.9 0.5
pressKeys End
atTopSpeed() { [ "$(statusField speed)" = 100 ]; }
waitUntil 5 atTopSpeed || fail "the speed bar did not reach 100: $(statusLine)"

sleep "$warm_up"
reference=$(resident_kib)
steps_before=$(statusField steps)
highest=$reference
samples=0
last_status=$(statusLine)
last_change=$SECONDS
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
    sleep 0.5
    programRuns || fail "the program has ended"
    rss=$(resident_kib)
    ((rss > highest)) && highest=$rss
    samples=$((samples + 1))
    echo "$SECONDS $rss $(statusLine)" >>"$Out/samples"
    now=$(statusLine)
    if [ "$now" != "$last_status" ]; then
        last_status=$now
        last_change=$SECONDS
    elif ((SECONDS - last_change > 5)); then
        fail "the program has not answered for 5 s: $now"
    fi
done
final=$(resident_kib)
steps=$(statusField steps)
if [ "$(statusField stopped)" != 0 ] || [ "$(statusField paused)" != 0 ]; then
    fail "the run did not keep going: $(statusLine)"
fi
((steps > steps_before)) || fail "the run did not advance: $(statusLine)"

# A copy of the year readout through the clipboard: the program answers the X server's request.
year=$(readout Edit4)
[[ $year =~ ^20[2-9][0-9]$ ]] || fail "no year readout through the clipboard: '$year'"

echo "$((steps - steps_before)) steps in $seconds s at speed 100 (run at step $steps, year $year);" \
    "resident $reference KiB after ${warm_up} s, at most $highest KiB, $final KiB at the end" \
    "($samples samples)"
if ((tolerance > 0)) && ((highest - reference > tolerance)); then
    fail "resident memory grew by $((highest - reference)) KiB (more than $tolerance KiB)"
fi

requestClose
expectExit 1 0 "the close request"
echo "ok (window-long-run)"
