#!/bin/sh
# Installs what Morvik needs to build, run, test and package on Debian 12, if it is missing.
# Every name below is a real package (not a name another package only provides), so that a
# second run finds everything installed and does nothing: no apt-get update, no sudo prompt.
# Runs apt-get as root, or through sudo.
# Besides compilers and libraries, the tools that scripts call and a minimal Debian lacks: file
# and dpkg-shlibdeps (dpkg-dev) for CPack's Debian package, desktop-file-validate for the package
# test, xvfb-run (xvfb, xauth) for a window without a display, fc-list (fontconfig) for the
# screenshots, free (procps) for the benchmarks, chromium for the status page's browser test,
# prometheus (promtool too) for the lab's metrics, rules and scrape tests, prometheus-alertmanager for
# the lab's end-to-end alert test, openssl for the HTTPS test and the lab's certificates.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config ccache git ca-certificates file
 qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libqt6svg6 qt6-charts-dev libqt6opengl6-dev
 qt6-translations-l10n libgl-dev fonts-nanum fonts-noto-cjk fontconfig poppler-utils xvfb xauth libbenchmark-dev clang libclang-rt-dev dpkg-dev
 desktop-file-utils procps g++-mingw-w64-x86-64-posix wine64 chromium prometheus prometheus-alertmanager openssl"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
