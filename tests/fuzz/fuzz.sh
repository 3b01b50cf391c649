#!/usr/bin/env bash
# GUI fuzz test: the program with its state watch (velkara_checked) on a virtual X server of its
# own receives random real X input through XTEST (xdotool without --window) for a bounded time:
# clicks, double clicks and right clicks on every control and on empty space, drags of the speed
# bar, the mouse wheel, single keys and key chords, typed and pasted text (long, non-ASCII, broken
# UTF-8) in the edit fields, "Info"/"Simulation" switches, bursts of "Start" during a run, and now
# and then the window system's close request.
#
#   fuzz.sh <velkara_checked> <e2e_tool> <output folder> [seconds]
#
# The duration is the argument, else VELKARA_FUZZ_SECONDS, else 120 s. The event sequence follows
# from a seed, printed at the start: VELKARA_FUZZ_SEED=<seed> gives the same sequence again (what
# the program makes of it still depends on timing).
#
# Throughout, the program must stay alive and sound (its own watch aborts on a broken state) and
# answer: its status file must keep changing, and every so often a copy of the year readout must
# come back through the clipboard, which only the program itself can serve. A click on "Ende" (or a
# key that reaches it) or a close request ends the program legitimately: it must then have closed
# its window and exit with status 0 within a second of that, and it is started again. At the end,
# after a last clipboard round trip, the window system's close request must end it with status 0
# within a second.
set -euo pipefail

program=$1 tool=$2 out=$3
seconds=${4:-${VELKARA_FUZZ_SECONDS:-120}}
seed=${VELKARA_FUZZ_SEED:-$(($(date +%s%N) % 2147483647))}
mkdir -p "$out"
out=$(cd "$out" && pwd)/fuzz-gui
rm -rf "$out" && mkdir -p "$out"
echo "fuzz seed: $seed (repeat with VELKARA_FUZZ_SEED=$seed), $seconds s"
RANDOM=$seed # bash's generator: the same seed, the same sequence

events=0 sessions=0 probes=0 total_checks=0
app_pid= window= X=0 Y=0
status_file=$out/status
mkdir -m 700 -p "$out/runtime"
export XDG_RUNTIME_DIR=$out/runtime VELKARA_STATUS_FILE=$status_file

fail() {
    echo "FAIL (fuzz-gui, seed $seed, after event $events): $*" >&2
    [ -s "$out/events.log" ] && { echo "last events:"; tail -15 "$out/events.log"; } >&2
    [ -s "$out/program.log" ] && sed 's/^/program: /' "$out/program.log" | tail -60 >&2
    exit 1
}

# -noreset: the server otherwise resets whenever its last client disconnects (every xdotool call
# while the program starts up), and a program that connects during a reset fails to start.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$out/display")
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'fail "a command of the driver failed: $BASH_COMMAND"' ERR

# --- the program ---

launch() {
    sessions=$((sessions + 1))
    rm -f "$status_file"
    echo "--- session $sessions" >>"$out/program.log"
    "$program" >>"$out/program.log" 2>&1 &
    app_pid=$!
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Velkara-Asteroid$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && [ -s "$status_file" ] && break
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y, WIDTH, HEIGHT
    last_status=$(cat "$status_file")
    last_change=$SECONDS
}

