# shellcheck shell=bash
# The X session of a real-window test, sourced by every shell script that runs the program in a
# window: a virtual X server of the test's own (optionally with a window manager), the program on
# it, its window found by title, input and screenshots by component name, the program's end, and
# the clean-up on every way out. Everything that depends on the display server lives here.
#
#   source tests/harness/xsession.sh
#   beginSession <test name> <output folder> [e2e_tool]   $Out = <output folder>/<test name>, empty
#   startDisplay                           Xvfb, then the window manager if VELKARA_WM names one
#   launchProgram [VAR=value ...] <program> [arguments]   in the background; $AppPid
#   waitForWindow <seconds>                $Window and its place $WinX $WinY $WinWidth $WinHeight
#   clickOn <component> [fx fy]            at a point of the component, by default its centre
#   pressKeys <key> ...   readout <component>   shotOf <component> <file.ppm> [width height]
#   requestClose          expectExit <seconds> [status] [since what]
#   fail <message>                         the program's log, then exit 1
#
# Places come from the window's layout table through `e2e_tool where`, in device pixels at a device
# pixel ratio of $Ratio (default 1). Settings from the environment:
#   VELKARA_SCREEN     the screen, WxHxD (default 1920x1080x24; a test that needs another sets
#                      $Screen before startDisplay)
#   VELKARA_XVFB_ARGS  more arguments for Xvfb
#   VELKARA_WM         a window manager's command line, started on the display (e.g. openbox)
#   VELKARA_EMULATOR   a command line the program runs under, for a build of another
#                      architecture (e.g. "qemu-aarch64 -L /", the loader of the arm64 libc)
#   VELKARA_TIME_FACTOR  a whole number the waits for the window and for the program's end are
#                      multiplied by (default 1; an emulated program starts and ends slower)
# A script may define describeFailure (more to show on a failure) and cleanupTest (more to undo).

Ratio=${Ratio:-1}
AppPid="" WmPid="" XvfbPid="" Window="" WinX=0 WinY=0 WinWidth=0 WinHeight=0
ExitMs=0 ExitStatus=0 LogTail=0
declare -A PlaceCache=()

beginSession() { # test name, output folder, [e2e_tool]
    TestName=$1
    Tool=${3:-}
    mkdir -p "$2"
    Out=$(cd "$2" && pwd)/$TestName
    rm -rf "$Out" && mkdir -p "$Out/runtime"
    chmod 700 "$Out/runtime"
    ProgramLog=$Out/program.log
    : >"$ProgramLog"
    export XDG_RUNTIME_DIR=$Out/runtime
    trap cleanupSession EXIT
}

cleanupSession() {
    if [ -n "$AppPid" ]; then kill -KILL "$AppPid" 2>/dev/null || true; fi
    if [ -n "$WmPid" ]; then kill "$WmPid" 2>/dev/null || true; fi
    if [ -n "$XvfbPid" ]; then kill "$XvfbPid" 2>/dev/null || true; fi
    if declare -F cleanupTest >/dev/null; then cleanupTest || true; fi
    return 0
}

fail() {
    echo "FAIL ($TestName): $*" >&2
    if declare -F describeFailure >/dev/null; then describeFailure >&2 || true; fi
    # What the program wrote, a sanitizer's report included; the last $LogTail lines when set.
    if [ -s "$ProgramLog" ]; then
        if ((LogTail > 0)); then tail -n "$LogTail" "$ProgramLog"; else cat "$ProgramLog"; fi |
            sed 's/^/program: /' >&2
    fi
    exit 1
}

# --- the display ---

