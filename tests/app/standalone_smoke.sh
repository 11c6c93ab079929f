#!/usr/bin/env bash
# Starts the real application on the current display: it must open its window and keep running.
set -u
app="$1"

if [ -z "${DISPLAY:-}" ]; then
    echo "FAILED: no DISPLAY (test.sh starts an Xvfb; run CTest by hand under a display)"
    exit 1
fi

home="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

# A private home: the application keeps its settings there, never in the user's.
HOME="$home" "$app" >"$home/output.log" 2>&1 &
pid=$!

for _ in $(seq 1 600); do  # a minute: a loaded machine starts it slowly
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application exited while starting:"
        cat "$home/output.log"
        exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"Vorrels": ("Vorrels"'; then
        sleep 1
        kill -0 "$pid" 2>/dev/null || { echo "the application exited after opening its window"; exit 1; }
        echo "window open, application running"
        exit 0
    fi
    sleep 0.1
done

echo "no window named Vorrels appeared within 60 s"
exit 1
