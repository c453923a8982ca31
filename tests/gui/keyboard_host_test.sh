#!/usr/bin/env bash
# Launched into the host's window, after an error the keyboard works without a click: the
# stand-in host launches `travalen importar`, the job fails (no exchange tables), the
# error is acknowledged with Enter, and "&Salir" by its mnemonic then reaches our window,
# which closes and tells the host 0. In a real X server with a window manager (run under
# xvfb-run).
#
#   keyboard_host_test.sh BIN_DIR
set -euo pipefail

bin=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in travalen host-standin; do
  [ -x "$bin/$tool" ] || { echo "keyboard_host_test: $bin/$tool is not built" >&2; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "keyboard_host_test: no X display (run under xvfb-run)" >&2; exit 1; }

work=$(mktemp -d /tmp/travalen-keyboard-host.XXXXXX)
ini="$bin/Velmora.ini"
saved=""
host_pid=""
wm_pid=""
if [ -e "$ini" ]; then
  saved="$work/Velmora.ini.saved"
  cp -p "$ini" "$saved"
fi
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then kill "$host_pid" || true; fi
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then kill "$wm_pid" || true; fi
  if [ -n "$saved" ]; then cp -p "$saved" "$ini"; else rm -f "$ini"; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "keyboard_host_test: $*" >&2
  for f in "$work"/host.out "$work"/host.err; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
  exit 1
}

openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# An empty exchange folder: importar stops on the missing tables.
mkdir -p "$work/VTEMP" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$src/data/sample/seneca-export.xml" "$work/"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TRAVALEN_EXCHANGE_DIR="$work/VTEMP"
export QT_QPA_PLATFORM=xcb

wait_for_window() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no window named $1 appeared"
}
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }

rm -f "$ini"
"$bin/host-standin" "$bin/travalen" importar >"$work/host.out" 2>"$work/host.err" &
host_pid=$!

wait_for_window '^Archivo XML$'
sleep 0.5
xdotool type --delay 5 "$work/seneca-export.xml"
keys Return
wait_for_window '^Travalen$'   # the error
sleep 0.5
keys Return
sleep 0.5
# No click and no window activated by hand: the keys go where the program put the focus.
keys alt+s
for _ in $(seq 100); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$host_pid" 2>/dev/null && fail "alt+s after the error did not reach travalen's window"
wait "$host_pid" || fail "the host ended with an error"
host_pid=""
grep -qx 'Transformado=0' "$work/host.out" || fail "the host did not read 0"
echo "keyboard_host_test: passed"
