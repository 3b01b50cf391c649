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
#
# Each unit's log is cached, as ccache caches a compiler's output, under
# ${VELKARA_ANALYSIS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkara/analysis}/<tool>/. Its key is the
# SHA-256 of the unit as clang's preprocessor gives it (every included header's text, the macros,
# the line numbers), its compile command, the tool's command line, version and binaries, and the
# checks (every .clang-tidy of the tree; clazy's list of checks and its CLAZY_* variables). A hit
# gives the stored log and the tool's status, so the verdict a run would give, findings included.
# The checkout's and the build's folders are replaced by marks in the key and the stored log, so a
# fresh clone elsewhere hits too. Entries are written to a temporary file and renamed (parallel runs
# and interrupted ones never leave half an entry); a hit renews an entry's time, and entries unused
# for 30 days are removed.
set -euo pipefail

# normalise/restore <build folder> <source folder>: the two folders in a text stream as the marks
# @BUILD@ and @SOURCE@, and back. The build folder first: it may lie inside the source folder.
escapePattern() { printf '%s' "$1" | sed 's/[]\/$*.^[]/\\&/g'; }
escapeReplacement() { printf '%s' "$1" | sed 's/[\/&]/\\&/g'; }
normalise() {
    sed -e "s/$(escapePattern "$1")/@BUILD@/g" -e "s/$(escapePattern "$2")/@SOURCE@/g"
}
restore() {
    sed -e "s/@BUILD@/$(escapeReplacement "$1")/g" -e "s/@SOURCE@/$(escapeReplacement "$2")/g"
}

