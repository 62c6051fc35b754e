#!/usr/bin/env bash
# Sets up, builds and starts Marlune.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLUNE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/app/Marlune" "$@"
