#!/usr/bin/env bash
# The level/course dialog's windows on a small screen (1024×768, run under xvfb-run) with
# a window manager, opened from the keyboard: the dialog over the middle of the main
# window, the group names beside it and above the main window, the help (F1) clear of the
# dialog's grid and buttons, every window on the screen; Escape puts the help away.
#
#   window_placement_test.sh BIN_DIR
set -euo pipefail

bin=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
name=window_placement_test
[ -x "$bin/travalen" ] || { echo "$name: $bin/travalen is not built" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "$name: no X display (run under xvfb-run)" >&2; exit 1; }
[ -f "$bin/help/niveles.html" ] || { echo "$name: the manual is not beside travalen" >&2; exit 1; }

work=$(mktemp -d /tmp/travalen-placement-test.XXXXXX)
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
start_window_manager

mkdir -p "$work/VTEMP" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$src/data/sample/seneca-export.xml" "$work/"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TRAVALEN_EXCHANGE_DIR="$work/VTEMP"
export QT_QPA_PLATFORM=xcb

"$bin/travalen" >"$work/travalen.out" 2>"$work/travalen.err" &
app_pid=$!

main=$(window '^Exportar e importar datos entre Velmora y Séneca$')
keys alt+e
window '^Archivo XML$' >/dev/null
type_text "$work/seneca-export.xml"
keys Return
dialog=$(window '^Asignación de Niveles y Cursos$')
preview=$(visible_window '^Vista previa de grupos$')
sleep 0.5

read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/{w=$2}/Height:/{h=$2}END{print w, h}')
# The fixed form's parts, in the dialog's client area: the grid with its navigator, and
# the buttons ("Aceptar", "Cancelar", the forced exit and its note) under the notes.
grid_part="4 29 458 490"
buttons_part="464 398 682 490"

/usr/bin/python3 - "$screen_w" "$screen_h" "$(frame "$main")" "$(frame "$dialog")" \
  "$(frame "$preview")" "$(client "$dialog")" "$(stacking)" "$main" "$preview" <<'PY' ||
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
main, dialog, preview, client = (list(map(int, a.split())) for a in sys.argv[3:7])
order, main_id, preview_id = sys.argv[7].split(), int(sys.argv[8]), int(sys.argv[9])
print("main", main, "dialog", dialog, "preview", preview)
def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
for label, r in (("main", main), ("dialog", dialog), ("preview", preview)):
    assert 0 <= r[0] and 0 <= r[1] and r[2] <= w and r[3] <= h, f"{label} leaves the screen: {r}"
assert not overlap(dialog, preview), "the names and the dialog overlap"
centre = lambda r: ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
(mx, my), (dx, dy) = centre(main), centre(dialog)
assert abs(dy - my) <= 4, f"the dialog is not over the middle of the main window: {dy} vs {my}"
# Sideways the dialog leaves the middle only when the names need the room, and then no
# further: they end at the screen's edge.
if abs(dx - mx) > 4:
    at_edge = preview[2] >= w - 16 if preview[0] > dialog[0] else preview[0] <= 16
    assert at_edge, f"the dialog moved further than the names need: {dx} vs {mx}, {preview}"
ids = [int(i, 16) for i in order]
assert ids.index(preview_id) > ids.index(main_id), "the main window is above the names"
PY
  fail "the dialog and its names are misplaced"

# F1: the manual's page on levels, in a window of the page's title.
keys F1
help=""
for _ in $(seq 100); do
  help=$(xdotool search --onlyvisible --name '^Asignación de Niveles y Cursos$' 2>/dev/null |
    grep -vx "$dialog" | head -n 1) || true
  [ -n "$help" ] && break
  sleep 0.1
done
[ -n "$help" ] || fail "F1 opened no help window"
sleep 0.5
/usr/bin/python3 - "$screen_w" "$screen_h" "$(frame "$help")" "$(client "$dialog")" \
  "$grid_part" "$buttons_part" <<'PY' || fail "the help is misplaced"
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
help, client, grid, buttons = (list(map(int, a.split())) for a in sys.argv[3:7])
print("help", help, "dialog", client)
def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
def on_screen(part):
    return [client[0] + part[0], client[1] + part[1], client[0] + part[2], client[1] + part[3]]
assert 0 <= help[0] and 0 <= help[1] and help[2] <= w and help[3] <= h, f"off the screen: {help}"
assert not overlap(help, on_screen(buttons)), "the help covers the dialog's buttons"
assert not overlap(help, on_screen(grid)), "the help covers the grid"
assert help[2] - help[0] >= 400 and help[3] - help[1] >= 300, f"too small to read: {help}"
PY
keys Escape
for _ in $(seq 50); do
  xwininfo -id "$help" 2>/dev/null | grep -q 'IsViewable' || break
  sleep 0.1
done
xwininfo -id "$help" 2>/dev/null | grep -q 'IsViewable' && fail "Escape left the help open"
echo "$name: passed"
