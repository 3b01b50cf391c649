#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it as Debian would: the
# control fields and computed dependencies, the file list, lintian, and the validators of the menu
# entry and the AppStream description, run on the copies inside the package.
#
#   packaging/check-package.sh build/release
#
# The packaged program is checked for Debian's hardening features with hardening-check: it must be
# built as Debian builds its own (see cmake/DebianBuildFlags.cmake).
#
# Needs cpack (cmake), dpkg-deb and dpkg-shlibdeps (dpkg-dev), lintian, appstreamcli (appstream),
# desktop-file-validate (desktop-file-utils) and hardening-check (devscripts). Exits 0 only when
# every check passes; lintian warnings and validator hints are shown but do not fail it.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
    echo "usage: $0 <configured build folder (holding CPackConfig.cmake)>" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate \
    hardening-check; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: apt-get install cmake dpkg-dev lintian appstream" \
            "desktop-file-utils devscripts" >&2
        exit 2
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=../tests/harness/checklist.sh
source "$here/../tests/harness/checklist.sh"

# --- build the package ------------------------------------------------------------------------
echo "== cpack in $build"
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "cpack failed" >&2
    exit 1
fi
debs=("$work"/out/velkara_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    ls "$work/out" >&2
    echo "expected exactly one velkara_*.deb" >&2
    exit 1
fi
deb=${debs[0]}
# The one package of this build, for check-install.sh: none of an earlier version beside it.
rm -f "$build"/velkara_*.deb
cp "$deb" "$build/"
echo "   $(basename "$deb") (copied to $build)"

field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
arch=$(field Architecture)

# --- control fields ---------------------------------------------------------------------------
echo "== dpkg-deb --info"
dpkg-deb --info "$deb" | sed 's/^/   /'
check "file name is velkara_<version>_<arch>.deb" \
    test "$(basename "$deb")" = "velkara_${version}_${arch}.deb"
check "package name velkara" test "$(field Package)" = velkara
check "section science" test "$(field Section)" = science
check "maintainer set" test -n "$(field Maintainer)"
# The build's architecture: the one a cross build names (CPACK_DEBIAN_PACKAGE_ARCHITECTURE), else
# this machine's.
build_arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
build_arch=${build_arch:-$(dpkg --print-architecture)}
check "architecture $build_arch (found '$arch')" test "$arch" = "$build_arch"

# The version has to agree with the newest entries of the changelog and of the AppStream releases.
changelog_version=$(sed -n '1s/^velkara (\([^)]*\)).*/\1/p' "$here/changelog")
check "changelog's newest entry is $version (found '$changelog_version')" \
    test "$changelog_version" = "$version"
metainfo_version=$(grep -o '<release version="[^"]*"' "$here/io.github.velkara.Velkara.metainfo.xml" |
    head -n 1 | cut -d'"' -f2)
check "metainfo's newest release is $version (found '$metainfo_version')" \
    test "$metainfo_version" = "$version"

# Depends and Recommends as lists of package names, alternatives and versions stripped.
names() { tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort -u; }
depends=$(field Depends | names)
recommends=$(field Recommends | names)
for needed in libqt6widgets6 libjpeg62-turbo libstdc++6 qt6-qpa-plugins fonts-liberation2 \
    qt6-translations-l10n; do
    check "Depends names $needed" grep -qx "$needed" <<<"$depends"
done
check "Recommends names qt6-wayland" grep -qx qt6-wayland <<<"$recommends"

# --- contents ---------------------------------------------------------------------------------
echo "== dpkg-deb --contents"
dpkg-deb --contents "$deb" | awk '{print "   " $1, $2, $NF}'
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for path in \
    /usr/bin/velkara \
    /usr/share/applications/velkara.desktop \
    /usr/share/metainfo/io.github.velkara.Velkara.metainfo.xml \
    /usr/share/icons/hicolor/32x32/apps/velkara.png \
    /usr/share/icons/hicolor/scalable/apps/velkara.svg \
    /usr/share/man/man1/velkara.1.gz \
    /usr/share/doc/velkara/copyright \
    /usr/share/doc/velkara/changelog.gz; do
    check "contains $path" grep -qx "$path" <<<"$contents"
done
# The web edition's page goes with the program when it was built (scripts/web --build).
web_page=$(sed -n 's/^VELKARA_WEB_PAGE:FILEPATH=//p' "$build/CMakeCache.txt")
if [ -n "$web_page" ] && [ -f "$web_page" ]; then
    check "contains /usr/share/velkara/velkara.html" \
        grep -qx /usr/share/velkara/velkara.html <<<"$contents"
fi
check "nothing outside /usr" test -z "$(grep -v '^/usr/' <<<"$contents" | grep -vx '/')"

dpkg-deb -x "$deb" "$work/root"
png=$work/root/usr/share/icons/hicolor/32x32/apps/velkara.png
# PNG header: signature (8 bytes), IHDR length and type (8), then width and height (4 bytes each).
check "32x32 icon is 32x32" test "$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | tr -s ' ')" = \
    " 0 0 0 32 0 0 0 32"
check "program is executable" test -x "$work/root/usr/bin/velkara"
# The ELF header's machine (2 bytes at offset 18, little-endian): 62 x86-64, 183 64-bit Arm.
declare -A elf_machine=([amd64]=62 [arm64]=183)
check "program is built for $arch" test "$(od -An -tu2 -j18 -N2 "$work/root/usr/bin/velkara" |
    tr -d ' ')" = "${elf_machine[$arch]:-unknown}"

# --- hardening --------------------------------------------------------------------------------
# PIE, the stack protector, fortified libc functions, read-only relocations and immediate binding
# in the packaged (stripped) program; hardening-check fails on any it finds missing. Its check for
# control-flow protection (the CET marking) is left out: Debian 12's C start-up files carry no CET
# marking, so no program built on it has one (/usr/bin/ls neither). Stack clash protection shows as
# "unknown" when no function has a frame large enough to need its probes, which does not fail.
echo "== hardening-check /usr/bin/velkara"
hardening-check --nocfprotection "$work/root/usr/bin/velkara" >"$work/hardening.log" 2>&1 &&
    hardened=1 || hardened=0
sed 's/^/   /' "$work/hardening.log"
check "hardening-check passes" test "$hardened" -eq 1
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    check "$feature: yes" grep -q "^ $feature: yes" "$work/hardening.log"
done

# --- lintian ----------------------------------------------------------------------------------
echo "== lintian"
# Lintian warns when run as root; that line is not about the package.
lintian --fail-on error --info "$deb" >"$work/lintian.log" 2>&1 && lintian_ok=1 || lintian_ok=0
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/   /' || true
# For the record, beside the package: every tag, the informational ones included.
lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' >"$build/lintian.log" || true
check "lintian reports no errors" test "$lintian_ok" -eq 1 -a -z "$(grep '^E:' "$work/lintian.log")"

# --- menu entry and AppStream description -----------------------------------------------------
echo "== desktop-file-validate"
desktop=$work/root/usr/share/applications/velkara.desktop
check "desktop-file-validate passes" desktop-file-validate "$desktop"
echo "== appstreamcli validate"
metainfo=$work/root/usr/share/metainfo/io.github.velkara.Velkara.metainfo.xml
check "appstreamcli validate passes" appstreamcli validate --no-net "$metainfo"
# The installed tree as a whole: the launchable names an existing menu entry with the same
# metadata, and its icon is found.
check "appstreamcli validate-tree passes" appstreamcli validate-tree --no-net "$work/root"

checkSummary
