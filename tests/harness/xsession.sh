# shellcheck shell=bash
# A display of its own for the shell scripts that start a program on one outside the tests (the
# start-up and platform benchmarks, scripts/run without a display, the package's install check):
# a virtual X server or weston's headless Wayland compositor, a program on it, its window found by
# title, and the clean-up on every way out. (The real-window tests have their own driver in Python,
# tests/driver/.)
#
#   source tests/harness/xsession.sh
#   beginSession <name> <output folder>    $Out = <output folder>/<name>, empty; logs go there
#   startDisplay                           Xvfb on $Screen or VELKARA_SCREEN (default 1920x1080x24)
#   startWayland                           weston's headless backend on the same size instead
#   launchProgram [VAR=value ...] <program> [arguments]   in the background; $AppPid
#   launchCommand <command line>           as it is, in the background; $AppPid
#   findWindow [seconds]                   the program's window into $Window (1 when none comes)
#   waitForWindow [seconds]                the same, failing the script when none comes
#   windowHasClass <class>                 shotScreen <file>    fail <message>
#
# VELKARA_XVFB_ARGS gives Xvfb more arguments; VELKARA_EMULATOR is a command line the program runs
# under, for a build of another architecture (e.g. "qemu-aarch64 -L /"). A script may define
# cleanupTest (more to undo on the way out).

AppPid="" XvfbPid="" CompositorPid="" Window="" Wayland=""

beginSession() { # name, output folder
    mkdir -p "$2"
    Out=$(cd "$2" && pwd)/$1
    rm -rf "$Out" && mkdir -p "$Out/runtime"
    chmod 700 "$Out/runtime"
    ProgramLog=$Out/program.log
    : >"$ProgramLog"
    export XDG_RUNTIME_DIR=$Out/runtime
    trap cleanupSession EXIT
}

cleanupSession() {
    if [ -n "$AppPid" ]; then kill -KILL "$AppPid" 2>/dev/null || true; fi
    if [ -n "$CompositorPid" ]; then kill "$CompositorPid" 2>/dev/null || true; fi
    if [ -n "$XvfbPid" ]; then kill "$XvfbPid" 2>/dev/null || true; fi
    if declare -F cleanupTest >/dev/null; then cleanupTest || true; fi
    return 0
}

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$ProgramLog" ]; then sed 's/^/program: /' "$ProgramLog" >&2; fi
    exit 1
}

# Runs the command every tenth of a second until it succeeds: 0 then, 1 when `seconds` have passed
# without. The command runs in this shell, so it may end the script with fail.
waitUntil() { # seconds command [arguments]
    local tries=$(($1 * 10)) _
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display number itself and writes it to the descriptor -displayfd names, so
# that sessions side by side never race for one. -noreset: the server otherwise resets whenever its
# last client disconnects, and a program that connects during a reset fails to start.
startDisplay() {
    local screen=${Screen:-${VELKARA_SCREEN:-1920x1080x24}} extra=()
    read -r -a extra <<<"${VELKARA_XVFB_ARGS:-}"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" \
        5>"$Out/display" 2>"$Out/xvfb.log" &
    XvfbPid=$!
    waitUntil 10 test -s "$Out/display" || fail "Xvfb did not start: $(cat "$Out/xvfb.log")"
    DISPLAY=:$(head -n 1 "$Out/display")
    export DISPLAY
}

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

# Looks for the program's window, by its title, for up to `seconds`; 1 when none appears or the
# program ends first.
findWindow() { # [seconds]
    local tries=$((${1:-10} * 10)) _
    for _ in $(seq "$tries"); do
        Window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -n 1) || true
        [ -z "$Window" ] || return 0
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

shotScreen() { # file
    if [ -n "$Wayland" ]; then
        grabWaylandScreen
        convert "$Out/wayland-screen.png" "$1"
    else
        import -window root "$1"
    fi
}

# weston's headless backend with the pixman renderer, on an output of the screen's size; --debug
# allows weston-screenshooter. The desktop shell runs without its panel; the program then runs on
# it natively (qt6-wayland) and Qt draws no decoration of its own. The shell's background colour
# tells when the shell has drawn its desktop.
WaylandBackground=204060
startWayland() {
    local screen=${Screen:-${VELKARA_SCREEN:-1920x1080x24}} width height _
    IFS=x read -r width height _ <<<"$screen"
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff%s\n' \
        "$WaylandBackground" >"$Out/weston.ini"
    unset DISPLAY
    weston --backend=headless-backend.so --use-pixman --socket=wayland-velkara --width="$width" \
        --height="$height" --debug --config="$Out/weston.ini" >"$Out/weston.log" 2>&1 &
    CompositorPid=$!
    export WAYLAND_DISPLAY=wayland-velkara QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1
    Wayland=1
    waitUntil 10 westonShowsDesktop || fail "weston's desktop did not appear: $(cat "$Out/weston.log")"
}

westonShowsDesktop() {
    kill -0 "$CompositorPid" 2>/dev/null || fail "weston ended: $(cat "$Out/weston.log")"
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && grabWaylandScreen 2>/dev/null &&
        [ "$(convert "$Out/wayland-screen.png" -format '%[hex:p{0,0}]' info:)" = "${WaylandBackground^^}" ]
}

# The whole output into $Out/wayland-screen.png. weston-screenshooter writes a file named after the
# time into its working folder.
grabWaylandScreen() {
    local shots=$Out/wayland-shots
    rm -rf "$shots" && mkdir -p "$shots"
    (cd "$shots" && weston-screenshooter) >/dev/null || return 1
    mv "$shots"/wayland-screenshot-*.png "$Out/wayland-screen.png" 2>/dev/null
}
