#!/bin/sh
# The viewer and the mouse control window under a real window manager
# (jwm on a display of its own, with its 40 pixels high tray along the
# bottom as the taskbar), driven from outside as a user would: the window manager moves,
# maximises and minimises the viewer, keys come as X input, and the host's
# "Show Teletext" and the viewer's menu come from mdapi-host.exe's script.
#   window_manager.sh BIN_DIR STREAM.ts
set -u
bin=$1 stream=$2
for tool in Xvfb jwm xdotool wmctrl xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/common.sh installs it)"; exit 1; }
done
work=$(mktemp -d) || exit 1
xvfb_pid="" wm_pid="" host_pid=""
cleanup() {
  for pid in $host_pid; do kill "$pid" 2>/dev/null; done
  [ -d "$work/prefix" ] && WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
  for pid in $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../../cmake/wine-run" "$@"; }
fail() { echo "FAILED: $*"; status=1; }
status=0

cat >"$work/jwmrc" <<'EOF'
<?xml version="1.0"?>
<JWM>
  <Tray x="0" y="-1" height="40" autohide="off"><Spacer/></Tray>
  <FocusModel>click</FocusModel>
</JWM>
EOF
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
HOME=$work jwm -f "$work/jwmrc" >/dev/null 2>&1 &
wm_pid=$!

# A prefix of its own on the project's one (registry copied, drive shared):
# its own Wine session on this display, its windows managed by jwm.
: "${WINEPREFIX:?WINEPREFIX must be set (./test sets it)}"
mkdir "$work/prefix" && cp -a "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$WINEPREFIX/dosdevices" "$work/prefix/" &&
  ln -s "$WINEPREFIX/drive_c" "$work/prefix/drive_c" || { echo "cannot make the prefix"; exit 1; }
WINEPREFIX="$work/prefix"
export WINEPREFIX
key='HKCU\Software\Wine\X11 Driver'
run reg add "$key" /v Managed /d Y /f >/dev/null 2>&1 && run reg add "$key" /v Decorated /d Y /f >/dev/null 2>&1 ||
  { echo "cannot set the registry"; exit 1; }
# Wine takes the work area when it starts: the tray must have made it first.
tray_up() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '0, 0, 1280, 9'; }

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
  limit=$1; shift
  for i in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_for 10 tray_up || { echo "the window manager made no work area"; exit 1; }

# Host time: "Show Teletext" at 20 s, the viewer's last menu item ("Show
# mouse control") at 26 s, the tray menu's "Enable subtitles" at 34 s.
(cd "$work" && run "$bin/mdapi-host.exe" --command 40500 --quit-after 44 \
  --at 20 command=40500 \
  --at 26 menu --at 27 input=0x26 --at 27.5 input=0x0D \
  --at 34 tray --at 34.6 input=0x28 --at 34.8 input=0x28 --at 35 input=0x28 --at 35.2 input=0x28 \
  --at 35.4 input=0x28 --at 35.8 input=0x0D \
  "$bin/OrvaneTTX.dll" "$stream" >"$work/host.log" 2>&1) &
host_pid=$!

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
viewer_found() { viewer=$(find_window '^Orvane-Teletext$'); [ -n "$viewer" ]; }
geometry() { xdotool getwindowgeometry "$1" | awk '/Position/ { p = $2 } /Geometry/ { g = $2 } END { print p " " g }'; }
state() { xprop -id "$1" _NET_WM_STATE; }
iconic() { xprop -id "$viewer" WM_STATE | grep -q Iconic; }
not_iconic() { ! iconic; }
settle() { sleep 1.5; }

wait_for 20 viewer_found || { echo "no viewer window"; cat "$work/host.log"; exit 1; }
settle

# Moved by the window manager, then full screen (F) and back (Escape).
xdotool windowmove "$viewer" 150 120
settle
moved=$(geometry "$viewer")
xdotool windowactivate --sync "$viewer" key f
settle
[ "$(geometry "$viewer")" = "0,0 1280x1024" ] || fail "F: not full screen: $(geometry "$viewer")"
xdotool key Escape
settle
[ "$(geometry "$viewer")" = "$moved" ] || fail "Escape: back at $(geometry "$viewer"), moved to $moved"

# Maximised, full screen and back: maximised again, inside the work area.
wmctrl -i -r "$viewer" -b add,maximized_vert,maximized_horz
settle
maximised=$(geometry "$viewer")
xdotool windowactivate --sync "$viewer" key f
settle
xdotool key Escape
settle
state "$viewer" | grep -q MAXIMIZED_HORZ || fail "not maximised after full screen: $(state "$viewer")"
[ "$(geometry "$viewer")" = "$maximised" ] || fail "maximised at $(geometry "$viewer"), was $maximised"
wmctrl -i -r "$viewer" -b remove,maximized_vert,maximized_horz
settle
[ "$(geometry "$viewer")" = "$moved" ] || fail "restored to $(geometry "$viewer"), moved to $moved"

# Minimised; the host's "Show Teletext" brings it back.
xdotool windowminimize "$viewer"
settle
iconic || fail "not minimised: $(xprop -id "$viewer" WM_STATE)"
wait_for 15 not_iconic || fail "Show Teletext left the viewer minimised"
settle
[ "$(xdotool getactivewindow)" = "$viewer" ] || fail "the viewer is not in front"

# The mouse control window: bottom right of the work area, above the taskbar.
# The client area's corner is a frame's width inside the window's.
work_area=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{ print $1 + $3, $2 + $4; exit }')
tool_found() { tool=$(find_window '^Mouse control$'); [ -n "$tool" ]; }
if wait_for 15 tool_found; then
  settle
  xdotool getwindowgeometry "$tool" | awk -v area="$work_area" '
    /Position/ { split($2, p, ",") } /Geometry/ { split($2, g, "x") }
    END { split(area, a, " "); right = p[1] + g[1]; bottom = p[2] + g[2];
          print "work area to " a[1] "," a[2] "; mouse control client area to " right "," bottom;
          exit !(a[2] < 1024 && right <= a[1] && right >= a[1] - 10 && bottom <= a[2] && bottom >= a[2] - 10) }' ||
    fail "the mouse control window is not in the work area's corner"
else
  fail "no mouse control window"
fi

# After the tray menu's "Enable subtitles" the host's window has the keyboard again.
host_window=$(find_window '^MD-API stand-in host')
subtitles_shown() { [ -n "$(find_window '^Subtitle window$')" ]; }
xdotool windowactivate --sync "$host_window"
if wait_for 20 subtitles_shown; then
  settle
  [ "$(xdotool getactivewindow)" = "$host_window" ] || fail "after the tray menu the active window is $(xdotool getactivewindow), not the host's"
else
  fail "subtitles did not show"
fi

wait "$host_pid" || fail "the host ended with $?"
host_pid=""
[ "$status" -eq 0 ] && echo "window manager: all checks passed"
[ "$status" -eq 0 ] || { echo "the host said:"; cat "$work/host.log"; }
exit $status
