#!/usr/bin/env bash
# RunLoop's steps per second on X11 and natively on Wayland, on the same machine in one run:
#   bench/window-platforms.sh [rounds] [bench_window ...]
# (after a release build; 5 rounds by default; the programs default to this tree's bench_window,
# and several, say the builds before and after a change, are measured in turns in the same
# session). X11: a virtual X server of its own; Wayland: weston with its headless backend and Qt's
# Wayland platform (qt6-wayland); each the real-window tests' desktop (tests/driver/desktop.py), on
# which the script runs itself again. Prints bench_window's figures for each and the ratio of the
# RunLoop rates, Wayland / X11.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
programs=("${@:2}")
if [ ${#programs[@]} -eq 0 ]; then programs=("$root/build/release/bench/bench_window"); fi
out=$root/build/release/bench/window-platforms-bench

# On a desktop: each program's figures after a line "=== <program>"; their errors to the log.
if [ -n "${VELKARA_DESKTOP:-}" ]; then
    for program in "${programs[@]}"; do
        echo "=== $program"
        "$program" "$rounds" --no-pause 2>>"$out/$VELKARA_DESKTOP/bench_window.log"
    done
    exit
fi

# The programs' figures on a desktop of the given kind, into figures[<kind> <program>].
declare -A figures
measure() { # kind
    local output program="" line
    output=$("$root/tests/driver/desktop.py" run "$1" "$out/$1" -- "$0" "$rounds" "${programs[@]}")
    while IFS= read -r line; do
        if [[ $line == "=== "* ]]; then
            program=${line#=== }
            figures["$1 $program"]=""
        else
            figures["$1 $program"]+=$line$'\n'
        fi
    done <<<"$output"
}
measure xvfb
measure wayland

rate() { awk '/^RunLoop at speed 25:/ { print $5 }' <<<"$1"; }
for program in "${programs[@]}"; do
    x11=${figures["xvfb $program"]} wayland=${figures["wayland $program"]}
    echo "=== $program"
    echo "--- X11 (Xvfb)"
    echo -n "$x11"
    echo "--- Wayland (weston, headless)"
    echo -n "$wayland"
    awk -v w="$(rate "$wayland")" -v x="$(rate "$x11")" \
        'BEGIN { printf "RunLoop Wayland / X11:      %10.3f\n", w / x }'
done
