#!/usr/bin/env bash
# RunLoop's steps per second on X11 and natively on Wayland, on the same machine in one run:
#   bench/window-platforms.sh [rounds] [bench_window ...]
# (after a release build; 5 rounds by default; the programs default to this tree's bench_window,
# and several, say the builds before and after a change, are measured in turns in the same
# session). X11: a virtual X server of its own (tests/harness/xsession.sh). Wayland: weston with its
# headless backend and Qt's Wayland platform (qt6-wayland), also from the harness. Prints
# bench_window's figures for each and the ratio of the RunLoop rates, Wayland / X11.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
programs=("${@:2}")
if [ ${#programs[@]} -eq 0 ]; then programs=("$root/build/release/bench/bench_window"); fi
# shellcheck source=../tests/harness/xsession.sh
source "$root/tests/harness/xsession.sh"
beginSession window-platforms-bench "$root/build/release/bench"

declare -A x11 wayland
startDisplay
for program in "${programs[@]}"; do
    x11[$program]=$(QT_QPA_PLATFORM=xcb "$program" "$rounds" --no-pause 2>>"$ProgramLog")
done

# The same programs natively on Wayland: the harness's weston session (it leaves the X display).
startWayland
for program in "${programs[@]}"; do
    wayland[$program]=$("$program" "$rounds" --no-pause 2>>"$ProgramLog")
done

rate() { awk '/^RunLoop at speed 25:/ { print $5 }' <<<"$1"; }
for program in "${programs[@]}"; do
    echo "=== $program"
    echo "--- X11 (Xvfb)"
    echo "${x11[$program]}"
    echo "--- Wayland (weston, headless)"
    echo "${wayland[$program]}"
    awk -v w="$(rate "${wayland[$program]}")" -v x="$(rate "${x11[$program]}")" \
        'BEGIN { printf "RunLoop Wayland / X11:      %10.3f\n", w / x }'
done
