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

program=$1
seconds=${4:-${VELKARA_FUZZ_SECONDS:-120}}
seed=${VELKARA_FUZZ_SEED:-$(($(date +%s%N) % 2147483647))}
# shellcheck source=../harness/xsession.sh
source "$(dirname "$0")/../harness/xsession.sh"
beginSession fuzz-gui "$3" "$2"
echo "fuzz seed: $seed (repeat with VELKARA_FUZZ_SEED=$seed), $seconds s"
RANDOM=$seed # bash's generator: the same seed, the same sequence

events=0 sessions=0 probes=0 total_checks=0
useStatusFile
LogTail=60
describeFailure() {
    echo "seed $seed, after event $events"
    if [ -s "$Out/events.log" ]; then
        echo "last events:"
        tail -15 "$Out/events.log"
    fi
}
startDisplay
trap 'fail "a command of the driver failed: $BASH_COMMAND"' ERR

# --- the program ---

launch() {
    sessions=$((sessions + 1))
    rm -f "$StatusFile"
    echo "--- session $sessions" >>"$ProgramLog"
    launchProgram "$program"
    waitForWindow 30
    last_status=$(statusLine)
    last_change=$SECONDS
}

# Waits for the program to end after its window has been closed (by "Ende", a key, or the close
# request just sent) and expects exit status 0, and the end within a second of the window's close
# event, which the program notes with its time. With "request" the second counts from the call
# instead, for a close request sent when the program has nothing else to do. A close request can
# wait behind slow work that came before it (a paste of 32767 characters takes the sanitizer build
# more than a second): that wait is the toolkit's, not the program's, and is allowed for up to 15 s.
# exit_ms is how long the end took from the call.
# ExitMs is how long the end took from the call.
expect_exit() { # [request]
    expectExit 15 0 "its window was closed"
    local ended=$Now closed_at
    closed_at=$(statusField closed_at)
    ((closed_at > 0)) || fail "the program ended without its window's close event"
    (((ended - closed_at) <= 1000)) ||
        fail "the program ended $((ended - closed_at)) ms after its window was closed"
    [ "${1:-}" != request ] || ((ExitMs <= 1000)) ||
        fail "the program ended $ExitMs ms after the close request"
    # The watch's checks in this session, from the status line the program wrote last.
    total_checks=$((total_checks + $(statusField checks)))
}

