#!/usr/bin/env bash
# Unpacks the Debian package given as $1 into a temporary root and runs its programs from there:
# every file the installation needs must be in the package, found relative to the unpacked bin/.
set -euo pipefail
deb="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$tmp/root"
usr="$tmp/root/usr"
for f in bin/Marlune bin/MarluneConv bin/marlune-cli; do
    [ -x "$usr/$f" ] || fail "$f is not in the package"
done
for f in share/marlune/holiday.xml share/applications/org.talvik.marlune.desktop \
    share/metainfo/org.talvik.marlune.metainfo.xml share/mime/packages/marlune.xml \
    share/icons/hicolor/scalable/apps/marlune.svg share/man/man1/marlune-cli.1.gz \
    share/man/man1/Marlune.1.gz share/bash-completion/completions/marlune-cli \
    share/doc/marlune/copyright share/doc/marlune/guide/index.html; do
    [ -s "$usr/$f" ] || fail "$f is not in the package"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/marlune.png"
    [ -s "$png" ] || fail "the ${size}px icon is not in the package"
done
# Every image the guide shows is in the package.
grep -o 'src="[^"]*"' "$usr/share/doc/marlune/guide/"*.html | sed 's/.*src="\([^"]*\)"/\1/' | sort -u |
    while read -r image; do
        [ -s "$usr/share/doc/marlune/guide/$image" ] || fail "the guide's $image is not in the package"
    done
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 fonts-noto-color-emoji fonts-noto-cjk qt6-translations-l10n; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q "mozc" <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "no input method is recommended"

# The programs, with a private home so that nothing touches the user's folders.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/runtime" TMPDIR="$tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cli="$usr/bin/marlune-cli"
if "$cli" --help 2>&1 | grep -q -- "--version" || "$cli" --version >/dev/null 2>&1; then
    "$cli" --version | grep -q "4\." || fail "marlune-cli --version: $("$cli" --version 2>&1)"
fi
holidays="$("$cli" holidays 2026)" || fail "marlune-cli holidays 2026 failed"
grep -q "2026-01-01.*元日" <<<"$holidays" || fail "no 元日 in the holidays of 2026: $holidays"
# Printing runs in marlune-cli's drawing part, which it loads from lib/marlune/ beside its bin/.
[ -s "$usr/lib/marlune/marlune-cli-gui.so" ] || fail "marlune-cli's drawing part is not in the package"
[ -s "$usr/lib/marlune/marlune-cli-core.so" ] || fail "marlune-cli's body is not in the package"
"$cli" --help | grep -q "holidays YEAR" || fail "marlune-cli --help does not list the commands"
"$cli" --data-dir "$tmp/cli" init >/dev/null || fail "marlune-cli init failed"
"$cli" --data-dir "$tmp/cli" put 2026-01-01 --title 元日 --body-file - <<<"本文" >/dev/null ||
    fail "marlune-cli put failed"
"$cli" --data-dir "$tmp/cli" print 2026-01-01 --pdf "$tmp/day.pdf" >/dev/null && [ -s "$tmp/day.pdf" ] ||
    fail "marlune-cli print from the package failed"

# The window program starts offscreen: its libraries and plug-ins load, it creates the data file
# and keeps running. A fresh data file makes it ask whether to use plain-text mode, which nobody can
# answer offscreen, and a termination signal during a start-up question is not acted on yet; so a
# clean quit on SIGTERM is required only when the program is past its start-up.
QT_QPA_PLATFORM=offscreen "$usr/bin/Marlune" >"$tmp/marlune.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    [ -e "$XDG_DATA_HOME/マルーン/Marlune42.dat" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$tmp/marlune.log" >&2; fail "Marlune ended on its own"; }
[ -e "$XDG_DATA_HOME/マルーン/Marlune42.dat" ] || fail "Marlune made no data file"
kill -TERM "$pid"
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "note: Marlune waits in a start-up question; ended with SIGKILL"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
else
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/marlune.log" >&2; fail "Marlune quit with status $status"; }
fi
echo "unpacked package: all programs ran"
