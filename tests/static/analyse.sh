#!/usr/bin/env bash
# Static analysis of the project's own translation units from a build's compile database: the
# sources under numeric/, sim/, view/, model/, window/, tests/ and bench/, not the generated ones in
# the build folder. Fails when any unit has a finding, and shows every finding.
#
#   analyse.sh clang-tidy <build folder> <source folder> <C++ compiler> [jobs]
#       every unit, with the checks of the top folder's .clang-tidy
#   analyse.sh clazy <build folder> <source folder> <C++ compiler> [jobs]
#       the units that use Qt, with clazy's checks of levels 0 and 1
# jobs: units analysed at once (default 2, a machine's two cores).
#
# The build compiles with GCC; clang's tools read its compile commands, and find GCC's own headers
# (quadmath.h) after clang's through -idirafter.
set -euo pipefail

if [ "${1:-}" = --one ]; then # one unit: tool, build folder, GCC's header folder, log folder, file
    tool=$2 build=$3 gccInclude=$4 logs=$5 file=$6
    log=$logs/$(printf '%s' "$file" | tr '/' '_').log
    case $tool in
    clang-tidy)
        command=(clang-tidy -p "$build" --quiet "--extra-arg=-idirafter$gccInclude" "$file") ;;
    clazy)
        # The project's own headers only; Qt's and the generated ones stay out.
        command=(clazy-standalone -p "$build" "--checks=level0,level1"
                 '--header-filter=/(numeric|sim|view|model|window|tests|bench)/[^/]+\.h$'
                 "--extra-arg=-idirafter$gccInclude" "$file") ;;
    esac
    status=0
    "${command[@]}" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
        mv "$log" "$log.finding"
    fi
    exit 0
fi

tool=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd) compiler=$4 jobs=${5:-2}
case $tool in
clang-tidy) qtOnly=0 ;;
clazy) qtOnly=1 ;;
*)
    echo "analyse.sh: unknown tool $tool" >&2
    exit 2
    ;;
esac

mapfile -t files < <(python3 - "$build/compile_commands.json" "$source" "$qtOnly" <<'PY'
import json, sys
database, source, qt_only = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
layers = ("numeric", "sim", "view", "model", "window", "tests", "bench")
folders = tuple(f"{source}/{layer}/" for layer in layers)
seen = set()
for entry in json.load(open(database)):
    name = entry["file"]
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    if name.startswith(folders) and name not in seen and (not qt_only or "-DQT_CORE_LIB" in command):
        seen.add(name)
        print(name)
PY
)
if [ ${#files[@]} -eq 0 ]; then
    echo "analyse.sh: no translation units of the project in $build/compile_commands.json" >&2
    exit 1
fi

logs=$build/static-analysis/$tool
rm -rf "$logs" && mkdir -p "$logs"
gccInclude=$("$compiler" -print-file-name=include)
printf '%s\0' "${files[@]}" |
    xargs -0 -P"$jobs" -n1 "$0" --one "$tool" "$build" "$gccInclude" "$logs"

shopt -s nullglob
findings=("$logs"/*.finding)
echo "$tool: ${#files[@]} translation units, ${#findings[@]} with findings"
if [ ${#findings[@]} -gt 0 ]; then
    cat "${findings[@]}"
    exit 1
fi
