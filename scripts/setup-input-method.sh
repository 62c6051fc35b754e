#!/usr/bin/env bash
# Installs what scripts/check-input-method.sh needs: IBus with Mozc (Qt 6 talks to IBus through the
# input-context plug-in of libqt6gui6), a session bus, Xvfb and xdotool. Not part of the build or the
# tests; a desktop user installs fcitx5-mozc or ibus-mozc instead (see README).
set -euo pipefail
packages=(ibus ibus-mozc dbus-x11 xvfb xauth xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
