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

program=$1 tool=$2 out=$3 seconds=${4:-30} tolerance=${5:-4096}
warm_up=5 # [s] before the reference sample: the first frames, glyph caches and the like
mkdir -p "$out"
out=$(cd "$out" && pwd)/window-long-run
rm -rf "$out" && mkdir -p "$out"

fail() {
    echo "FAIL (window-long-run): $*" >&2
    [ -s "$out/program.log" ] && sed 's/^/program: /' "$out/program.log" | tail -40 >&2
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
export XDG_RUNTIME_DIR=$out/runtime VELKARA_STATUS_FILE=$out/status
"$program" >"$out/program.log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && [ -s "$out/status" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT

click() { xdotool mousemove $((X + $1)) $((Y + $2)) mousedown 1 mouseup 1; }
status() { read -r line <"$out/status" && echo "$line"; }
field() { # name: a number from the status line
    local line
    line=$(status)
    line=${line##*"$1="}
    echo "${line%% *}"
}
resident_kib() { # of the program
    local size resident
    read -r size resident _ <"/proc/$app_pid/statm" || fail "the program has gone"
    echo $((resident * $(getconf PAGESIZE) / 1024))
}

# "Simulation", "Start", then the speed bar to its end: a click on its track right of the thumb
# gives it the keyboard focus (and one unit more), End moves it to 100.
click 496 616
click 739 52
sleep 0.5
click 880 574
xdotool key End
for _ in $(seq 50); do
    [ "$(field speed)" = 100 ] && break
    sleep 0.1
done
[ "$(field speed)" = 100 ] || fail "the speed bar did not reach 100: $(status)"

sleep "$warm_up"
reference=$(resident_kib)
steps_before=$(field steps)
highest=$reference
samples=0
last_status=$(status)
last_change=$SECONDS
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"
    rss=$(resident_kib)
    ((rss > highest)) && highest=$rss
    samples=$((samples + 1))
    echo "$SECONDS $rss $(status)" >>"$out/samples"
    now=$(status)
    if [ "$now" != "$last_status" ]; then
        last_status=$now
        last_change=$SECONDS
    elif ((SECONDS - last_change > 5)); then
        fail "the program has not answered for 5 s: $now"
    fi
done
final=$(resident_kib)
steps=$(field steps)
[ "$(field stopped)" = 0 ] && [ "$(field paused)" = 0 ] || fail "the run did not keep going: $(status)"
((steps > steps_before)) || fail "the run did not advance: $(status)"

# A copy of the year readout through the clipboard: the program answers the X server's request.
click 868 483
xdotool key ctrl+a ctrl+c
sleep 0.5
year=$(timeout 10 xclip -o -selection clipboard 2>/dev/null) || year=
[[ $year =~ ^20[2-9][0-9]$ ]] || fail "no year readout through the clipboard: '$year'"

echo "$((steps - steps_before)) steps in $seconds s at speed 100 (run at step $steps, year $year);" \
    "resident $reference KiB after ${warm_up} s, at most $highest KiB, $final KiB at the end" \
    "($samples samples)"
if ((tolerance > 0)) && ((highest - reference > tolerance)); then
    fail "resident memory grew by $((highest - reference)) KiB (more than $tolerance KiB)"
fi

"$tool" close-request "$window"
start=$(date +%s%N)
while kill -0 "$app_pid" 2>/dev/null; do
    (($(date +%s%N) - start > 1000000000)) && fail "the program still runs a second after the close request"
    sleep 0.01
done
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok (window-long-run)"
