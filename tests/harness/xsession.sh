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
#   expectResetFrame <curves> <tilted>     the view shows the reset frame pixel for pixel
#   expectInfoPage [scale]                 the info page is shown, over the view
#   expectRunFrame <day|month|year|hour>   the view shows the paused run's frame of those readouts
#
# Places come from the window's layout table through `e2e_tool where`, in device pixels at a device
# pixel ratio of $Ratio (default 1). Settings from the environment:
#   VELKARA_SCREEN     the screen, WxHxD (default 1920x1080x24; a test that needs another sets
#                      $Screen before startDisplay)
#   VELKARA_XVFB_ARGS  more arguments for Xvfb
#   VELKARA_WM         a window manager's command line, started on the display (e.g. openbox)
#                      and waited for until it has taken the screen
#   VELKARA_EMULATOR   a command line the program runs under, for a build of another
#                      architecture (e.g. "qemu-aarch64 -L /", the loader of the arm64 libc)
#   VELKARA_TIME_FACTOR  a whole number the waits for the window and for the program's end are
#                      multiplied by (default 1; an emulated program starts and ends slower)
# A script may define describeFailure (more to show on a failure) and cleanupTest (more to undo).
#
# Under a window manager (VELKARA_WM):
#   windowState   activeWindow   activateWindow <window>   activateAwayAndBack (another window)
#   requestClose sends the window manager the close request of a pager (_NET_CLOSE_WINDOW), and
#   requestCloseByKeys presses the window manager's close keys (VELKARA_WM_CLOSE_KEYS, default
#   alt+F4, as openbox binds them); the window manager then closes the window itself.
#
# A native Wayland session instead of X (no X input there; the program is driven through its
# accessible actions):
#   startAccessibility   a private session bus with the accessibility bus (AT-SPI) on it; the
#                        program started after it exposes its accessible tree there
#   startWayland         weston's headless backend (pixman, screenshots allowed by --debug) on the
#                        screen's size, without panel; the program runs on it natively (qt6-wayland)
#   pressAccessible <name> [role]   accessibleTexts <name> ...   (both on X too)
# shotOf, shotWindow and shotScreen work on both. $Atspi is the AT-SPI driver (atspi.py).

