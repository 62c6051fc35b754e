#!/usr/bin/env bash
# Sets up, builds and runs every test. Widgets render offscreen; nothing touches the user's folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLUNE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