# Xvfb picks a free display number itself and writes it to the descriptor -displayfd names, so
# that tests running side by side never race for one. -noreset: the server otherwise resets
# whenever its last client disconnects (every xdotool call while the program starts up), and a
# program that connects during a reset fails to start.
startDisplay() {
    local screen=${Screen:-${VELKARA_SCREEN:-1920x1080x24}} extra=()
    read -r -a extra <<<"${VELKARA_XVFB_ARGS:-}"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" \
        5>"$Out/display" 2>"$Out/xvfb.log" &
    XvfbPid=$!
    local _
    for _ in $(seq 100); do
        [ -s "$Out/display" ] && break
        sleep 0.1
    done
    [ -s "$Out/display" ] || fail "Xvfb did not start: $(cat "$Out/xvfb.log")"
    DISPLAY=:$(head -n 1 "$Out/display")
    export DISPLAY
    if [ -n "${VELKARA_WM:-}" ]; then
        local wm=()
        read -r -a wm <<<"$VELKARA_WM"
        "${wm[@]}" >"$Out/wm.log" 2>&1 &
        WmPid=$!
        sleep 1 # the window manager takes over the root window before any program maps one
        kill -0 "$WmPid" 2>/dev/null || fail "the window manager '$VELKARA_WM' ended: $(cat "$Out/wm.log")"
    fi
}

# --- the program ---

