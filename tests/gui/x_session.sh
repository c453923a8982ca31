# What the tests that drive travalen in an X server share (sourced, after `name` and
# `work` are set): the window manager, finding windows, typing, and where windows are.
# The caller sets app_pid when it starts the program.

wm_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" || true; fi
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then kill "$wm_pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$name: $*" >&2
  [ -e "$work/travalen.err" ] && { echo "--- travalen's errors"; cat "$work/travalen.err"; } >&2
  exit 1
}

# Without a window manager no window gets the keyboard focus.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
}

# The first visible window whose title matches `$1`.
visible_window() {
  local id=""
  # Asked again rather than with --sync: xdotool stops with BadWindow when a window it is
  # looking at closes under it, which is no failure of ours.
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1 appeared"
  echo "$id"
}

# The window that has the keyboard once `$1` shows.
window() {
  local id
  id=$(visible_window "$1")
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 0.3
  echo "$id"
}
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.2; }

# "left top right bottom" (right and bottom past the last pixel) of the window's client
# area on the screen, and of its frame (what the window manager draws around it).
client() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}
    /Width:/{w=$2}/Height:/{h=$2}END{print x, y, x + w, y + h}'
}
frame() {
  local l r t b x0 y0 x1 y1
  IFS=, read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
  read -r x0 y0 x1 y1 < <(client "$1")
  echo "$((x0 - ${l:-0})) $((y0 - ${t:-0})) $((x1 + ${r:-0})) $((y1 + ${b:-0}))"
}
# The managed windows, bottom to top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
