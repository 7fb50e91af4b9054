#!/bin/bash
# Runs a bench program with the accessibility bridge really on, as on a doctor's desktop with a
# screen reader: a private X display and D-Bus session, the AT-SPI bus, Qt's bridge forced on and a
# listener registered for the events a screen reader takes (bench/support/screenreader.py).
# usage: bench/run-with-screen-reader.sh build/bench/bench_docengine_view_bench [benchmark options]
# Needs xvfb, dbus, at-spi2-core and python3-pyatspi.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${CORVALEN_INSIDE_SESSION:-}" ]; then
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/benchreader.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    xpid=$!
    trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
    for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(cat "$tmp/display")" XDG_RUNTIME_DIR="$tmp/xdg"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    CORVALEN_INSIDE_SESSION=1 dbus-run-session -- "$0" "$@"
    exit $?
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.accessibility.atspi.warning=false"
/usr/bin/python3 "$here/support/screenreader.py" > "${XDG_RUNTIME_DIR}/reader.out" &
reader=$!
for _ in $(seq 100); do grep -q listening "${XDG_RUNTIME_DIR}/reader.out" 2>/dev/null && break; sleep 0.1; done
status=0
"$@" || status=$?
kill $reader 2>/dev/null || true
wait $reader 2>/dev/null || true
exit $status
