#!/usr/bin/env bash
# Start-up of Velkara's window against a bare Qt window, on a virtual display, in turns:
#   bench/startup.sh [runs] [bench_startup ...]
# (after a release build; 10 runs by default; the programs default to this tree's bench_startup,
# and several, say the builds before and after a change, take their turns in the same session).
# Prints for each program the median time from process start to the first painted window, the
# median peak memory at that moment, and the ratios Velkara / bare. All runs take place on one
# virtual X server of their own, the real-window tests' (tests/driver/desktop.py), on which the
# script runs itself again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${VELKARA_DESKTOP:-}" ]; then
    exec "$root/tests/driver/desktop.py" run xvfb "$root/build/release/bench/startup-bench" \
        -- "$0" "$@"
fi
runs=${1:-10}
programs=("${@:2}")
if [ ${#programs[@]} -eq 0 ]; then programs=("$root/build/release/bench/bench_startup"); fi

for _ in $(seq "$runs"); do
    for program in "${programs[@]}"; do
        for mode in velkara bare; do
            echo "$program $mode $("$program" "$mode" 2>/dev/null)"
        done
    done
done | awk '
    { key = $1 " " $2; split($3, t, "="); split($4, m, "="); time[key] = time[key] " " t[2]; mem[key] = mem[key] " " m[2]
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    function median(list,   a, k, i, j, x) {
        k = split(list, a, " ")
        for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > x + 0; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END {
        for (p = 1; p <= n; p++) {
            v = order[p] " velkara"; b = order[p] " bare"
            tv = median(time[v]); tb = median(time[b]); mv = median(mem[v]); mb = median(mem[b])
            if (n > 1) print "=== " order[p]
            printf "first painted window: velkara %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", tv, tb, tv / tb
            printf "peak memory:          velkara %d kB, bare Qt window %d kB, ratio %.2f\n", mv, mb, mv / mb
        }
    }'
