#!/usr/bin/env bash
# Installs the Debian package that check-package.sh left in the build folder, as a user would
# (apt-get install ./velkara_<version>_<arch>.deb), checks that the installed program starts on a
# virtual X server (the real-window tests', tests/driver/desktop.py) and shows its window, both as
# /usr/bin/velkara and the way a menu launches the command of its entry, and removes the package
# again.
#
#   packaging/check-install.sh build/release
#
# It installs system-wide, so it does so only where CI=true, on CI's throwaway machines; anywhere
# else it says so and exits with 77, which CTest reports as skipped. A velkara package installed
# before is left alone (skipped too). Needs root or sudo without a password, apt-get, Xvfb,
# python-xlib and desktop-file-validate.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 <build folder holding velkara_*.deb>" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
skip=77

if [ "${CI:-}" != true ]; then
    echo "skipped: the install test installs velkara system-wide and runs only on CI (CI=true);"
    echo "         this machine is left as it is"
    exit $skip
fi
if dpkg-query -W -f='${Status}' velkara 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped: velkara is installed already; the install test leaves that copy alone"
    exit $skip
fi
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
else
    echo "the install test needs root or sudo without a password" >&2
    exit 1
fi

debs=("$build"/velkara_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "expected exactly one velkara_*.deb in $build (check-package.sh makes it)" >&2
    exit 1
fi
deb=${debs[0]}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../tests/harness/checklist.sh
source "$here/../tests/harness/checklist.sh"
# The logs, and the home folder of the program started, in <build>/package-install.
work=$build/package-install
rm -rf "$work" && mkdir -p "$work"
installed=0
removeOnExit() {
    if [ "$installed" -eq 1 ]; then
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq velkara >/dev/null 2>&1 || true
    fi
}
trap removeOnExit EXIT
is_installed() { dpkg-query -W -f='${Status}' velkara 2>/dev/null | grep -q "install ok installed"; }
not_installed() { ! is_installed; }

# --- install ----------------------------------------------------------------------------------
echo "== apt-get install -y ./$(basename "$deb")"
# apt-get takes a package file only by a path with a slash in it.
if (cd "$build" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "./$(basename "$deb")") >"$work/install.log" 2>&1; then
    installed=1
    tail -n 3 "$work/install.log" | sed 's/^/   /'
else
    sed 's/^/   /' "$work/install.log"
fi
check "apt-get installed velkara" is_installed
if ! is_installed; then
    checkSummary
    exit 1
fi
version=$(dpkg-query -W -f='${Version}' velkara)
check "the installed version is the package's ($version)" \
    test "$version" = "$(dpkg-deb --field "$deb" Version)"
check "/usr/bin/velkara is executable" test -x /usr/bin/velkara
# Looked up as a menu looks it up: a clean environment with the usual PATH.
# shellcheck disable=SC2016 # $1 is the inner shell's
on_path() { env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v "$1"' _ "$1"; }
check "velkara on the PATH is /usr/bin/velkara" test "$(on_path velkara)" = /usr/bin/velkara

# --- menu entry -------------------------------------------------------------------------------
desktop=/usr/share/applications/velkara.desktop
echo "== $desktop"
check "desktop-file-validate passes" desktop-file-validate "$desktop"
grep -E '^(Exec|Icon|StartupWMClass)=' "$desktop" | sed 's/^/   /'
# The command line of the entry, without field codes (%f, %U, ...), which a launcher replaces.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1 | sed 's/ *%[fFuUick]//g')
read -r exec_program _ <<<"$exec_line"
check "Exec resolves to /usr/bin/velkara ('$exec_line')" \
    test "$(on_path "$exec_program")" = /usr/bin/velkara
icon=$(sed -n 's/^Icon=//p' "$desktop")
check "Icon $icon is installed in the hicolor theme" \
    test -f "/usr/share/icons/hicolor/32x32/apps/$icon.png" -a \
    -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")

# --- starting it --------------------------------------------------------------------------------
# Starts a command line on a virtual display of its own in the clean environment a menu gives it
# (the display's DISPLAY alone kept), and passes when the program's window shows, with the window
# class the menu entry names.
starts=0
starts_and_shows_window() { # <description> <command line>
    local what=$1 command=$2 class
    starts=$((starts + 1))
    # shellcheck disable=SC2016 # $DISPLAY, $1 and $2 are the inner shell's
    if class=$("$here/../tests/driver/desktop.py" window --timeout 10 "$work/start-$starts" -- \
        sh -c 'exec env -i -C / DISPLAY="$DISPLAY" HOME="$1" PATH=/usr/local/bin:/usr/bin:/bin \
            sh -c "exec $2"' _ "$work" "$command" 2>"$work/start-$starts.log"); then
        checkPass "$what shows its window"
        check "its window class is the menu entry's StartupWMClass ($wm_class)" \
            test "$class" = "$wm_class"
    else
        checkFail "$what shows its window"
        sed 's/^/   program: /' "$work/start-$starts.log"
    fi
}
echo "== starting the installed program"
starts_and_shows_window "/usr/bin/velkara" /usr/bin/velkara
starts_and_shows_window "the menu entry's command ($exec_line)" "$exec_line"

# --- removal ----------------------------------------------------------------------------------
echo "== apt-get remove -y velkara"
if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y velkara >"$work/remove.log" 2>&1; then
    tail -n 2 "$work/remove.log" | sed 's/^/   /'
else
    sed 's/^/   /' "$work/remove.log"
fi
check "apt-get removed velkara" not_installed
is_installed || installed=0
check "/usr/bin/velkara is gone" test ! -e /usr/bin/velkara
check "the menu entry is gone" test ! -e "$desktop"

checkSummary