Ratio=${Ratio:-1}
AppPid="" WmPid="" XvfbPid="" Window="" WinX=0 WinY=0 WinWidth=0 WinHeight=0
OtherPid="" OtherWindow="" BusPid="" A11yBusPid="" CompositorPid="" Wayland=""
HarnessDir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
Atspi=$HarnessDir/atspi.py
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
    local pid
    if [ -n "$AppPid" ]; then kill -KILL "$AppPid" 2>/dev/null || true; fi
    for pid in "$OtherPid" "$A11yBusPid" "$BusPid" "$CompositorPid" "$WmPid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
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
# Runs the command every tenth of a second until it succeeds: 0 then, 1 when `seconds` have passed
# without. The command runs in this shell, so it may end the test with fail.
waitUntil() { # seconds command [arguments]
    local tries=$(($1 * 10)) _
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

startDisplay() {
    local screen=${Screen:-${VELKARA_SCREEN:-1920x1080x24}} extra=()
    read -r -a extra <<<"${VELKARA_XVFB_ARGS:-}"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset "${extra[@]}" \
        5>"$Out/display" 2>"$Out/xvfb.log" &
    XvfbPid=$!
    waitUntil 10 test -s "$Out/display" || fail "Xvfb did not start: $(cat "$Out/xvfb.log")"
    DISPLAY=:$(head -n 1 "$Out/display")
    export DISPLAY
    if [ -n "${VELKARA_WM:-}" ]; then
        local wm=()
        read -r -a wm <<<"$VELKARA_WM"
        "${wm[@]}" >"$Out/wm.log" 2>&1 &
        WmPid=$!
        waitForWindowManager 10
    fi
}

# A window manager that follows the desktop conventions (EWMH) announces itself, once it manages the
# screen, with a window named on the root window by _NET_SUPPORTING_WM_CHECK that names itself the
# same way. A program mapped before that would be shown unmanaged.
waitForWindowManager() { # seconds
    waitUntil "$1" windowManagerHasScreen ||
        fail "the window manager '$VELKARA_WM' did not take the screen within $1 s"
}

windowManagerHasScreen() {
    local check
    kill -0 "$WmPid" 2>/dev/null || fail "the window manager '$VELKARA_WM' ended: $(cat "$Out/wm.log")"
    check=$(xprop -root -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{print $2}')
    [[ $check == 0x* ]] &&
        [ "$(xprop -id "$check" -notype 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null |
            awk '{print $2}')" = "$check" ]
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
    local tries=$((${1:-10} * 10 * ${VELKARA_TIME_FACTOR:-1})) _
    Window=
    for _ in $(seq "$tries"); do
        Window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -n 1) || true
        if [ -n "$Window" ] && { [ -z "${StatusFile:-}" ] || [ -s "$StatusFile" ]; }; then
            readWindowPlace && return 0
            return 1
        fi
        programRuns || break
        sleep 0.1
    done
    Window=
    return 1
}

# The client area's place on the screen, in root coordinates: xwininfo translates the window's
# origin to the root window, through the frame a window manager puts around it. (xdotool's
# getwindowgeometry adds the frame's offset twice when the window is reparented.)
readWindowPlace() {
    local info
    info=$(xwininfo -id "$Window" 2>/dev/null) || return 1
    WinX=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    WinY=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WinWidth=$(sed -n 's/^ *Width: *//p' <<<"$info")
    WinHeight=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

waitForWindow() { # [seconds]
    if [ -n "$Wayland" ]; then
        waitForWaylandWindow "${1:-10}"
        return
    fi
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

# The window system's close request, as a window manager's close box sends it; under a window
# manager, the request that asks the window manager to close the window (as a pager or task bar
# does), which it then passes on as its own.
requestClose() {
    if [ -n "${VELKARA_WM:-}" ]; then
        wmctrl -i -c "$Window"
    else
        "$Tool" close-request "$Window"
    fi
}

# The window manager's own close keys, pressed on the window after activating it.
requestCloseByKeys() {
    activateWindow "$Window"
    pressKeys "${VELKARA_WM_CLOSE_KEYS:-alt+F4}"
}

# --- the window manager's view of the window ---

windowState() { xprop -id "$Window" -notype _NET_WM_STATE 2>/dev/null; } # the state atoms

activeWindow() { # the active window's id, decimal, 0 for none
    local id
    id=$(xprop -root -notype 32x ' $0' _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $2}')
    echo $((${id:-0}))
}

# Asks the window manager to activate the window (_NET_ACTIVE_WINDOW, as a pager asks it) and
# waits until it is the active one.
activateWindow() { # window
    xdotool windowactivate "$1" 2>/dev/null || true
    waitUntil 5 isActiveWindow "$1" ||
        fail "the window manager did not activate window $1 (active: $(activeWindow))"
}

isActiveWindow() { [ "$(activeWindow)" = "$1" ]; } # window

# Activates another program's window on the same screen (xlogo, opened the first time), then the
# program's window again, each through the window manager.
activateAwayAndBack() {
    if [ -z "$OtherWindow" ]; then
        xlogo -geometry 200x200+50+50 >>"$Out/other.log" 2>&1 &
        OtherPid=$!
        OtherWindow=$(timeout 10 xdotool search --sync --onlyvisible --class '^xlogo$' | head -n 1)
        [ -n "$OtherWindow" ] || fail "the other window did not appear"
    fi
    activateWindow "$OtherWindow"
    sleep 0.3
    activateWindow "$Window"
    sleep 0.3
}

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

# Screenshot of a part of the screen, in root coordinates, in the file's format (ppm:<file> for PPM).
shotRegion() { # x y width height file
    if [ -n "$Wayland" ]; then
        grabWaylandScreen
        convert "$Out/wayland-screen.png" -crop "$3x$4+$1+$2" +repage -depth 8 "$5"
    else
        import -window root -crop "$3x$4+$1+$2" +repage -depth 8 "$5"
    fi
}

# Screenshot of a component (its top left part of `width` x `height` when given) as PPM.
shotOf() { # component file [width height]
    placeOf "$1"
    shotRegion $((WinX + PlaceX)) $((WinY + PlaceY)) "${3:-$PlaceW}" "${4:-$PlaceH}" "ppm:$2"
}

# Screenshot of the window's client area (its top left part of `width` x `height` when given).
shotWindow() { # file (its format from the name) [width height]
    shotRegion "$WinX" "$WinY" "${2:-$WinWidth}" "${3:-$WinHeight}" "$1"
}

shotScreen() { # file
    if [ -n "$Wayland" ]; then
        grabWaylandScreen
        convert "$Out/wayland-screen.png" "$1"
    else
        import -window root "$1"
    fi
}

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

# --- what the view shows ---

# The view shows the frame Reset composes with those options, pixel for pixel.
expectResetFrame() { # curves 0|1, tilted 0|1
    "$Tool" reset-frame "$1" "$2" "$Out/view-expected.ppm"
    shotOf Panel1 "$Out/view-shown.ppm"
    "$Tool" same "$Out/view-expected.ppm" "$Out/view-shown.ppm" ||
        fail "the view does not show the reset frame (curves $1, tilted $2) pixel for pixel"
}

# The info page is shown, each of its pixels as a square of `scale` x `scale` screen pixels
# (default 1): the page as the layout grows it, without smoothing.
expectInfoPage() { # [scale]
    local scale=${1:-1} width height
    "$Tool" info-page "$Out/info-page.ppm"
    convert "$Out/info-page.ppm" -sample $((100 * scale))% -depth 8 "ppm:$Out/info-expected.ppm"
    read -r width height < <(identify -format '%w %h\n' "$Out/info-expected.ppm")
    shotOf Image5 "$Out/info-shown.ppm" "$width" "$height"
    "$Tool" same "$Out/info-expected.ppm" "$Out/info-shown.ppm" ||
        fail "the info page is not shown with each pixel as a square of $scale x $scale"
}

# During a paused run face-on with curves at the starting speed: the view shows one of the run's
# compositions pixel for pixel, and the readouts belong to it.
expectRunFrame() { # readouts: day|month|year|hour text
    local day month year hour
    shotOf Panel1 "$Out/view-paused.ppm"
    IFS='|' read -r day month year hour <<<"$1"
    echo "paused at $day.$month.$year '$hour'"
    "$Tool" find-run-frame "$Out/view-paused.ppm" "$day" "$month" "$year" "$hour" 20000000 ||
        fail "the paused view and readouts do not belong together"
}

# --- the accessibility bus ---

# A session bus of the test's own, and on it the accessibility bus launcher (at-spi2-core), which
# starts the accessibility bus and its registry when the program asks for them. The program, started
# after this, exposes its accessible tree there even with no screen reader running.
startAccessibility() {
    local socket=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >"$Out/dbus.log" 2>&1 &
    BusPid=$!
    waitUntil 10 test -S "$socket" || fail "the session bus did not start: $(cat "$Out/dbus.log")"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$socket
    /usr/libexec/at-spi-bus-launcher >"$Out/at-spi.log" 2>&1 &
    A11yBusPid=$!
    waitUntil 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1 || true
    kill -0 "$A11yBusPid" 2>/dev/null || fail "the accessibility bus did not start: $(cat "$Out/at-spi.log")"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Presses a control through its accessible action (a button's press, an option's toggle).
pressAccessible() { # name [role]
    "$Atspi" press "$@" || fail "no accessible press of '$1'"
    sleep 0.3
}

# The texts of the named accessible controls, joined by "|".
accessibleTexts() { "$Atspi" texts "$@" || fail "cannot read the accessible texts of $*"; } # name ...

# --- a native Wayland session ---

# weston's headless backend with the pixman renderer, on an output of the screen's size; --debug
# allows weston-screenshooter. The desktop shell runs without its panel, so that a maximised window
# covers the whole output; Qt draws no decoration of its own (QT_WAYLAND_DISABLE_WINDOWDECORATION),
# so the window's client area starts at the output's origin. The shell's background colour tells
# when the shell has drawn its desktop.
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

# No client can see other windows on Wayland: the program's window is found through its accessible
# tree, and its place is the output's origin (see startWayland).
waitForWaylandWindow() { # seconds
    local size
    size=$("$Atspi" window "$1") || {
        programRuns || fail "the program ended during start-up"
        fail "no window appeared within $1 s"
    }
    read -r WinWidth WinHeight <<<"$size"
    Window=wayland WinX=0 WinY=0
}
