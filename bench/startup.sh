#!/usr/bin/env bash
# Start-up of Velkara's window against a bare Qt window, on a virtual display, in turns:
#   bench/startup.sh [runs]          (after a release build)
# Prints the median time from process start to the first painted window, the median peak memory
# at that moment, and the ratios Velkara / bare.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/release/bench/bench_startup
runs=${1:-10}
# shellcheck source=../tests/harness/xsession.sh
source "$root/tests/harness/xsession.sh"
beginSession startup-bench "$root/build/release/bench"
startDisplay

for _ in $(seq "$runs"); do
    for mode in velkara bare; do
        echo "$mode $("$program" "$mode" 2>/dev/null)"
    done
done | awk '
    { split($2, t, "="); split($3, m, "="); time[$1] = time[$1] " " t[2]; mem[$1] = mem[$1] " " m[2] }
    function median(list,   a, n, i, j, x) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > x + 0; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        tv = median(time["velkara"]); tb = median(time["bare"])
        mv = median(mem["velkara"]); mb = median(mem["bare"])
        printf "first painted window: velkara %.1f ms, bare Qt window %.1f ms, ratio %.2f\n", tv, tb, tv / tb
        printf "peak memory:          velkara %d kB, bare Qt window %d kB, ratio %.2f\n", mv, mb, mv / mb
    }'
