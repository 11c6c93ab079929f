#!/usr/bin/env bash
# The real application under the test display, driven by real X input: while one of its menus is open,
# the keyboard focus goes to another application's window. The menu closes and that window keeps the
# focus: the application takes it back only when nobody has it.
set -u
app="$1"

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! command -v xev >/dev/null; then
    echo "FAILED: no DISPLAY, xdotool or xev (test.sh gives them all)"
    exit 1
fi

home="$(mktemp -d)"
pid=""
other=""
cleanup() {
    [ -n "$other" ] && kill "$other" 2>/dev/null
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

wait_for_window() { # name, seconds
    local id=""
    for _ in $(seq 1 $(($2 * 10))); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

HOME="$home" "$app" >"$home/output.log" 2>&1 &
pid=$!
window="$(wait_for_window '^Vorrels$' 60)" || fail "no Vorrels window within 60 s"
sleep 1

# Another application's window, away from ours.
xev -geometry 200x150+1350+800 -name "focus-test-window" >/dev/null 2>&1 &
other=$!
other_window="$(wait_for_window '^focus-test-window$' 60)" || fail "the other window did not open"

xdotool windowfocus --sync "$window"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
title_bar=$((HEIGHT - 680))

# A right click on the preset name opens the preset menu.
# A click the window was not ready for on a busy machine is given again.
menu=""
for _ in 1 2 3; do
    xdotool mousemove --sync $((X + 260)) $((Y + title_bar + 41)) click 3
    menu="$(wait_for_window '^menu$' 20)" && break
done
[ -n "$menu" ] || fail "no preset menu after a right click"
[ "$(xdotool getwindowfocus)" = "$window" ] || fail "the menu took the focus from the window"

# The user turns to the other application: the menu goes, the focus stays there.
xdotool windowfocus "$other_window"
for _ in $(seq 1 15); do
    sleep 0.1
    focused="$(xdotool getwindowfocus)"
    [ "$focused" = "$other_window" ] || fail "the focus went back to window $focused"
done

kill -0 "$pid" 2>/dev/null || fail "the application exited"
echo "passed"
