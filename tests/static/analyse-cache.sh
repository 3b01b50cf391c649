#!/usr/bin/env bash
# The cache of analyse.sh on a fixture of its own: a unit with a finding in an included header, and
# one that uses Qt with a finding of clazy's. A hit must give the run's verdict and findings without
# running the tool, in another checkout of the same sources too (with that checkout's paths); a
# changed header (its code or a suppression in a comment), compile command or check configuration
# must run the tool again; entries unused for 30 days go.
#
#   analyse-cache.sh <analyse.sh> <work folder> <C++ compiler> <Qt's include folders, ':' between>
set -euo pipefail
analyse=$1 work=$2 compiler=$3 qtIncludes=$4
rm -rf "$work" && mkdir -p "$work/bin"
export VELKARA_ANALYSIS_CACHE=$work/cache

# The tools through shims that note every unit they are given: a hit must not run the tool.
for tool in clang-tidy clazy-standalone; do
    real=$(command -v "$tool")
    cat >"$work/bin/$tool" <<EOF
#!/bin/sh
for argument; do case \$argument in *.cpp) echo "\$argument" >>"$work/runs" ;; esac; done
exec "$real" "\$@"
EOF
    chmod +x "$work/bin/$tool"
done
export PATH=$work/bin:$PATH
touch "$work/runs"

qtFlags=(-DQT_CORE_LIB -fPIC)
IFS=: read -ra folders <<<"$qtIncludes"
for folder in "${folders[@]}"; do qtFlags+=(-isystem "$folder"); done

# checkout <folder> [extra flag of numeric/Unit.cpp's command]: the fixture's sources and compile
# database.
checkout() {
    local root=$1 extra=${2:-}
    mkdir -p "$root/numeric" "$root/window" "$root/build"
    printf '%s\n' "Checks: '-*,modernize-use-nullptr,clang-diagnostic-*'" "WarningsAsErrors: '*'" \
        "HeaderFilterRegex: '/numeric/[^/]+\.h$'" >"$root/.clang-tidy"
    printf '%s\n' '#pragma once' 'inline int *unset() { return 0; }' >"$root/numeric/Unit.h"
    printf '%s\n' '#include "Unit.h"' 'int ignored(int unused) { return unset() != nullptr; }' \
        >"$root/numeric/Unit.cpp"
    printf '%s\n' '#include <QtCore/QByteArray>' \
        'bool unsetVariable() { return qgetenv("VELKARA_FIXTURE").isEmpty(); }' \
        >"$root/window/Environment.cpp"
    python3 - "$root" "$compiler" "$extra" "${qtFlags[@]}" <<'PY'
import json, shlex, sys
root, compiler, extra, qt = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
def unit(name, flags):
    return {"directory": f"{root}/build",
            "command": shlex.join([compiler, *flags, "-std=c++20", "-o", "unit.o", "-c",
                                   f"{root}/{name}"]),
            "file": f"{root}/{name}"}
json.dump([unit("numeric/Unit.cpp", [extra] if extra else []),
           unit("window/Environment.cpp", qt)], open(f"{root}/build/compile_commands.json", "w"))
PY
}

failures=0
fail() {
    echo "FAIL ($case): $*"
    failures=$((failures + 1))
}
# run <tool> <checkout>: output, status and the units the tool analysed.
run() {
    local before
    before=$(wc -l <"$work/runs")
    status=0
    output=$("$analyse" "$1" "$2/build" "$2" "$compiler" 1 2>&1) || status=$?
    analysed=$(tail -n +$((before + 1)) "$work/runs" | LC_ALL=C sort | tr '\n' ' ')
}
# expect <status> <units analysed> <text the output shows>...
expect() {
    local text
    [ "$status" -eq "$1" ] || fail "status $status, expected $1"
    [ "$analysed" = "$2" ] || fail "the tool analysed '$analysed', expected '$2'"
    shift 2
    for text; do
        grep -qF -- "$text" <<<"$output" || fail "no '$text' in the output"
    done
}
findings() { grep -v -E '^(clang-tidy|clazy): ' <<<"$output"; }

one=$work/one two=$work/two
checkout "$one"
checkout "$two"

case="clang-tidy, first run: the header's finding fails"
run clang-tidy "$one"
expect 1 "$one/numeric/Unit.cpp $one/window/Environment.cpp " \
    "$one/numeric/Unit.h:2:" "[modernize-use-nullptr" "2 translation units, 1 with findings (0 from"
first=$(findings)

case="clang-tidy, second run: every unit from the cache, the same finding fails"
run clang-tidy "$one"
expect 1 "" "2 translation units, 1 with findings (2 from the cache"
[ "$(findings)" = "$first" ] || fail "findings differ from the first run's: $output"

case="another checkout of the same sources: hits, with its own paths"
run clang-tidy "$two"
expect 1 "" "$two/numeric/Unit.h:2:" "(2 from the cache"
if grep -qF "$one/" <<<"$output"; then fail "the first checkout's path shown: $output"; fi

case="a suppression added to the header, a comment: its unit is analysed again and passes"
printf '%s\n' '#pragma once' 'inline int *unset() { return 0; } // NOLINT(modernize-use-nullptr)' \
    >"$two/numeric/Unit.h"
run clang-tidy "$two"
expect 0 "$two/numeric/Unit.cpp " "0 with findings (1 from the cache"

case="a header changed: its unit is analysed again and passes"
printf '%s\n' '#pragma once' 'inline int *unset() { return nullptr; }' >"$two/numeric/Unit.h"
run clang-tidy "$two"
expect 0 "$two/numeric/Unit.cpp " "0 with findings (1 from the cache"

case="a warning flag added to the compile command: analysed again, its finding fails"
checkout "$two" -Wunused-parameter
printf '%s\n' '#pragma once' 'inline int *unset() { return nullptr; }' >"$two/numeric/Unit.h"
run clang-tidy "$two"
expect 1 "$two/numeric/Unit.cpp " "[clang-diagnostic-unused-parameter" "(1 from the cache"

case="the checks changed in .clang-tidy: every unit analysed again, the header passes"
printf '%s\n' "Checks: '-*,bugprone-*'" "WarningsAsErrors: '*'" >"$one/.clang-tidy"
run clang-tidy "$one"
expect 0 "$one/numeric/Unit.cpp $one/window/Environment.cpp " "(0 from the cache"

case="clazy, first run: the Qt unit's finding fails"
run clazy "$one"
expect 1 "$one/window/Environment.cpp " "1 translation units, 1 with findings (0 from" "qgetenv"
first=$(findings)

case="clazy, an entry unused for 31 days goes, one used 29 days ago is renewed and hits"
mapfile -t entries < <(find "$work/cache/clazy" -type f -name '[0-9a-f]*')
[ ${#entries[@]} -eq 1 ] || fail "${#entries[@]} clazy entries, expected 1"
old=$work/cache/clazy/00/$(printf '0%.0s' {1..64})
mkdir -p "${old%/*}" && cp "${entries[0]}" "$old"
touch -d '31 days ago' "$old"
touch -d '29 days ago' "${entries[0]}"
run clazy "$one"
expect 1 "" "1 with findings (1 from the cache"
[ "$(findings)" = "$first" ] || fail "findings differ from the first run's: $output"
if [ -e "$old" ]; then fail "the entry unused for 31 days is still there"; fi
[ -n "$(find "${entries[0]}" -mmin -10)" ] || fail "the entry used is not renewed"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "analysis cache: every case passed"
