# Sourced by the scripts that drive the real program under Xvfb (guide-screenshots.sh,
# check-input-method.sh): a private temporary home, an X server, and the first start's question.
# Expects $display; sets $tmp and $pids, and removes both on exit.

tmp="$(mktemp -d)"
pids=()
xvfb_cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
    rm -rf "$tmp"
}
trap xvfb_cleanup EXIT

# Nothing touches the user's own diary or settings.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CACHE_HOME="$tmp/home/.cache" XDG_RUNTIME_DIR="$tmp/runtime" TMPDIR="$tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

start_xvfb() {
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY="$display"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Starts Marlune and sets $main to its main window. A fresh data file asks once whether to use
# plain-text mode: the answer is No, so that decorations show.
start_marlune() {
    "$build/app/Marlune" >"$tmp/marlune.log" 2>&1 &
    marlune=$!
    pids+=($marlune)
    main="$(xdotool search --sync --onlyvisible --name 'マルーン' | head -1)"
    for _ in $(seq 50); do
        for w in $(xdotool search --onlyvisible --name '^マルーン$'); do
            [ "$w" = "$main" ] && continue
            xdotool windowfocus --sync "$w" key alt+n
            break 2
        done
        sleep 0.1
    done
    sleep 2
}
