#!/bin/bash
# Runs a bench program as a screen-reader user runs the program: on a private virtual X display,
# with a private D-Bus session whose AT-SPI bus starts on demand, and Qt's accessibility bridge on.
# usage: bench/support/accessible-run.sh build/bench/bench_patientlist_bench [benchmark flags]
# Needs Xvfb, dbus-run-session and at-spi2-core.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/benchrun.XXXXXX")
cleanup() {
    [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start:" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"
export XDG_RUNTIME_DIR="$tmp/xdg"; mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session -- "$@"
