#!/usr/bin/env bash
# Installs what Marvane needs on Debian 12: scripts/install-deps.sh [programs|all]
#   programs: what building, running and packaging the three programs needs
#             (scripts/demo.sh; dpkg-dev for the hardening flags and cpack)
#   all:      that, and what the tests, benchmarks, fuzzers and the package
#             checks need (scripts/test.sh; the default)
# Only packages that are missing are installed; runs as root or through sudo.
set -euo pipefail
set_name=${1:-all}

programs=(
    cmake ninja-build g++
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev libcli11-dev
    qt6-translations-l10n fonts-wqy-microhei
    dpkg-dev
)
tests=(
    pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth x11-utils imagemagick
    desktop-file-utils appstream man-db groff-base file lintian
    picocom
)

case $set_name in
    programs) packages=("${programs[@]}") ;;
    all) packages=("${programs[@]}" "${tests[@]}") ;;
    *) echo "usage: $0 [programs|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
