#!/usr/bin/env bash
# Runs a command on an X server of its own, as a user's desktop would have it:
#
#   x-session.sh [--wm] [--busy] [--screen WxH] -- COMMAND [ARG]...
#
#   --wm      start openbox on it first (users always have a window manager,
#             and it decides where new windows go and which one has the keyboard)
#   --busy    keep every core busy while COMMAND runs (timing was part of
#             the faults seen with dialogs)
#   --screen  the screen size, 1920x1055 by default (a common laptop's usable area)
#
# The server, the window manager and the burners are this script's: whatever
# happens to COMMAND, they are stopped before it exits with COMMAND's status.
set -euo pipefail

wm=0 busy=0 screen=1920x1055
while [ $# -gt 0 ]; do
  case $1 in
    --wm) wm=1 ;;
    --busy) busy=1 ;;
    --screen) screen=$2; shift ;;
    --) shift; break ;;
    *) echo "x-session: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: x-session.sh [--wm] [--busy] [--screen WxH] -- COMMAND..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/x-session-XXXXXX")
pids=() burners=()
cleanup() {
  # Burners spin without a pause to take a signal politely.
  for pid in "${burners[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display number itself and writes it to us, so two
# sessions started at once never race for the same one. It must not reset when
# its last client leaves, as a bare server does by default: the check below
# leaves, and whoever connects next (openbox, COMMAND) would meet the server
# mid-reset and be refused now and then. A desktop's server never sees that.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -noreset -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  read -r -t 0.1 -u "$fd" display || true
  [ -n "$display" ] && break
done
[ -n "$display" ] || { echo "x-session: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 100); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.1
done
xprop -root >/dev/null 2>&1 \
  || { echo "x-session: Xvfb on $DISPLAY takes no connection:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

if [ "$wm" = 1 ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # Running once it has claimed the screen's window manager selection.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
    || { echo "x-session: openbox did not start on $DISPLAY:" >&2; cat "$work/openbox.log" "$work/xvfb.log" >&2; exit 1; }
fi

if [ "$busy" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    burners+=($!)
  done
fi

status=0
"$@" || status=$?
exit "$status"
