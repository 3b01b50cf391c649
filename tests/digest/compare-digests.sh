#!/usr/bin/env bash
# The same run on two builds: the reference build's digest tool (x86-64, natively) and the tested
# build's (arm64, under $VELKARA_EMULATOR) print the readouts of every step and a digest of every
# composition; the two outputs must be equal byte for byte.
#
#   compare-digests.sh <reference tool> <tested tool> <output folder> <steps> <speed> <tilted 0|1>
#
# Neither output may be vacuous: each holds the first readout (the impact's), one frame line per
# 500 steps, a readout line for every hour turned over, and the final state.
set -euo pipefail
reference=$1 tested=$2 steps=$4 speed=$5 tilted=$6
mkdir -p "$3"
name=$3/steps$steps-speed$speed-tilted$tilted
emulator=()
read -r -a emulator <<<"${VELKARA_EMULATOR:-}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$reference" "$steps" "$speed" "$tilted" >"$name.reference" || fail "the reference tool failed"
"${emulator[@]}" "$tested" "$steps" "$speed" "$tilted" >"$name.tested" || fail "the tested tool failed"

# Readout lines: the first step's, then one per hour turned over before the last step. The first
# midnight after the impact comes 2759.616 s in, then every 3600 s; TimeStep = speed * 0.004 s.
readouts=$(awk -v n="$steps" -v v="$speed" 'BEGIN {
    t = (n - 1) * v * 0.004
    printf "%d", t < 2759.616 ? 1 : 2 + int((t - 2759.616) / 3600) }')
frames=$((steps / 500))
for file in "$name.reference" "$name.tested"; do
    [ "$(head -n 1 "$file")" = "R 1 26.9.2022 Stunden:  23" ] ||
        fail "$file: the first line is not the impact's readout: $(head -n 1 "$file")"
    [ "$(grep -c '^F ' "$file")" -eq "$frames" ] || fail "$file: not $frames frame lines"
    [ "$(grep -c '^R ' "$file")" -eq "$readouts" ] || fail "$file: not $readouts readout lines"
    [ "$(grep -c '^S ' "$file")" -eq 1 ] || fail "$file: no final state"
done
cmp "$name.reference" "$name.tested" || fail "the outputs differ (diff $name.reference $name.tested)"
echo "equal: $(wc -l <"$name.tested") lines, $frames frames, $readouts readouts; $(tail -n 1 "$name.tested")"
