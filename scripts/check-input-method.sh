#!/usr/bin/env bash
# Drives a real input method, IBus with Mozc, against the built Marlune under Xvfb:
#   1. romaji typed into the body of today's entry ("nikki", Space, Enter) is stored as 日記;
#   2. a password typed into the password-change dialog while Mozc is on stays plain letters, so
#      marlune-cli opens the diary with those letters afterwards.
# Mozc refuses to run as root, so as root the script runs itself as the user marlune-ime (created
# when missing). Needs scripts/setup-input-method.sh and a built tree. Usage: check-input-method.sh [:N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLUNE_BUILD_DIR:-$root/build}"
display="${1:-:93}"
user="${MARLUNE_IME_USER:-marlune-ime}"

if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
    exec runuser -u "$user" -- env MARLUNE_BUILD_DIR="$build" MARLUNE_IME_SHOTS="${MARLUNE_IME_SHOTS:-}" \
        bash "$0" "$display"
fi

source "$root/scripts/xvfb-session.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -n "${MARLUNE_IME_SHOTS:-}" ] && import -display "$display" -window root "$MARLUNE_IME_SHOTS/ime-fail.png" || true
    [ -n "${MARLUNE_IME_SHOTS:-}" ] && cp "$tmp/marlune.log" "$tmp/ibus.log" "$MARLUNE_IME_SHOTS/" 2>/dev/null || true
    exit 1
}
shot() { [ -n "${MARLUNE_IME_SHOTS:-}" ] && import -window root "$MARLUNE_IME_SHOTS/ime-$1.png" || true; }

start_xvfb
eval "$(dbus-launch --sh-syntax)"
export QT_IM_MODULE=ibus GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus
ibus-daemon --xim --replace >"$tmp/ibus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do ibus list-engine 2>/dev/null | grep -q mozc-jp && break; sleep 0.1; done
# Setting the engine reports failure while no input context has the focus, yet takes effect.
for _ in $(seq 50); do
    ibus engine mozc-jp 2>/dev/null || true
    [ "$(ibus engine 2>/dev/null)" = mozc-jp ] && break
    sleep 0.2
done
[ "$(ibus engine 2>/dev/null)" = mozc-jp ] || fail "IBus has no Mozc engine (run scripts/setup-input-method.sh)"

today="$(date -d '-3 hours' +%Y-%m-%d)" # before 03:00 the diary's today is the day before
start_marlune
xdotool windowfocus --sync "$main"

# 1. The body of today's entry has the focus; Mozc starts in direct input, 半角/全角 turns it on.
ibus engine mozc-jp 2>/dev/null || true
xdotool key Zenkaku_Hankaku
sleep 0.5
xdotool type --delay 120 nikki
sleep 0.5
shot preedit
xdotool key --delay 300 space Return
sleep 0.5
shot converted

# 2. その他 → パスワードの変更: no current password; the new one twice.
xdotool key --delay 200 alt+t w
dialog="$(xdotool search --sync --onlyvisible --name 'パスワードの変更' | head -1)"
xdotool windowfocus --sync "$dialog"
sleep 0.5
ibus engine mozc-jp 2>/dev/null || true
xdotool key Tab
xdotool type --delay 120 abc
xdotool key Tab
xdotool type --delay 120 abc
shot password
xdotool key Return
sleep 1

# Ends as at the end of a session: the entry is saved.
kill -TERM "$marlune"
wait "$marlune" || fail "Marlune ended with status $?: $(cat "$tmp/marlune.log")"

"$build/cli/marlune-cli" --no get "$today" >/dev/null 2>&1 && fail "no password was set"
printf 'abc\n' >"$tmp/password"
entry="$("$build/cli/marlune-cli" --password-file "$tmp/password" get "$today" 2>&1)" ||
    fail "marlune-cli cannot open the diary with the plain password abc: $entry"
grep -q '日記' <<<"$entry" || fail "the body does not hold 日記: $entry"
echo "input method: 日記 composed in the body; the password field took plain letters"