launchProgram() { # [VAR=value ...] program [arguments]: with VELKARA_EMULATOR in front
    local settings=() emulator=()
    while [[ $# -gt 0 && $1 == *=* ]]; do
        settings+=("$1")
        shift
    done
    read -r -a emulator <<<"${VELKARA_EMULATOR:-}"
    launchCommand env "${settings[@]}" "${emulator[@]}" "$@"
}

launchCommand() { # command line: as it is, its output appended to the program's log
    "$@" >>"$ProgramLog" 2>&1 &
    AppPid=$!
}

programRuns() { [ -n "$AppPid" ] && kill -0 "$AppPid" 2>/dev/null; }

# Looks for the program's window for up to `seconds` (and, with $StatusFile in use, for the
# program's first status line) and returns 1 when none appears or the program ends first.
findWindow() { # [seconds]
    local tries=$((${1:-10} * 10 * ${VELKARA_TIME_FACTOR:-1})) _ geometry
    Window=
    for _ in $(seq "$tries"); do
        Window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -n 1) || true
        if [ -n "$Window" ] && { [ -z "${StatusFile:-}" ] || [ -s "$StatusFile" ]; }; then
            geometry=$(xdotool getwindowgeometry --shell "$Window") || return 1
            WinX=$(sed -n 's/^X=//p' <<<"$geometry")
            WinY=$(sed -n 's/^Y=//p' <<<"$geometry")
            WinWidth=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
            WinHeight=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
            return 0
        fi
        programRuns || break
        sleep 0.1
    done
    Window=
    return 1
}

waitForWindow() { # [seconds]
    findWindow "$@" && return
    programRuns || fail "the program ended during start-up"
    fail "no window appeared within ${1:-10} s"
}

windowHasClass() { # class: the window found is one of that window class
    grep -qx "$Window" <<<"$(xdotool search --class "^$1\$")"
}

# The program's status line (velkara_checked writes it to VELKARA_STATUS_FILE): useStatusFile
# turns it on, statusField reads a number from it.
useStatusFile() {
    StatusFile=$Out/status
    export VELKARA_STATUS_FILE=$StatusFile
}
statusLine() {
    local line=
    read -r line <"$StatusFile" 2>/dev/null || true
    echo "$line"
}
statusField() { # name
    local line
    line=$(statusLine)
    line=${line##*"$1="}
    echo "${line%% *}"
}

nowMs() { Now=$((${EPOCHREALTIME//[.,]/} / 1000)); } # wall clock [ms], into Now

# Waits up to `seconds` for the program to end and expects exit status `status` (default 0); a
# program still running is shown (its state, what its main thread waits in) and fails the test.
# ExitMs: how long the end took from the call; ExitStatus: the status it ended with.
expectExit() { # seconds [status] [since what]
    local limit=$(($1 * 1000 * ${VELKARA_TIME_FACTOR:-1})) expected=${2:-0} since=${3:-"the program was told to end"} start
    nowMs && start=$Now
    while programRuns; do
        nowMs && ExitMs=$((Now - start))
        if ((ExitMs > limit)); then
            grep -E '^(State|Threads)' "/proc/$AppPid/status" >&2 || true
            echo "main thread waits in: $(cat "/proc/$AppPid/wchan" 2>/dev/null)" >&2
            fail "the program still runs $1 s after $since"
        fi
        sleep 0.01
    done
    nowMs && ExitMs=$((Now - start))
    ExitStatus=0
    wait "$AppPid" || ExitStatus=$?
    AppPid=
    [ "$ExitStatus" -eq "$expected" ] || fail "exit status $ExitStatus, expected $expected"
}

# The window system's close request, as a window manager's close box sends it.
requestClose() { "$Tool" close-request "$Window"; }

# --- places, from the layout table ---

# The component's rectangle in the client area [device pixel] into PlaceX PlaceY PlaceW PlaceH.
placeOf() { # component
    local key="$1@$Ratio"
    if [ -z "${PlaceCache[$key]:-}" ]; then
        PlaceCache[$key]=$("$Tool" where "$1" "$Ratio") || fail "no component $1 in the layout"
    fi
    read -r PlaceX PlaceY PlaceW PlaceH <<<"${PlaceCache[$key]}"
}

# A point of the component at fractions of its width and height (default its centre), in client
# coordinates, into PointX PointY.
pointIn() { # component [fx fy]
    placeOf "$1"
    PointX=$(awk -v x="$PlaceX" -v w="$PlaceW" -v f="${2:-0.5}" 'BEGIN { printf "%d", x + w * f }')
    PointY=$(awk -v y="$PlaceY" -v h="$PlaceH" -v f="${3:-0.5}" 'BEGIN { printf "%d", y + h * f }')
}

# --- input and output ---

clickOn() { # component [fx fy]
    pointIn "$@"
    xdotool mousemove --sync $((WinX + PointX)) $((WinY + PointY)) click 1
    sleep 0.3
}

pressKeys() { xdotool key --clearmodifiers "$@"; }

typeText() { xdotool type --delay 3 -- "$1"; }

# The text of an edit field, through select-all and copy.
readout() { # component
    clickOn "$1"
    pressKeys ctrl+a ctrl+c
    sleep 0.2
    readClipboard
}

# What the clipboard holds; its owner may be slow to hand it over, so it is given 10 s.
readClipboard() { timeout 10 xclip -o -selection clipboard 2>/dev/null || true; }

# Takes standard input into the clipboard; xclip stays as its owner in the background until
# another program takes it over.
fillClipboard() { xclip -selection clipboard -i >/dev/null 2>&1 || true; }

# Screenshot of a component (its top left part of `width` x `height` when given) as PPM.
shotOf() { # component file [width height]
    placeOf "$1"
    import -window root -crop "${3:-$PlaceW}x${4:-$PlaceH}+$((WinX + PlaceX))+$((WinY + PlaceY))" \
        +repage -depth 8 "ppm:$2"
}

# Screenshot of the window's client area (its top left part of `width` x `height` when given).
shotWindow() { # file (its format from the name) [width height]
    import -window root -crop "${2:-$WinWidth}x${3:-$WinHeight}+$WinX+$WinY" +repage "$1"
}

shotScreen() { import -window root "$1"; } # file

# Input gathered and sent by one xdotool call: starting a client costs far more than the input
# itself. XTEST input is handled by the server in the order sent, so a click after a move lands
# where the move went. Positions in client coordinates.
Queued=()
queueMove() { Queued+=(mousemove $((WinX + $1)) $((WinY + $2))); } # x y
queuePress() { Queued+=(mousedown "${1:-1}" mouseup "${1:-1}"); }  # [button]
queueDown() { Queued+=(mousedown "${1:-1}"); }                     # [button]
queueUp() { Queued+=(mouseup "${1:-1}"); }                         # [button]
queueKeys() { Queued+=(key "$@"); }                                # key ...
queueKeyRepeat() { Queued+=(key --repeat "$2" --delay "$3" "$1"); } # key count delay [ms]
queueSleep() { Queued+=(sleep "$1"); }                              # seconds
sendQueued() {
    [ ${#Queued[@]} -eq 0 ] || xdotool "${Queued[@]}"
    Queued=()
}
