#!/usr/bin/env bash
# The tray icon as a user meets it, start after start. An XEmbed tray (trayer)
# runs on the display; each start loads OrvaneTTX.dll into mdapi-host.exe and
# then asks what the user sees: the icon docked in the tray shows its picture
# (read back from the screen), a right click on it (real X input through
# xdotool, at the place trayer docked it) opens the tray menu's window, and the
# icon leaves the tray when the host closes. The last start also brings the
# shell back (TaskbarCreated) with the icon kept and with the icon lost: one
# icon, drawn, with its menu, each time.
#   tray_icon_starts.sh [--cold] BIN_DIR STREAM [STARTS]
# --cold begins every start in a new Wine session, as a user's first start of
# the host is: the wineserver and Wine's own services start with it. It ends
# every Wine process of the prefix between starts, so it runs on a display of
# its own.
set -u
cold=""
[ "${1:-}" = --cold ] && { cold=--cold; shift; }
if [ -z "${TRAY_OWN_DISPLAY:-}" ] && { [ -z "${DISPLAY:-}" ] || [ -n "$cold" ]; }; then
  TRAY_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" $cold "$@"
fi
bin=$1 stream=$2 starts=${3:-20}
run() { "$(dirname "$0")/../../cmake/wine-run" "$@"; }
work=$(mktemp -d) || exit 1
host_pid="" tray_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null
  [ -n "$cold" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# trayer sizes itself to its icons, so it grows and moves when one docks.
trayer --edge top --align right --widthtype request --height 24 --transparent false \
  --SetDockType false --SetPartialStrut false >"$work/trayer.log" 2>&1 &
tray_pid=$!
panel=""
for _ in $(seq 50); do
  panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ { print $1; exit }')
  [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || { echo "trayer did not start"; cat "$work/trayer.log"; exit 1; }

# The windows docked in trayer's sockets: "id width height x y" each, absolute.
docked() {
  xwininfo -id "$panel" -tree | awk '/^        0x/ {
    split($(NF-1), size, "+"); split(size[1], wh, "x"); split($NF, at, "+")
    print $1, wh[1], wh[2], at[2], at[3] }'
}

# The icon's picture: the four colour bars over a white T on black.
drawn() {
  local colours
  colours=$(import -window root -crop "$2x$3+$4+$5" +repage -depth 8 txt:- 2>/dev/null |
    awk 'NR > 1 { print $3 }' | sort -u | tr '\n' ' ')
  for want in '#FF0000' '#00FF00' '#FFFF00' '#00FFFF' '#FFFFFF' '#000000'; do
    case " $colours" in *" $want "*) ;; *) return 1 ;; esac
  done
}

# Waits for exactly one docked icon that is drawn; sets icon to its line.
icon=""
wait_for_icon() {
  local lines
  icon=""
  for _ in $(seq 150); do
    lines=$(docked)
    if [ -n "$lines" ] && [ "$(echo "$lines" | wc -l)" -eq 1 ] && drawn $lines; then
      icon=$lines
      return 0
    fi
    sleep 0.1
  done
  problem="icon: ${lines:-not docked} $( [ -n "$lines" ] && echo '(blank or more than one)')"
  return 1
}

# The host's menu windows on screen: mapped, and nameless unlike its other windows.
menus() {
  local window
  for window in $(xdotool search --onlyvisible --classname mdapi-host.exe 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$window" 2>/dev/null)" ] && echo "$window"
  done
}

# A right click on the middle of the icon must open the tray menu.
right_click_opens_menu() {
  local id width height x y
  read -r id width height x y <<<"$icon"
  xdotool mousemove "$((x + width / 2))" "$((y + height / 2))" click 3
  for _ in $(seq 30); do
    if [ -n "$(menus)" ]; then
      xdotool key Escape
      for _ in $(seq 30); do [ -z "$(menus)" ] && return 0; sleep 0.1; done
      problem="the menu did not close on Escape"
      return 1
    fi
    sleep 0.1
  done
  problem="no menu after the right click"
  return 1
}

shell() { run "$bin/tray_shell.exe" "$1" >/dev/null 2>&1 || { problem="tray_shell $1 failed"; return 1; }; }

undocked() {
  for _ in $(seq 50); do [ -z "$(docked)" ] && return 0; sleep 0.1; done
  problem="$1"
  return 1
}

# The shell comes back: first while it still has the icon, then after losing it.
shell_comes_back() {
  shell announce && sleep 1 && wait_for_icon && right_click_opens_menu &&
    shell forget && undocked "the icon stayed after the shell dropped it" &&
    shell announce && wait_for_icon && right_click_opens_menu
}

passed=0
for start in $(seq "$starts"); do
  problem=""
  if [ -n "$cold" ]; then wineserver -k 2>/dev/null; wineserver -w; fi
  run "$bin/mdapi-host.exe" --quiet --quit-after 120 "$bin/OrvaneTTX.dll" "$stream" \
    >"$work/host.log" 2>&1 &
  host_pid=$!
  ok=0
  if wait_for_icon && right_click_opens_menu; then
    ok=1
    if [ "$start" -eq "$starts" ]; then shell_comes_back || ok=0; fi
  fi
  [ -n "$(menus)" ] && xdotool key Escape
  shell close-host
  for _ in $(seq 150); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$host_pid" 2>/dev/null && problem="${problem:+$problem; }the host did not close"
  wait "$host_pid"
  status=$?
  host_pid=""
  [ "$status" -eq 0 ] || { ok=0; problem="${problem:+$problem; }the host ended with $status"; }
  undocked "the icon stayed in the tray after the host closed" || ok=0
  if [ "$ok" -eq 1 ]; then
    passed=$((passed + 1))
    echo "start $start: icon drawn, menu opened"
  else
    echo "start $start: FAILED: $problem"
  fi
done
echo "$passed of $starts starts: icon drawn and its menu opened"
[ "$passed" -eq "$starts" ]
