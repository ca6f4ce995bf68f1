#!/usr/bin/env bash
# An edit in our LV2 plug-in's window inside Ardour 7 reaches Ardour: the
# session is marked modified (its window title gains the "*"), and after
# Ctrl+S the session holds the typed value on the control port, in Ardour's
# own control (what its generic controls show) and in the plug-in's state.
# Run by hand (Ardour is too slow and too large for CI):
#
#   apt-get install -y --no-install-recommends ardour jackd2 xvfb openbox xdotool x11-utils
#   tests/ardour/edit_in_ardour.sh [build dir]
#
# It drives Ardour as type_in_ardour.sh does (same screen, same positions):
# Xvfb with openbox, a private JACK server with the dummy driver, a session
# made by make_session.lua, the plug-in window opened from the mixer, and
# 70 typed into the Amount value. It ends with "Ardour edit: N of M checks
# passed". KEEP=dir keeps screenshots, logs and the session.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bundle="$build/ZeriZaRirod_artefacts/Release/LV2/Zeri Za-Rirod.lv2"
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle"; exit 2; }

work=$(mktemp -d /tmp/zeri-ardour-edit.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7"
ln -s "$bundle" "$HOME/.lv2/"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && cp -r "$work/session" "$work"/*.log "$work"/*.png "$KEEP/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 checks=0
check() {
  local name=$1
  shift
  checks=$((checks + 1))
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    echo "FAIL $name"
  fi
}
shot() { import -window root "$work/$1.png" 2>/dev/null || true; }

# As type_in_ardour.sh: no first-run wizard, the JACK engine, no
# locked-memory warning.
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

Xvfb -displayfd 3 -screen 0 1920x1055x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 50; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

export JACK_DEFAULT_SERVER="zeri-edit-$$" JACK_NO_AUDIO_RESERVATION=1
startJack() {
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >>"$work/jack.log" 2>&1 &
  jackPid=$!
  pids+=($jackPid)
  sleep 2
}
startJack
timeout 180 ardour7-lua "$here/make_session.lua" "$work/session" LV2 >"$work/lua.log" 2>&1 ||
  { cat "$work/lua.log"; echo "could not make the session"; exit 1; }
kill "$jackPid" 2>/dev/null || true
wait "$jackPid" 2>/dev/null || true
startJack

ulimit -l unlimited 2>/dev/null || true
findWindow() {
  local found
  for ((i = 0; i < $2 * 2; i++)); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}

for attempt in 1 2 3; do
  ardour --no-splash "$work/session/typing.ardour" >"$work/ardour.log" 2>&1 &
  ardourPid=$!
  pids+=($ardourPid)
  main=$(findWindow "typing - Ardour" 120) ||
    { tail -20 "$work/ardour.log"; echo "Ardour did not open its window"; exit 1; }
  sleep 5
  grep -q "JACK HALTED" "$work/ardour.log" || break
  echo "attempt $attempt: JACK dropped Ardour; starting both again"
  kill "$ardourPid" "$jackPid" 2>/dev/null || true
  wait "$ardourPid" "$jackPid" 2>/dev/null || true
  startJack
done
shot start
echo "     title before the edit: $(xdotool getwindowname "$main")"

xdotool mousemove 1612 251 click 1
sleep 2
xdotool mousemove 617 392 click --repeat 2 --delay 80 1
pluginWindow=$(findWindow "^Voice: Zeri Za-Rirod" 30) ||
  { shot noplugin; echo "the plug-in window did not open"; exit 1; }
sleep 3
read -r ew eh ex ey < <(xwininfo -tree -id "$pluginWindow" |
  sed -nE 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2 \3 \4/p' |
  sort -k1,1nr -k2,2nr | awk '$1 < 1000 && $1 >= 600 { print; exit }')
# The value label under the Amount knob.
xdotool mousemove $((ex + ew * 498 / 1000)) $((ey + eh * 536 / 1000)) click 1
sleep 0.4
xdotool type --delay 60 70
xdotool key Return
sleep 2
shot typed

title=$(xdotool getwindowname "$main")
echo "     title after typing 70: $title"
check "typing in the plug-in's window marks the session modified" test "${title:0:1}" = "*"

xdotool windowactivate --sync "$main" key ctrl+s
sleep 3
echo "     title after Ctrl+S: $(xdotool getwindowname "$main")"
session=$work/session/typing.ardour
portValue=$(grep -o '<Port symbol="amount" value="[^"]*"' "$session" | head -1 | sed 's/.*value="\([^"]*\)"/\1/')
controlValue=$(grep -o '<Controllable name="Amount" [^>]*' "$session" | head -1 | sed -n 's/.* value="\([^"]*\)".*/\1/p')
newest=$(ls -t "$work"/session/plugins/*/state*/state.ttl 2>/dev/null | head -1)
stateValue=$(grep -o 'id=\\\?"amount\\\?" value=\\\?"[0-9.]*' "$newest" 2>/dev/null | head -1 | grep -o '[0-9.]*$' || true)
echo "     saved: port amount=$portValue, Ardour's Amount control=$controlValue, state XML amount=$stateValue"
check "the session keeps 70 on the port" test "$portValue" = 70
check "Ardour's own Amount control (its generic controls) holds 70" test "$controlValue" = 70
check "the plug-in's state holds 70" awk -v v="${stateValue:-x}" 'BEGIN { exit !(v == 70) }'
others=$(grep -o '<Port symbol="[a-z]*" value="[^"]*"' "$session" | sed 's/<Port symbol="\([a-z]*\)" value="\([^"]*\)"/\1=\2/' | paste -sd' ')
echo "     ports in the session: $others"
check "no port saved as 0 where the default is not 0" bash -c "grep -q 'frequency=6500' <<<'$others' && grep -q 'release=48' <<<'$others'"

echo "Ardour edit: $passed of $checks checks passed"
[ "$passed" = "$checks" ]