# After every event: the program still runs (or has ended properly after its window was closed),
# and its watch keeps reporting.
check_alive() {
    local status
    status=$(statusLine)
    if ! programRuns || [[ $status == *closed=1* ]]; then
        status=$(statusLine)
        if [[ $status != *closed=1* ]]; then
            wait "$AppPid" || fail "the program died, exit status $?"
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

# The controls and places the events aim at, by their names in the window's layout: the buttons
# (Button1 "Start", Button3 "Pause"/"Weiter", Button2 "Ende", Button5 "Reset", Button7 "Info",
# Button6 "Simulation"), the option buttons and check boxes, the date and hour fields (Edit2, Edit3,
# Edit4, Edit1), the speed bar, the view, the labels and the side panel's empty space.
names=(Button1 Button3 Button2 Button5 Button7 RadioButton1 RadioButton2 RadioButton3 RadioButton4
    CheckBox1 CheckBox2 Edit2 Edit3 Edit4 Edit1 ScrollBar1 Button6 Panel1 Label1 Label2 Label3
    Label4 Panel2)
px=0 py=0
point_in() { # name: a random point inside the control, client coordinates in px, py
    placeOf "$1"
    rand "$PlaceW" && px=$((PlaceX + r))
    rand "$PlaceH" && py=$((PlaceY + r))
}
any_control() { # a random control other than "Ende"
    local n=${#names[@]}
    while :; do
        rand "$n"
        [ "${names[$r]}" != Button2 ] && break
    done
    control=${names[$r]}
}

nowMs && t_start=$Now
log() { # an entry of the event log: event number, milliseconds since the start, what
    nowMs
    echo "#$events $((Now - t_start)) $*" >>"$Out/events.log"
}

# An event's input is queued and sent at once (sendQueued).
click_control() { # name [button]
    point_in "$1"
    queueMove "$px" "$py"
    queuePress "${2:-1}"
}
pause_a_little() { # 0 .. $1 ms
    rand "$1"
    queueSleep "$(printf '0.%03d' "$r")"
}

# Texts: ASCII, German, other scripts, right-to-left, emoji, combining marks, control characters.
pieces=(a Z 7 " " . "," - + / "\\" "'" '"' ä ö ü ß Ä Ö Ü é ñ ç Ω λ Ж я 日 本 語 한 ไ ש ع € ° ½ "🌑" "🚀"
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

# Copies text (or, now and then, bytes that are not UTF-8 at all) into the clipboard.
fill_clipboard() {
    local lengths=(1 40 1000 33000 200000)
    rand ${#lengths[@]} && local length=${lengths[$r]}
    make_text 40
    rand 8
    # The producers end on a broken pipe once head has enough: their status does not count.
    if [ "$r" -eq 0 ]; then
        { printf '\xff\xfe\xc3'; yes -- "$text" | tr '\n' '\0'; } | head -c "$length" | fillClipboard || true
    else
        yes -- "$text" | tr -d '\n' | head -c "$length" | fillClipboard || true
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
        # At the controls' centres: the probe takes nothing from the generator, so that however
        # many tries it needs, the events after it stay those of the seed.
        queueKeys Escape
        pointIn Button6 && queueMove "$PointX" "$PointY" && queuePress # "Simulation"
        pointIn Edit4 && queueMove "$PointX" "$PointY" && queuePress   # the year readout
        queueKeys ctrl+a ctrl+c
        queueSleep 0.5
        sendQueued
        copied=$(readClipboard | tr -d '\0' | head -c 200 || true)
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
        queueSleep 0.04
        queuePress
    elif ((kind < 31)); then
        any_control
        log "right click $control"
        click_control "$control" 3
    elif ((kind < 37)); then
        rand "$WinWidth" && px=$r
        rand "$WinHeight" && py=$r
        log "click at $px $py"
        queueMove "$px" "$py"
        queuePress
    elif ((kind < 43)); then
        # A drag that starts on the speed bar and ends anywhere along it or beyond its ends (up to
        # 42 px left of it, 72 px right of it). Every other one starts on the thumb, where the speed
        # the program last reported puts it (the thumb's centre runs from an arrow and half a thumb,
        # 27 px, right of the bar's left end at speed 1 to as far left of its right end at 100);
        # the others anywhere on the bar (thumb, track or an arrow).
        point_in ScrollBar1
        local from=$px to steps speed bar_y=$((PlaceY + PlaceH / 2)) low=$((PlaceX + 27))
        local high=$((PlaceX + PlaceW - 27))
        rand 2
        if ((r == 0)); then
            speed=$(statusField speed)
            rand 9 && from=$((low + (${speed:-25} - 1) * (high - low) / 99 + r - 4))
        fi
        rand $((PlaceW + 114)) && to=$((PlaceX - 42 + r))
        rand 6 && steps=$((r + 1))
        log "drag speed bar from $from to $to in $steps moves"
        queueMove "$from" "$bar_y"
        queueDown 1
        for ((i = 1; i <= steps; i++)); do
            pause_a_little 50
            queueMove $((from + (to - from) * i / steps)) $((bar_y - 4 + i % 3 * 4))
        done
        queueUp 1
    elif ((kind < 47)); then
        any_control
        local button=4
        rand 2 && ((r == 1)) && button=5
        rand 12 && count=$((r + 1))
        log "wheel $button x$count over $control"
        point_in "$control"
        queueMove "$px" "$py"
        for ((i = 0; i < count; i++)); do queuePress "$button"; done
    elif ((kind < 65)); then
        local key
        rand ${#keys[@]} && key=${keys[$r]}
        rand 4 && count=$((r + 1))
        log "key $key x$count"
        queueKeyRepeat "$key" "$count" 15
    elif ((kind < 70)); then
        make_text 30
        local select_all
        rand 2 && select_all=$r
        log "type into the hour field (select all first: $select_all): '$text'"
        click_control Edit1
        ((select_all == 1)) && queueKeys ctrl+a
        sendQueued
        typeText "$text" # takes all arguments after it: sent alone
    elif ((kind < 75)); then
        fill_clipboard
        local field=Edit1 fields=(Edit2 Edit3 Edit4 Button1 ScrollBar1)
        rand 10 && ((r >= 7)) && { rand 5 && field=${fields[$r]}; }
        log "paste into $field"
        click_control "$field"
        rand 2 && ((r == 1)) && queueKeys ctrl+a
        queueKeys ctrl+v
    elif ((kind < 80)); then
        log "Info, then Simulation"
        click_control Button7
        pause_a_little 400
        click_control Button6
    elif ((kind < 85)); then
        # Bursts of clicks on "Start", some as fast as the server takes them.
        local bursts
        rand 6 && bursts=$((r + 1))
        log "Start in $bursts bursts"
        for ((i = 0; i < bursts; i++)); do
            point_in Button1
            queueMove "$px" "$py"
            rand 12 && count=$((r + 1))
            while ((count-- > 0)); do
                queuePress
                pause_a_little 40
            done
        done
    elif ((kind < 93)); then
        local commands=(Button3 Button3 Button5 Button1) # Pause/Weiter twice, Reset, Start
        rand 4 && control=${commands[$r]}
        log "command $control"
        click_control "$control"
    elif ((kind < 94)); then
        log "click Ende"
        click_control Button2
    elif ((kind < 97)); then
        # A drag from one control to another: selects text in a field, or leaves a pressed button.
        any_control
        local from=$control
        any_control
        log "drag from $from to $control"
        point_in "$from" && queueMove "$px" "$py"
        queueDown 1
        pause_a_little 100
        point_in "$control" && queueMove "$px" "$py"
        queueUp 1
    elif ((kind < 98)); then
        # The window system's close request in whatever state the events have left: the program
        # must end within a second of getting to it, and is started again.
        sendQueued
        log "close request"
        requestClose
        expect_exit
        log "program ended ${ExitMs} ms after the close request; started again"
        launch
    else
        log "wait"
        pause_a_little 900
    fi
    pause_a_little 120
    sendQueued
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
requestClose
expect_exit request
echo "the program ended $ExitMs ms after the close request"
echo "fuzz: $events events in $seconds s, $sessions program start(s), $probes clipboard probes," \
    "$total_checks state checks"
((total_checks > 0)) || fail "the state watch never ran"
if grep -qv '^--- session' "$ProgramLog"; then
    echo "program output:"
    grep -v '^--- session' "$ProgramLog" | sort | uniq -c | sort -rn | head -20
fi
echo "events by kind:"
awk '{ print $3 }' "$Out/events.log" | sort | uniq -c | sort -rn
echo "ok (fuzz-gui)"
