#!/usr/bin/env bash
# Builds the Debian package marlune_<version>_<arch>.deb from the build tree (CPack: stripped
# binaries, dependencies from dpkg-shlibdeps plus the fonts, translations and plug-ins the program
# needs) and checks it with lintian. The package lands in build/package/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLUNE_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
cd "$build"
cpack --config CPackConfig.cmake -G DEB >/dev/null
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' CPackConfig.cmake)"
deb="$build/package/marlune_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }
# Errors fail; the warning that the desktop entry names the data file's type but takes no file
# argument stays: the program opens the data folder of its settings, never a file it is handed.
lintian --fail-on error "$deb"
echo "$deb"
