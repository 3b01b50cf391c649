#!/usr/bin/env bash
# RunLoop's steps per second on X11 and natively on Wayland, on the same machine in one run:
#   bench/window-platforms.sh [rounds]      (after a release build; 5 rounds by default)
# X11: a virtual X server of its own (tests/harness/xsession.sh). Wayland: weston with its headless
# backend and Qt's Wayland platform (qt6-wayland), on a socket in the session's private runtime
# folder. Prints bench_window's figures for each and the ratio of the RunLoop rates, Wayland / X11.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/release/bench/bench_window
rounds=${1:-5}
# shellcheck source=../tests/harness/xsession.sh
source "$root/tests/harness/xsession.sh"
beginSession window-platforms-bench "$root/build/release/bench"

WestonPid=""
cleanupTest() { if [ -n "$WestonPid" ]; then kill "$WestonPid" 2>/dev/null || true; fi; }

startDisplay
x11=$(QT_QPA_PLATFORM=xcb "$program" "$rounds" --no-pause 2>>"$ProgramLog")

socket=velkara-bench
weston --backend=headless-backend.so --use-pixman --socket=$socket --width=1920 --height=1080 \
    >"$Out/weston.log" 2>&1 &
WestonPid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(cat "$Out/weston.log")"
wayland=$(env -u DISPLAY WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$program" "$rounds" \
    --no-pause 2>>"$ProgramLog")

echo "--- X11 (Xvfb)"
echo "$x11"
echo "--- Wayland (weston, headless)"
echo "$wayland"
rate() { awk '/^RunLoop at speed 25:/ { print $5 }' <<<"$1"; }
awk -v w="$(rate "$wayland")" -v x="$(rate "$x11")" \
    'BEGIN { printf "RunLoop Wayland / X11:      %10.3f\n", w / x }'
