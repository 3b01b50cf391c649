#!/usr/bin/env bash
# RunLoop's steps per second on X11 and natively on Wayland, on the same machine in one run:
#   bench/window-platforms.sh [rounds]      (after a release build; 5 rounds by default)
# X11: a virtual X server of its own (tests/harness/xsession.sh). Wayland: weston with its headless
# backend and Qt's Wayland platform (qt6-wayland), also from the harness. Prints bench_window's
# figures for each and the ratio of the RunLoop rates, Wayland / X11.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/release/bench/bench_window
rounds=${1:-5}
# shellcheck source=../tests/harness/xsession.sh
source "$root/tests/harness/xsession.sh"
beginSession window-platforms-bench "$root/build/release/bench"

startDisplay
x11=$(QT_QPA_PLATFORM=xcb "$program" "$rounds" --no-pause 2>>"$ProgramLog")

# The same program natively on Wayland: the harness's weston session (it leaves the X display).
startWayland
wayland=$("$program" "$rounds" --no-pause 2>>"$ProgramLog")

echo "--- X11 (Xvfb)"
echo "$x11"
echo "--- Wayland (weston, headless)"
echo "$wayland"
rate() { awk '/^RunLoop at speed 25:/ { print $5 }' <<<"$1"; }
awk -v w="$(rate "$wayland")" -v x="$(rate "$x11")" \
    'BEGIN { printf "RunLoop Wayland / X11:      %10.3f\n", w / x }'