# Waits for the program to end after its window has been closed (by "Ende", a key, or the close
# request just sent) and expects exit status 0, and the end within a second of the window's close
# event, which the program notes with its time. With "request" the second counts from the call
# instead, for a close request sent when the program has nothing else to do. A close request can
# wait behind slow work that came before it (a paste of 32767 characters takes the sanitizer build
# more than a second): that wait is the toolkit's, not the program's, and is allowed for up to 15 s.
# exit_ms is how long the end took from the call.
exit_ms=0
expect_exit() { # [request]
    local start
    now_ms && start=$now
    while kill -0 "$app_pid" 2>/dev/null; do
        now_ms && exit_ms=$((now - start))
        ((exit_ms > 15000)) && not_ending
        sleep 0.01
    done
    now_ms && exit_ms=$((now - start))
    local ended=$now status=0 line= closed_at
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
    read -r line <"$status_file" || true
    closed_at=${line##*closed_at=}
    closed_at=${closed_at%% *}
    ((closed_at > 0)) || fail "the program ended without its window's close event"
    (((ended - closed_at) <= 1000)) ||
        fail "the program ended $((ended - closed_at)) ms after its window was closed"
    [ "${1:-}" != request ] || ((exit_ms <= 1000)) ||
        fail "the program ended $exit_ms ms after the close request"
    # The watch's checks in this session, from the status line the program wrote last.
    line=${line#checks=}
    total_checks=$((total_checks + ${line%% *}))
}

# Fails on a program that still runs 15 s after its window's close: shows what it is doing.
not_ending() {
    grep -E '^(State|Threads)' "/proc/$app_pid/status" >&2 || true
    echo "main thread waits in: $(cat "/proc/$app_pid/wchan" 2>/dev/null)" >&2
    fail "the program still runs 15 s after its window was closed"
}

status_field() { # name: a number from the program's status line
    local line=
    read -r line <"$status_file" 2>/dev/null || true
    line=${line##*"$1="}
    echo "${line%% *}"
}

# After every event: the program still runs (or has ended properly after its window was closed),
# and its watch keeps reporting.
check_alive() {
    local status=
    read -r status <"$status_file" 2>/dev/null || true
    if ! kill -0 "$app_pid" 2>/dev/null || [[ $status == *closed=1* ]]; then
        read -r status <"$status_file" 2>/dev/null || true
        if [[ $status != *closed=1* ]]; then
            wait "$app_pid" || fail "the program died, exit status $?"
            fail "the program ended without closing its window"
        fi
        expect_exit
        log "program ended by its window's close; started again"
        launch
        return
    fi
    if [ -n "$status" ] && [ "$status" != "$last_status" ]; then
        last_status=$status
        last_change=$SECONDS
    elif ((SECONDS - last_change > 20)); then
        fail "the program has not answered for 20 s (status: $status)"
    fi
}

# --- random choices, all from bash's generator in this shell ---

r=0
rand() { r=$(((RANDOM << 15 | RANDOM) % $1)); } # 0 .. $1-1

# Client rectangles (x y width height) of the controls, from the window's layout.
names=(start pause-weiter ende reset info ja nein nicht-gekippt gekippt vor-dem nach-dem
    day month year hour speed simulation view labels side-panel)
rects=("702 40 75 25" "798 40 75 25" "798 72 75 25" "702 72 75 25" "704 104 169 25"
    "736 192 41 17" "792 192 57 17" "736 264 113 17" "736 288 113 17" "720 360 137 17"
    "720 384 144 17" "696 472 57 22" "768 472 57 22" "840 472 57 22" "696 496 73 19"
    "692 568 205 12" "440 600 113 33" "16 16 640 640" "696 450 200 18" "664 16 257 641")
px=0 py=0
point_in() { # name: a random point inside the control, client coordinates in px, py
    local i
    for i in "${!names[@]}"; do
        if [ "${names[$i]}" = "$1" ]; then
            read -r rx ry rw rh <<<"${rects[$i]}"
            rand "$rw" && px=$((rx + r))
            rand "$rh" && py=$((ry + r))
            return
        fi
    done
    fail "no control $1"
}
any_control() { # a random control other than "Ende"
    local n=${#names[@]}
    while :; do
        rand "$n"
        [ "${names[$r]}" != ende ] && break
    done
    control=${names[$r]}
}

now_ms() { now=$((${EPOCHREALTIME//[.,]/} / 1000)); } # wall clock [ms], into now
now_ms && t_start=$now
log() { # an entry of the event log: event number, milliseconds since the start, what
    now_ms
    echo "#$events $((now - t_start)) $*" >>"$out/events.log"
}

# An event's input is gathered in xd and sent by one xdotool: starting a client costs far more than
# the input itself. XTEST input is handled by the server in the order sent, so a click after a move
# lands where the move went.
xd=()
send() {
    [ ${#xd[@]} -eq 0 ] || xdotool "${xd[@]}"
    xd=()
}
move() { xd+=(mousemove $((X + $1)) $((Y + $2))); }
press() { xd+=(mousedown "${1:-1}" mouseup "${1:-1}"); }
click_control() { # name [button]
    point_in "$1"
    move "$px" "$py"
    press "${2:-1}"
}
pause_a_little() { # 0 .. $1 ms
    rand "$1"
    xd+=(sleep "$(printf '0.%03d' "$r")")
}

# Texts: ASCII, German, other scripts, right-to-left, emoji, combining marks, control characters.
pieces=(a Z 7 " " . , - + / "\\" "'" '"' ä ö ü ß Ä Ö Ü é ñ ç Ω λ Ж я 日 本 語 한 ไ ש ع € ° ½ "🌑" "🚀"
    "e$(printf '\xcc\x81')" "$(printf '\t')" Stunden: 23 Velkara 0 99999999999 -1 NaN)
text=
make_text() { # $1 pieces at most
    local n i
    rand "$1" && n=$((r + 1))
    text=
    for ((i = 0; i < n; i++)); do
        rand ${#pieces[@]}
        text+=${pieces[$r]}
    done
}

keys=(Tab ISO_Left_Tab space Return KP_Enter Escape Left Right Up Down Home End Prior Next
    BackSpace Delete Insert ctrl+a ctrl+c ctrl+x ctrl+v ctrl+z ctrl+y ctrl+shift+z shift+Left
    shift+End shift+Home ctrl+Left ctrl+Right ctrl+BackSpace Menu F1 F10 alt+s alt+e a q x 1 5 0
    minus period plus shift+Tab ctrl+Tab alt+space)

# Copies text (or, now and then, bytes that are not UTF-8 at all) into the clipboard; xclip stays
# as the clipboard's owner in the background until another program takes it over.
fill_clipboard() {
    local lengths=(1 40 1000 33000 200000)
    rand ${#lengths[@]} && local length=${lengths[$r]}
    make_text 40
    rand 8
    # The producers end on a broken pipe once head has enough: their status does not count.
    if [ "$r" -eq 0 ]; then
        { printf '\xff\xfe\xc3'; yes -- "$text" | tr '\n' '\0'; } | head -c "$length" |
            xclip -selection clipboard -i >/dev/null 2>&1 || true
    else
        yes -- "$text" | tr -d '\n' | head -c "$length" |
            xclip -selection clipboard -i >/dev/null 2>&1 || true
    fi
    log "clipboard: $length bytes of '${text:0:40}'"
}

# The program must serve a copy of the year readout through the clipboard: a round trip through
# the X server that only a program handling its events can complete. Escape first closes a menu
# the events may have left open; "Simulation" uncovers the readouts (on the view, the click does
# nothing). The copy may come late when the program still works through what came before (a paste
# of 32767 characters takes the sanitizer build more than a second), so it is tried for up to 10 s.
probe() {
    probes=$((probes + 1))
    local attempt copied
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        # At fixed points: the probe takes nothing from the generator, so that however many tries
        # it needs, the events after it stay those of the seed.
        xd+=(key Escape)
        move 496 616 && press # "Simulation"
        move 868 483 && press # the year readout
        xd+=(key ctrl+a ctrl+c sleep 0.5)
        send
        copied=$(timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\0' | head -c 200 || true)
        if [[ $copied =~ ^20[2-9][0-9]$ ]]; then
            log "probe: year readout $copied (attempt $attempt)"
            return
        fi
        check_alive
    done
    fail "the window did not answer a copy of the year readout (got '${copied:0:60}')"
}

# --- one random event ---

event() {
    events=$((events + 1))
    local kind count i
    rand 100 && kind=$r
    if ((kind < 22)); then
        any_control
        log "click $control"
        click_control "$control"
    elif ((kind < 28)); then
        any_control
        log "double click $control"
        click_control "$control"
        xd+=(sleep 0.04)
        press
    elif ((kind < 31)); then
        any_control
        log "right click $control"
        click_control "$control" 3
    elif ((kind < 37)); then
        rand "$WIDTH" && px=$r
        rand "$HEIGHT" && py=$r
        log "click at $px $py"
        move "$px" "$py"
        press
    elif ((kind < 43)); then
        # A drag that starts on the speed bar and ends anywhere along it or beyond its ends. Every
        # other one starts on the thumb, where the speed the program last reported puts it (the
        # thumb's centre runs from x = 719 at speed 1 to 870 at 100); the others anywhere on the bar
        # (thumb, track or an arrow).
        point_in speed
        local from=$px to steps speed
        rand 2
        if ((r == 0)); then
            speed=$(status_field speed)
            rand 9 && from=$((719 + (${speed:-25} - 1) * 151 / 99 + r - 4))
        fi
        rand 320 && to=$((650 + r))
        rand 6 && steps=$((r + 1))
        log "drag speed bar from $from to $to in $steps moves"
        move "$from" 574
        xd+=(mousedown 1)
        for ((i = 1; i <= steps; i++)); do
            pause_a_little 50
            move $((from + (to - from) * i / steps)) $((570 + i % 3 * 4))
        done
        xd+=(mouseup 1)
    elif ((kind < 47)); then
        any_control
        local button=4
        rand 2 && ((r == 1)) && button=5
        rand 12 && count=$((r + 1))
        log "wheel $button x$count over $control"
        point_in "$control"
        move "$px" "$py"
        for ((i = 0; i < count; i++)); do press "$button"; done
    elif ((kind < 65)); then
        local key
        rand ${#keys[@]} && key=${keys[$r]}
        rand 4 && count=$((r + 1))
        log "key $key x$count"
        xd+=(key --repeat "$count" --delay 15 "$key")
    elif ((kind < 70)); then
        make_text 30
        local select_all
        rand 2 && select_all=$r
        log "type into the hour field (select all first: $select_all): '$text'"
        click_control hour
        ((select_all == 1)) && xd+=(key ctrl+a)
        send
        xdotool type --delay 3 -- "$text" # takes all arguments after it: sent alone
    elif ((kind < 75)); then
        fill_clipboard
        local field=hour fields=(day month year start speed)
        rand 10 && ((r >= 7)) && { rand 5 && field=${fields[$r]}; }
        log "paste into $field"
        click_control "$field"
        rand 2 && ((r == 1)) && xd+=(key ctrl+a)
        xd+=(key ctrl+v)
    elif ((kind < 80)); then
        log "Info, then Simulation"
        click_control info
        pause_a_little 400
        click_control simulation
    elif ((kind < 85)); then
        # Bursts of clicks on "Start", some as fast as the server takes them.
        local bursts
        rand 6 && bursts=$((r + 1))
        log "Start in $bursts bursts"
        for ((i = 0; i < bursts; i++)); do
            point_in start
            move "$px" "$py"
            rand 12 && count=$((r + 1))
            while ((count-- > 0)); do
                press
                pause_a_little 40
            done
        done
    elif ((kind < 93)); then
        local commands=(pause-weiter pause-weiter reset start)
        rand 4 && control=${commands[$r]}
        log "command $control"
        click_control "$control"
    elif ((kind < 94)); then
        log "click Ende"
        click_control ende
    elif ((kind < 97)); then
        # A drag from one control to another: selects text in a field, or leaves a pressed button.
        any_control
        local from=$control
        any_control
        log "drag from $from to $control"
        point_in "$from" && move "$px" "$py"
        xd+=(mousedown 1)
        pause_a_little 100
        point_in "$control" && move "$px" "$py"
        xd+=(mouseup 1)
    elif ((kind < 98)); then
        # The window system's close request in whatever state the events have left: the program
        # must end within a second of getting to it, and is started again.
        send
        log "close request"
        "$tool" close-request "$window"
        expect_exit
        log "program ended ${exit_ms} ms after the close request; started again"
        launch
    else
        log "wait"
        pause_a_little 900
    fi
    pause_a_little 120
    send
}

# --- the run ---

launch
deadline=$((SECONDS + seconds))
while ((SECONDS < deadline)); do
    event
    check_alive
    ((events % 30 == 0)) && probe
done
probe
# Leaves whatever state the events have left (a run, a pause, an open menu, a pressed key field)
# to the close request.
log "close request"
"$tool" close-request "$window"
expect_exit request
echo "the program ended $exit_ms ms after the close request"
echo "fuzz: $events events in $seconds s, $sessions program start(s), $probes clipboard probes," \
    "$total_checks state checks"
((total_checks > 0)) || fail "the state watch never ran"
if grep -qv '^--- session' "$out/program.log"; then
    echo "program output:"
    grep -v '^--- session' "$out/program.log" | sort | uniq -c | sort -rn | head -20
fi
echo "events by kind:"
awk '{ print $3 }' "$out/events.log" | sort | uniq -c | sort -rn
echo "ok (fuzz-gui)"
