#!/usr/bin/env bash
# The installation and the Debian package of a build tree:
#   install_test.sh BUILD_DIR VERSION SCREENSHOT_PNG hardened|unhardened
# cmake --install into a temporary root; every file present; the desktop
# entry and the metainfo validated; every man page rendered; the bash
# completion completing a command; the package built with cpack, its contents
# matching the installation, its font giving the family the window asks for,
# lintian finding no error, no warning and no hardening gap; and from the
# unpacked package, marvane-cli --version and the window (under Xvfb) started
# in a folder without UsrFiles/, the window creating the per-user settings
# folder, its window class the desktop entry's.
set -euo pipefail
build=$(cd "$1" && pwd) version=$2 shot=$3 hardening=$4
here=$(cd "$(dirname "$0")" && pwd)

for tool in desktop-file-validate appstreamcli man cpack dpkg-deb lintian fc-scan Xvfb xwininfo xprop import; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid= app_pid=
source "$here/../support/xvfb.sh"
cleanup() {
    end_process "$app_pid"
    end_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "== cmake --install"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
root=$work/root/usr
expected=(
    bin/marvane bin/marvane-cli bin/marvane-sim
    share/marvane/init.text share/marvane/PTERinit.text
    share/applications/org.marvane.Marvane.desktop
    share/metainfo/org.marvane.Marvane.metainfo.xml
    share/icons/hicolor/scalable/apps/marvane.svg
    share/man/man1/marvane.1.gz share/man/man1/marvane-cli.1.gz share/man/man1/marvane-sim.1.gz
    share/bash-completion/completions/marvane-cli
    share/doc/marvane/copyright share/doc/marvane/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/marvane.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
for program in marvane marvane-cli marvane-sim; do
    [ -x "$root/bin/$program" ] || fail "not executable: bin/$program"
done
for size in 16 22 24 32 48 64 128 256; do
    [ "$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x${size}/apps/marvane.png")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon has another size"
done

echo "== validators"
desktop-file-validate "$root/share/applications/org.marvane.Marvane.desktop" || fail "desktop entry"
grep -q '^Comment\[zh_CN\]=' "$root/share/applications/org.marvane.Marvane.desktop" || fail "no Chinese comment"
appstreamcli validate --no-net "$root/share/metainfo/org.marvane.Marvane.metainfo.xml" || fail "metainfo"

echo "== man pages"
for page in "$root"/share/man/man1/*.1.gz; do
    rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err") || fail "man -l $page"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "warnings rendering $page"; }
    name=$(basename "$page" .1.gz)
    grep -q "^NAME" <<<"$rendered" && grep -q "$name" <<<"$rendered" || fail "$page renders no NAME for $name"
    grep -q "@" <<<"$rendered" && fail "$page keeps an unreplaced @VARIABLE@"
done

echo "== bash completion"
completed=$(bash --norc --noprofile -c '
    source "$1"
    complete -p marvane-cli >/dev/null || exit 1
    COMP_WORDS=(marvane-cli fl); COMP_CWORD=1; _marvane_cli
    echo "${COMPREPLY[*]}"
    COMP_WORDS=(marvane-cli params set --over-s); COMP_CWORD=3; _marvane_cli
    echo "${COMPREPLY[*]}"' _ "$root/share/bash-completion/completions/marvane-cli")
[ "$completed" = $'flash\n--over-speed --over-speed-time' ] || fail "completion gave: $completed"

echo "== cpack"
(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/marvane_"$version"_*.deb) || fail "no marvane_${version}_<arch>.deb"
[ "$(basename "$deb")" = "marvane_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$deb")"
for field in Package Version Architecture Maintainer Depends Section Priority Description; do
    # Read whole before testing: grep -q stops early, and under pipefail the
    # writer's broken pipe would count as an empty field.
    value=$(dpkg-deb -f "$deb" "$field")
    [ -n "$value" ] || fail "package field $field is empty"
done
grep -q libqt6widgets6 <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends lacks the Qt libraries"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no long description"

# Names only: the package's files against the installation's files.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); print $6 }' | sort >"$work/package.list"
(cd "$work/root" && find . ! -type d | sed 's|^\.||' | sort) >"$work/install.list"
diff -u "$work/install.list" "$work/package.list" || fail "package contents differ from the installation"

echo "== the font"
# The font package the window depends on holds the family it asks for first.
font_package=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -o 'fonts-[a-z0-9-]*' | head -n 1)
[ -n "$font_package" ] || fail "Depends names no font"
font_families=$(dpkg -L "$font_package" | grep -E '\.(ttf|ttc|otf)$' | xargs -r fc-scan --format '%{family}\n')
grep -q "WenQuanYi Micro Hei" <<<"$font_families" || fail "$font_package has no WenQuanYi Micro Hei"

echo "== lintian"
# Errors and warnings fail, and so do the hardening notes (informational tags)
# in a build with the hardening flags (not the sanitizer build's).
lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || true
cat "$work/lintian.log"
grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
[ "$hardening" = unhardened ] || ! grep -q 'hardening-' "$work/lintian.log" || fail "lintian reports missing hardening"
grep -v 'running with root privileges' "$work/lintian.err" | grep . && fail "lintian did not run through"

echo "== the packaged programs"
dpkg-deb -x "$deb" "$work/unpacked"
bin=$work/unpacked/usr/bin
mkdir "$work/elsewhere" "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
shown=$(cd "$work/elsewhere" && "$bin/marvane-cli" --version) || fail "marvane-cli --version"
grep -q "$version" <<<"$shown" || fail "marvane-cli --version printed: $shown"
shown=$(cd "$work/elsewhere" && "$bin/marvane-sim" --version) || fail "marvane-sim --version"
grep -q "marvane-sim $version" <<<"$shown" || fail "marvane-sim --version printed: $shown"

start_xvfb || exit 1
(cd "$work/elsewhere" && exec env QT_QPA_PLATFORM=xcb "$bin/marvane") >"$work/app.log" 2>&1 &
app_pid=$!
wait_for 20 window_shown || { cat "$work/app.log"; fail "the packaged window did not appear"; }
settings=$XDG_CONFIG_HOME/marvane
for name in init.text PTERinit.text; do
    cmp "$settings/$name" "$work/unpacked/usr/share/marvane/$name" || fail "$settings/$name is no copy of the default"
done
kill -0 "$app_pid" || fail "the window ended"
# A start-up that stopped at a file error shows a box titled "Marvane" (the
# 1x1 window of that name without a class is Qt's own client leader).
! grep -q '"Marvane": ("marvane"' <<<"$(xwininfo -root -tree)" || { cat "$work/app.log"; fail "the window shows a message box"; }
[ ! -e "$work/elsewhere/UsrFiles" ] || fail "a UsrFiles folder appeared in the working directory"
# Docks find the menu entry (and its icon) for the window by its class.
wm_class=$(xprop -id "$(window_line | awk '{print $1}')" WM_CLASS | sed 's/.*, "\(.*\)"$/\1/')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$work/unpacked/usr/share/applications/org.marvane.Marvane.desktop")
[ -n "$startup_class" ] && [ "$wm_class" = "$startup_class" ] ||
    fail "window class \"$wm_class\", desktop entry's StartupWMClass \"$startup_class\""
import -window root "$shot"
echo "screenshot: $shot"
echo "install test: all checks passed"
