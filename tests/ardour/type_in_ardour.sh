#!/usr/bin/env bash
# Types into the plug-in's editor inside Ardour 7, as a user does, and reads
# back what arrived. Run by hand (Ardour is too slow and too large for CI):
#
#   apt-get install -y --no-install-recommends ardour jackd2 xvfb openbox xdotool x11-utils imagemagick
#   tests/ardour/type_in_ardour.sh vst3|lv2 [tries] [build dir]
#
# (a Release build of the ZeriZaRirod_VST3 and ZeriZaRirod_LV2 targets; about
# two minutes for five tries). It ends with "names arrived N of T, values
# arrived M of T" and fails unless every one arrived.
#
# Everything runs on a private X server (Xvfb with openbox) and a private JACK
# server with the dummy driver; Ardour's configuration and the session live in
# a temporary HOME that is removed at the end. For each try it opens the save
# dialog, types a name and Return, clicks the Amount value, types a number and
# Return (even tries in the other order), then has Ardour save the session and
# reads back the preset file and the Amount the session keeps. With KEEP=dir,
# screenshots of each try, the logs and the session stay there.
set -euo pipefail

format=${1:?vst3 or lv2}
tries=${2:-5}
build=$(cd "${3:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
artefacts="$build/ZeriZaRirod_artefacts/Release"

case $format in
  vst3) kind=VST3 ;;
  lv2) kind=LV2 ;;
  *) echo "format is vst3 or lv2" >&2; exit 2 ;;
esac

