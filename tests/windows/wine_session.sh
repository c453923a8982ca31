# Shared by the Windows tests under Wine (sourced): a window manager on the X display,
# fonts in the prefix, and the keyboard, window and screenshot helpers. Expects wine,
# wineserver, WINEPREFIX and, for screenshots, shots (a folder, or empty) to be set.

session_work=""
wm_pid=""
app_pid=""
host_pid=""

fail() {
  echo "${0##*/}: $*" >&2
  if [ -n "$session_work" ]; then
    for f in "$session_work"/*.out; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
  fi
  exit 1
}

stop_session() {
  for pid in "$app_pid" "$host_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  done
  # Whatever still runs in this prefix (a dialog left open by a failure) ends with it.
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then kill "$wm_pid" || true; fi
  wm_pid=""
}

# start_session WORK: the window manager, the prefix and its fonts; WORK gets the output.
start_session() {
  session_work=$1
  trap stop_session EXIT
  # Without a window manager no window gets the keyboard focus.
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  if ! [ -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
  fi
  # Wine brings few fonts of its own: Debian's Liberation and DejaVu faces, linked into
  # the prefix's font folder, give the windows readable text.
  local fonts=$WINEPREFIX/drive_c/windows/Fonts face
  mkdir -p "$fonts"
  for face in /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf; do
    [ -e "$face" ] && ln -sf "$face" "$fonts/"
  done
  sleep 1
}

end_session() {
  stop_session
  trap - EXIT
}

# The window that has the keyboard once a window named `title` (a regular expression)
# shows. Asked again rather than with --sync: xdotool stops with BadWindow when a window
# it is looking at closes under it, which is no failure of ours.
window() {
  local id=""
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named $1 appeared"
  timeout 10 xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 0.5
  echo "$id"
}
keys() {
  xdotool key --delay 80 "$@"
  sleep 0.4
}
type_text() {
  xdotool type --delay 30 "$1"
  sleep 0.3
}

# wait_for_exit PID WHAT: waits up to a minute for a background process; its status must
# be 0.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid" || fail "$2 ended with status $?"
}

# shot NAME WINDOW...: the screen cut to the frames of the windows named (by X id), the
# window manager's title bars included, into $shots/NAME (nothing without $shots).
shot() {
  [ -n "${shots:-}" ] || return 0
  local name=$1
  shift
  local x0=100000 y0=100000 x1=0 y1=0 x y w h id info extents left right top bottom
  for id in "$@"; do
    [ -n "$id" ] || continue
    info=$(xwininfo -id "$id")
    x=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
    w=$(awk '/Width:/{print $2}' <<<"$info")
    h=$(awk '/Height:/{print $2}' <<<"$info")
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    x=$((x - left)) y=$((y - top)) w=$((w + left + right)) h=$((h + top + bottom))
    ((x < x0)) && x0=$x
    ((y < y0)) && y0=$y
    ((x + w > x1)) && x1=$((x + w))
    ((y + h > y1)) && y1=$((y + h))
  done
  ((x0 < 0)) && x0=0
  ((y0 < 0)) && y0=0
  sleep 0.5
  import -window root "$session_work/root.png"
  convert "$session_work/root.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$shots/$name"
  rm -f "$session_work/root.png"
  echo "${0##*/}: screenshot $shots/$name"
}