# unitKey <build> <source> <tool key> <preprocessor> <gcc include> <command file> <file> <depfile>:
# the unit's cache key on standard output; fails when the unit cannot be preprocessed. The command
# file holds the unit's directory and its compile command, each argument ended by a NUL; the
# preprocessor writes the files the unit includes to the depfile.
unitKey() {
    local build=$1 source=$2 toolKey=$3 preprocessor=$4 gccInclude=$5 commandFile=$6 file=$7
    local depends=$8 compile=() preprocess=() i directory key
    mapfile -d '' compile <"$commandFile"
    directory=${compile[0]}
    # The compile command with clang's preprocessor in place of the compiler, -E in place of -c,
    # to standard output, with the tools' own -idirafter.
    preprocess=("$preprocessor")
    for ((i = 2; i < ${#compile[@]}; i++)); do
        case ${compile[i]} in
        -c) ;;
        -o | -MF | -MT | -MQ) i=$((i + 1)) ;;
        -MD | -MMD) ;;
        *) preprocess+=("${compile[i]}") ;;
        esac
    done
    preprocess+=(-E -o - -MD -MF "$depends" "-idirafter$gccInclude")
    key=$(
        set -o pipefail
        {
            printf '%s\n' "$toolKey" "$file" "${compile[@]}"
            (cd "$directory" && "${preprocess[@]}" 2>/dev/null)
            # The preprocessor drops comments, and the suppressions (NOLINT, clazy:exclude) are
            # comments: the project's own files (sources, headers, generated ones) also as written.
            sed -e 's/^[^:]*://' -e 's/\\$//' "$depends" | tr ' ' '\n' | while IFS= read -r path; do
                [ -n "$path" ] || continue
                case $path in /*) ;; *) path=$directory/$path ;; esac
                case $path in
                "$source"/* | "$build"/*) printf '%s\n' "$path" && cat "$path" || exit 1 ;;
                esac
            done
        } | normalise "$build" "$source" | sha256sum
    ) || return 1
    printf '%s\n' "${key%% *}"
}

if [ "${1:-}" = --one ]; then
    # one unit: tool, build folder, source folder, GCC's header folder, log folder, cache folder
    # (empty: none), tool key, preprocessor, file
    tool=$2 build=$3 source=$4 gccInclude=$5 logs=$6 cache=$7 toolKey=$8 preprocessor=$9 file=${10}
    name=$(printf '%s' "$file" | tr '/' '_')
    log=$logs/$name.log
    case $tool in
    clang-tidy)
        command=(clang-tidy -p "$build" --quiet "--extra-arg=-idirafter$gccInclude" "$file") ;;
    clazy)
        # The project's own headers only; Qt's and the generated ones stay out.
        command=(clazy-standalone -p "$build" "--checks=level0,level1"
                 '--header-filter=/(numeric|sim|view|model|window|tests|bench)/[^/]+\.h$'
                 "--extra-arg=-idirafter$gccInclude" "$file") ;;
    esac
    entry=
    if [ -n "$cache" ] &&
        key=$(unitKey "$build" "$source" "$toolKey $(printf '%q ' "${command[@]}")" \
            "$preprocessor" "$gccInclude" "$logs/$name.command" "$file" "$logs/$name.d"); then
        entry=$cache/${key:0:2}/$key
    fi
    status=
    # A hit: the entry's first line is the tool's status, the rest its log.
    if [ -n "$entry" ] && [ -f "$entry" ] &&
        { IFS= read -r header && restore "$build" "$source" >"$log"; } <"$entry" &&
        [[ $header =~ ^status\ ([0-9]+)$ ]]; then
        status=${BASH_REMATCH[1]}
        touch "$entry" "$log.hit" || true
    else
        status=0
        "${command[@]}" >"$log" 2>&1 || status=$?
        # Stored only what the tool decided; a signal (a crash, a time limit) is not a result.
        if [ -n "$entry" ] && [ "$status" -le 1 ]; then
            temporary=
            if ! { mkdir -p "${entry%/*}" &&
                temporary=$(mktemp "${entry%/*}/.tmp.XXXXXX") &&
                { printf 'status %d\n' "$status" && normalise "$build" "$source" <"$log"; } \
                    >"$temporary" &&
                mv -f "$temporary" "$entry"; }; then
                echo "analyse.sh: could not store the log of $file in $cache" >&2
                rm -f "$temporary"
            fi
        fi
    fi
    if [ "$status" -ne 0 ] || grep -qE '(warning|error):' "$log"; then
        mv "$log" "$log.finding"
    fi
    exit 0
fi

tool=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd) compiler=$4 jobs=${5:-2}
case $tool in
clang-tidy) qtOnly=0 executable=clang-tidy ;;
clazy) qtOnly=1 executable=clazy-standalone ;;
*)
    echo "analyse.sh: unknown tool $tool" >&2
    exit 2
    ;;
esac

logs=$build/static-analysis/$tool
rm -rf "$logs" && mkdir -p "$logs"

# The units, and for each its directory and compile command in <log>.command.
mapfile -t files < <(python3 - "$build/compile_commands.json" "$source" "$qtOnly" "$logs" <<'PY'
import json, shlex, sys
database, source, qt_only, logs = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4]
layers = ("numeric", "sim", "view", "model", "window", "tests", "bench")
folders = tuple(f"{source}/{layer}/" for layer in layers)
seen = set()
for entry in json.load(open(database)):
    name = entry["file"]
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    if name.startswith(folders) and name not in seen and (
            not qt_only or "-DQT_CORE_LIB" in arguments):
        seen.add(name)
        with open(f"{logs}/{name.replace('/', '_')}.command", "w") as out:
            out.write("".join(f"{part}\0" for part in [entry["directory"], *arguments]))
        print(name)
PY
)
if [ ${#files[@]} -eq 0 ]; then
    echo "analyse.sh: no translation units of the project in $build/compile_commands.json" >&2
    exit 1
fi

gccInclude=$("$compiler" -print-file-name=include)

cache=
if [ -n "${VELKARA_ANALYSIS_CACHE:-}${XDG_CACHE_HOME:-}${HOME:-}" ]; then
    cache=${VELKARA_ANALYSIS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velkara/analysis}/$tool
fi
toolKey=
preprocessor=
if [ -n "$cache" ] && mkdir -p "$cache" 2>/dev/null; then
    find "$cache" -type f -name '[0-9a-f]*' -mtime +30 -delete 2>/dev/null || true
    find "$cache" -type f -name '.tmp.*' -mmin +60 -delete 2>/dev/null || true
    # Clang's preprocessor of the tools' own LLVM (Debian's clang-tidy is a link into it).
    llvm=$(dirname "$(readlink -f "$(command -v clang-tidy)")")
    preprocessor=$llvm/clang++
    [ -x "$preprocessor" ] || preprocessor=clang++
    # The tool's version and binaries (those of a package update differ in size or time), and its
    # checks.
    path=$(readlink -f "$(command -v "$executable")")
    toolKey=$(
        set -o pipefail
        {
            echo "analysis cache 1 $tool"
            "$executable" --version
            { ldd "$path" 2>/dev/null || true; } | awk '$3 ~ /^\// { print $3 }' |
                xargs stat -L -c '%n %s %Y' "$path"
            case $tool in
            clang-tidy)
                find "$source" \( -path "$source/build" -o -path "$source/.git" \) -prune -o \
                    -name .clang-tidy -type f -print | LC_ALL=C sort |
                    while IFS= read -r file; do printf '%s\n' "$file" && cat "$file"; done
                # clang-tidy also reads a .clang-tidy above the checkout.
                folder=$source
                while [ "$folder" != / ]; do
                    folder=$(dirname "$folder")
                    if [ -f "$folder/.clang-tidy" ]; then cat "$folder/.clang-tidy"; fi
                done ;;
            clazy)
                clazy-standalone --list-checks
                env | grep '^CLAZY_' | LC_ALL=C sort || true ;;
            esac
        } | normalise "$build" "$source" | sha256sum
    ) && toolKey=${toolKey%% *} || toolKey=
fi
[ -n "$toolKey" ] || echo "analyse.sh: no cache (${cache:-no HOME}); every unit is analysed" >&2

printf '%s\0' "${files[@]}" |
    xargs -0 -P"$jobs" -n1 "$0" --one "$tool" "$build" "$source" "$gccInclude" "$logs" \
        "${toolKey:+$cache}" "$toolKey" "$preprocessor"

shopt -s nullglob
findings=("$logs"/*.finding)
hits=("$logs"/*.hit)
if [ -n "$toolKey" ]; then
    echo "$tool: ${#files[@]} translation units, ${#findings[@]} with findings" \
        "(${#hits[@]} from the cache in $cache)"
else
    echo "$tool: ${#files[@]} translation units, ${#findings[@]} with findings"
fi
if [ ${#findings[@]} -gt 0 ]; then
    cat "${findings[@]}"
    exit 1
fi