work=$(mktemp -d /tmp/zeri-ardour.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7"
ln -s "$artefacts/VST3/Zeri Za-Rirod.vst3" "$HOME/.vst3/"
ln -s "$artefacts/LV2/Zeri Za-Rirod.lv2" "$HOME/.lv2/"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && cp -r "$work/session" "$work"/*.log "$KEEP/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Ardour's first-run wizard, its engine dialog and its locked-memory warning
# would each stop the start: the marker, the engine choice (the JACK server
# below) and the warning's "do not show again" are laid down beforehand.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config/>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cat >"$XDG_CONFIG_HOME/ardour7/instant.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <no-memory-warning/>
</instant>
EOF

# A private X server with a window manager, as a desktop has one.
Xvfb -displayfd 3 -screen 0 1920x1055x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 50; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
dpy=$(cat "$work/display")
export DISPLAY=":$dpy"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

export JACK_DEFAULT_SERVER="zeri-ardour-$$" JACK_NO_AUDIO_RESERVATION=1
startJack() {
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jack.log" 2>&1 &
  jackPid=$!
  pids+=($jackPid)
  sleep 2
}
startJack

# The session maker only reads Ardour's VST3 index; Ardour's own scanner writes it.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Zeri Za-Rirod.vst3" ||
  { echo "Ardour's scanner refused the VST3 bundle"; exit 1; }

timeout 180 ardour7-lua "$here/make_session.lua" "$work/session" "$kind" >"$work/lua.log" 2>&1 ||
  { cat "$work/lua.log"; echo "could not make the session"; exit 1; }

shot() { [ -n "${KEEP:-}" ] && import -window root "$KEEP/$1.png" 2>/dev/null || true; }

ulimit -l unlimited 2>/dev/null || true

# xdotool gives up on a window that goes away while it looks: look again.
findWindow() {
  local found
  for ((i = 0; i < $2 * 2; i++)); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}

# On a busy machine the JACK server now and then drops Ardour while Ardour
# starts ("JACK HALTED" in its log, the engine reads "none"): both start again.
for attempt in 1 2 3; do
  ardour --no-splash "$work/session/typing.ardour" >"$work/ardour.log" 2>&1 &
  ardourPid=$!
  pids+=($ardourPid)
  main=$(findWindow "^typing - Ardour" 120) ||
    { tail -20 "$work/ardour.log"; echo "Ardour did not open its window"; exit 1; }
  sleep 5
  grep -q "JACK HALTED" "$work/ardour.log" || break
  echo "attempt $attempt: JACK dropped Ardour; starting both again"
  kill "$ardourPid" "$jackPid" 2>/dev/null || true
  wait "$ardourPid" "$jackPid" 2>/dev/null || true
  startJack
done
shot start

# Ardour's "Mix" button, then in the mixer the first strip's first processor:
# the plug-in (the main window opens at the same place every time).
xdotool mousemove 1612 251 click 1
sleep 2
xdotool mousemove 617 392 click --repeat 2 --delay 80 1
pluginWindow=$(findWindow "^Voice: Zeri Za-Rirod" 30) ||
  { shot noplugin; echo "the plug-in window did not open"; exit 1; }
sleep 3

# The editor's own X window: the largest window in the plug-in window's tree
# whose size is the editor's (the window manager's frame and Ardour's toolbar
# are larger or smaller).
editorGeometry() {
  xwininfo -tree -id "$pluginWindow" |
    sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/p' |
    sort -k1,1nr -k2,2nr | awk '$1 < 1000 && $1 >= 600 { print; exit }'
}
read -r ew eh ex ey < <(editorGeometry)
echo "editor at $ex,$ey size ${ew}x$eh"

# Positions on the editor as proportions of its size: the top bar's Save button
# and the value label under the Amount knob.
at() { echo $((ex + ew * $1 / 1000)) $((ey + eh * $2 / 1000)); }
saveButton=$(at 621 37)
amountValue=$(at 498 536)

# HOLD=seconds keeps everything open for a look by hand, then stops.
if [ -n "${HOLD:-}" ]; then
  echo "DISPLAY=$DISPLAY HOME=$HOME plugin window $pluginWindow main $main editor $ex,$ey"
  sleep "$HOLD"
  exit 0
fi

presetDir="$XDG_CONFIG_HOME/VododiRarez/Zeri Za-Rirod/version_1.0.3/Presets"

# Until the plug-in's dialogs are gone the face is rightly blocked: the
# success message closes on Return or by itself after three seconds, a
# question about overwriting is answered No.
dialogsGone() {
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --name '^(Save Preset|Success|Overwrite Preset\?)$' >/dev/null 2>&1 || return 0
    ((i == 15)) && xdotool key Escape
    sleep 0.1
  done
}

typeName() {
  # shellcheck disable=SC2086
  xdotool mousemove $saveButton click 1
  sleep 0.7
  xdotool type --delay 60 "$1"
  xdotool key Return
  sleep 1.2
  xdotool key Return # closes the success message when there is one
  dialogsGone
}

typeValue() {
  # shellcheck disable=SC2086
  xdotool mousemove $amountValue click 1
  sleep 0.4
  xdotool type --delay 60 "$1"
  xdotool key Return
  sleep 0.5
}

# The Amount as Ardour saved it, in percent: VST3 keeps the normalised value
# under the parameter's hashed ID; for LV2, the amount control port's value in
# the session, which must agree with the plug-in's own state (the XML under
# its #state key, in a new folder Ardour writes at each save).
amountInSession() {
  if [ "$format" = vst3 ]; then
    sed -n 's/.*<Port id="733630552" value="\([0-9.]*\)".*/\1/p' "$work/session/typing.ardour" |
      awk '{ printf "%d\n", $1 * 100 + 0.5 }'
  else
    python3 - "$work/session" <<'PY'
import glob, os, re, sys
session = open(sys.argv[1] + "/typing.ardour").read()
port = re.search(r'<Port symbol="amount" value="([-0-9.e]+)"', session)
newest = max(glob.glob(sys.argv[1] + "/plugins/*/state*/state.ttl"), key=os.path.getmtime)
state = re.search(r'"amount" value="([-0-9.e]+)"', open(newest).read())
port, state = (round(float(m.group(1))) if m else None for m in (port, state))
print(port if port == state else f"port {port}, state {state}")
PY
  fi
}

names=0
values=0
for ((try = 1; try <= tries; try++)); do
  name="Typed$try$format"
  value=$((60 + try))
  if ((try % 2)); then
    typeName "$name"
    typeValue "$value"
  else
    typeValue "$value"
    typeName "$name"
  fi
  [ "$try" = 1 ] && shot first-try
  shot "try$try"

  if [ -f "$presetDir/$name.xml" ]; then
    names=$((names + 1))
  else
    shot "try$try-name"
    echo "try $try: no preset named $name; presets: $(ls "$presetDir" 2>/dev/null | paste -sd' ')"
  fi

  # The value is read from the session once Ardour has saved it; then the
  # user comes back to the plug-in's window.
  xdotool windowactivate --sync "$main" key ctrl+s
  sleep 2
  if [ "$(amountInSession)" = "$value" ]; then
    values=$((values + 1))
  else
    echo "try $try: Amount is $(amountInSession), not $value"
  fi
  xdotool windowactivate --sync "$pluginWindow"
  sleep 0.5
done

echo "$format in Ardour: names arrived $names of $tries, values arrived $values of $tries"
[ "$names" = "$tries" ] && [ "$values" = "$tries" ]
