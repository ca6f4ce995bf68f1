#!/usr/bin/env bash
# Our LV2 plug-ins in Audacity 3.2, driven through its scripting module
# (mod-script-pipe) as a user's macro would drive them. Run by hand (Audacity
# is too slow and too large for CI):
#
#   apt-get install -y --no-install-recommends audacity xvfb openbox xdotool sox python3
#   tests/audacity/audacity_check.sh [build dir]
#
# (a Release build of the ZeriZaRirod_LV2 target and of zeri-render; about a
# minute). Checks, each printed as "ok" or "FAIL":
#   - both plug-ins pass Audacity's plug-in check at start-up (valid and
#     enabled in its registry, not among the "Incompatible plugin(s) found")
#     and are in the Effect menu;
#   - Amount 70 set through scripting renders what zeri-render renders at
#     --amount 70 (float WAV both ways, compared as raw float samples), for
#     the stereo plug-in on a stereo track and the mono one on a mono track;
#   - a user preset saved in the effect's dialog with Amount 70 keeps 70 in
#     Audacity's settings and, applied after a restart, renders Amount 70;
#   - what Audacity does with each plug-in on a track of the other width
#     (reported, not judged).
# It ends with "Audacity: N of M checks passed" and fails unless all did.
#
# Everything runs on a private X server with openbox, with Audacity's
# configuration in a temporary HOME that is removed at the end (KEEP=dir keeps
# logs, screenshots and the renders). Audacity's scripting pipes are per user
# (/tmp/audacity_script_pipe.to.$UID): run one of these at a time.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bundle="$build/ZeriZaRirod_artefacts/Release/LV2/Zeri Za-Rirod.lv2"
render=$build/zeri-render
uri=https://vododirarez.com/plugins/zeri-za-rirod
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle"; exit 2; }
[ -x "$render" ] || { echo "no zeri-render at $render"; exit 2; }

work=$(mktemp -d /tmp/zeri-audacity.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME/.lv2" "$XDG_CONFIG_HOME/audacity" "$work/tmp"
ln -s "$bundle" "$HOME/.lv2/"

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && cp -r "$work"/*.log "$work"/*.wav "$work"/*.png "$work/home/.config/audacity" "$KEEP/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

passed=0 checks=0
check() { # check NAME COMMAND...: runs the command, counts and prints the result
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
shot() { [ -n "${KEEP:-}" ] && import -window root "$work/$1.png" 2>/dev/null || true; }

# The scripting module is enabled beforehand, as Preferences > Modules would
# (Audacity checks the file's time against the one it noted); exports are
# 32-bit float WAV; no welcome message (kept only where the settings name
# their version); Audacity's temporary files stay here.
module=/usr/lib/audacity/modules/mod-script-pipe.so
cat >"$XDG_CONFIG_HOME/audacity/audacity.cfg" <<EOF
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/tmp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 50; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

pipeTo=/tmp/audacity_script_pipe.to.$(id -u)
pipe() { timeout 120 python3 "$here/pipe.py" "$@"; }

startAudacity() {
  rm -f "$pipeTo" "/tmp/audacity_script_pipe.from.$(id -u)"
  # Started from an empty folder: Debian's Audacity 3.2.4 puts a relative
  # "lv2" in LV2_PATH, and lilv crashes on a folder of that name under the
  # current one (our source tree has one).
  (cd "$work/tmp" && exec ${AUDACITY:-audacity}) >"$work/audacity-$1.log" 2>&1 &
  audacityPid=$!
  pids+=($audacityPid)
  # The pipe opens before the plug-in search ends; the project window after it.
  for ((i = 0; i < 240; i++)); do
    [ -p "$pipeTo" ] && xdotool search --onlyvisible --name '^Audacity$' >/dev/null 2>&1 &&
      ! xdotool search --onlyvisible --name '^Searching for plugins$' >/dev/null 2>&1 && break
    kill -0 "$audacityPid" 2>/dev/null || { tail -5 "$work/audacity-$1.log"; echo "Audacity ended while it started"; exit 1; }
    sleep 0.5
  done
  [ -p "$pipeTo" ] || { echo "Audacity opened no scripting pipe"; exit 1; }
  sleep 3
}

stopAudacity() {
  # Quits as a user does (an empty project asks nothing), else is ended; its
  # unsaved projects go, so that no recovery is offered at the next start.
  xdotool search --onlyvisible --name '^Audacity$' windowactivate --sync key ctrl+q >/dev/null 2>&1 || true
  for ((i = 0; i < 20; i++)); do kill -0 "$audacityPid" 2>/dev/null || break; sleep 0.5; done
  kill "$audacityPid" 2>/dev/null || true
  wait "$audacityPid" 2>/dev/null || true
  rm -rf "${work:?}/tmp/"*
}

# Speech-like test audio: a buzzy voiced tone under hiss that comes and goes,
# as float samples, stereo and mono; quiet enough that the reduction stays
# under Range, so that Amount 70 renders otherwise than the default 50.
for channels in 2 1; do
  sox -n -r 48000 -c "$channels" -b 32 -e floating-point "$work/voice$channels.wav" synth 4 sawtooth 140 gain -30 lowpass 2500
  sox -n -r 48000 -c "$channels" -b 32 -e floating-point "$work/hiss$channels.wav" synth 4 whitenoise gain -36 highpass 3500 tremolo 3 90
  sox -m "$work/voice$channels.wav" "$work/hiss$channels.wav" -b 32 -e floating-point "$work/in$channels.wav"
  "$render" "$work/in$channels.wav" "$work/render$channels.wav" --amount 70 --bits 32f --dither none --quiet
  "$render" "$work/in$channels.wav" "$work/default$channels.wav" --bits 32f --dither none --quiet
done

# Audacity sets every input port from its parameters, and takes a parameter
# set only when it names all of them (by their names).
allAt70='Power=1 Amount=70 Threshold=-30 Attack=0.32 Release=48 Frequency=6500 Focus=50 Range=8 Mix=100 Listen_Removed=0'

# How far apart two float WAVs are: "identical" or the largest difference in dB.
compare() {
  sox "$1" -t f32 "$work/a.f32" && sox "$2" -t f32 "$work/b.f32"
  python3 - "$work/a.f32" "$work/b.f32" <<'PY'
import array, math, sys
a, b = (array.array("f", open(p, "rb").read()) for p in sys.argv[1:3])
if len(a) != len(b):
    print(f"lengths differ: {len(a)} and {len(b)} samples"); sys.exit(1)
if a == b:
    print("identical"); sys.exit(0)
d = max(abs(x - y) for x, y in zip(a, b))
n = sum(1 for x, y in zip(a, b) if x != y)
print(f"{n} of {len(a)} samples differ, largest by {d:.3g} ({20 * math.log10(d):.1f} dBFS)"); sys.exit(1)
PY
}

# applyTo FILE EFFECT PARAMS OUT: a new project holding FILE, the effect
# applied to all of it, exported as float WAV.
applyTo() {
  pipe "Import2: Filename=\"$1\"" "SelectAll:" "$2: $3" \
    "Export2: Filename=\"$4\" NumChannels=$(soxi -c "$1")" "RemoveTracks:" >"$work/pipe.log" 2>&1
  grep -q "BatchCommand finished: OK" "$work/pipe.log" || cat "$work/pipe.log"
}

#------------------------------------------------------------------------------
startAudacity first
shot start
registryOk() { # VALID/ENABLED of the plug-in with the given URI in Audacity's registry
  awk -v path="Path=$1" '$0 == path { found = 1 } found && /^Enabled=/ { e = $0 } found && /^Valid=/ { print e, $0; exit }' \
    "$XDG_CONFIG_HOME/audacity/pluginregistry.cfg" | grep -qx "Enabled=1 Valid=1"
}
check "stereo plug-in passes Audacity's plug-in check" registryOk "$uri"
check "mono plug-in passes Audacity's plug-in check" registryOk "$uri/mono"
incompatible=$(awk -F= '/^Path=/ { p = $2 } /^Valid=0/ { print p }' "$XDG_CONFIG_HOME/audacity/pluginregistry.cfg" | paste -sd' ')
echo "     Audacity found incompatible: ${incompatible:-nothing}"
# The "New Plugins" message, if any, goes with its Continue button.
if window=$(xdotool search --onlyvisible --name '^New Plugins$' 2>/dev/null | head -1) && [ -n "$window" ]; then
  xdotool windowactivate --sync "$window" key Return 2>/dev/null || true
fi

# Audacity checks new plug-ins in processes of its own, which load the
# scripting module too: each removes and makes again the pipes the first
# process waits on, which then never connects. At the next start there is
# nothing new to check.
stopAudacity
startAudacity second

pipe "GetInfo: Type=Menus Format=Brief" >"$work/menus.log"
# Items under the top-level Effect menu, each ending in its plug-in's URI.
inEffectMenu() {
  awk -v uri="_$1\"" '/^ *0 0 / { top = ($3 == "\"Effect\"") } top && index($0, uri) { found = 1 } END { exit !found }' "$work/menus.log"
}
check "both plug-ins in the Effect menu" eval 'inEffectMenu "$uri" && inEffectMenu "$uri/mono"'

applyTo "$work/in2.wav" ZeriZa-rirod "$allAt70" "$work/audacity2.wav"
applyTo "$work/in1.wav" ZeriZa-rirodMono "$allAt70" "$work/audacity1.wav"
stereoFigure=$(compare "$work/audacity2.wav" "$work/render2.wav") && stereoSame=true || stereoSame=false
monoFigure=$(compare "$work/audacity1.wav" "$work/render1.wav") && monoSame=true || monoSame=false
echo "     stereo: $stereoFigure; mono: $monoFigure"
echo "     zeri-render at Amount 70 against the default 50: $(compare "$work/render2.wav" "$work/default2.wav" || true)"
check "Amount 70 by scripting renders as zeri-render --amount 70 (stereo)" $stereoSame
check "Amount 70 by scripting renders as zeri-render --amount 70 (mono)" $monoSame
# Whether Audacity hands scripted parameters to any LV2 effect at all (3.2
# takes them for none: audacity/audacity issue 3821, "Settings unavailable
# for LV2 effects in macros"; a preset, below, is the way in): Debian's
# MDA Overdrive at Drive 0, Output 0.1 and at Drive 1, Output 1 (its ports'
# names and ranges), which must sound different.
hostIgnores=false
if inEffectMenu "http://drobilla.net/plugins/mda/Overdrive"; then
  applyTo "$work/in2.wav" MdaOverdrive 'Drive=0 Muffle=0 Output=0.1' "$work/overdrive-a.wav"
  applyTo "$work/in2.wav" MdaOverdrive 'Drive=1 Muffle=0 Output=1' "$work/overdrive-b.wav"
  if compare "$work/overdrive-a.wav" "$work/overdrive-b.wav" >/dev/null; then
    hostIgnores=true
    echo "     MDA Overdrive renders the same at Drive 0, Output 0.1 and at Drive 1, Output 1: Audacity ignores scripted LV2 parameters"
  else
    echo "     MDA Overdrive takes scripted parameters"
  fi
fi
$stereoSame || echo "     Amount 70 by scripting against the default 50: $(compare "$work/audacity2.wav" "$work/default2.wav" || true)"

# The same again: does Audacity render the same twice?
applyTo "$work/in2.wav" ZeriZa-rirod "$allAt70" "$work/audacity2-again.wav"
echo "     stereo, applied again: $(compare "$work/audacity2-again.wav" "$work/audacity2.wav" || true) (against the first time)"

# Each plug-in on a track of the other width: what comes out (reported only).
applyTo "$work/in2.wav" ZeriZa-rirodMono "$allAt70" "$work/mono-on-stereo.wav"
applyTo "$work/in1.wav" ZeriZa-rirod "$allAt70" "$work/stereo-on-mono.wav"
for f in mono-on-stereo stereo-on-mono; do
  if [ -s "$work/$f.wav" ]; then
    n=$(soxi -c "$work/$f.wav" 2>/dev/null)
    echo "     $f: $n channel(s); against zeri-render of the track at Amount 70: $(compare "$work/$f.wav" "$work/render$n.wav" || true); at the defaults: $(compare "$work/$f.wav" "$work/default$n.wav" || true)"
  else
    echo "     $f: Audacity rendered nothing ($(grep -v '^$' "$work/pipe.log" | tail -1))"
  fi
done

#------------------------------------------------------------------------------
# A user preset: Amount typed as 70 in the effect's dialog, saved through
# "Presets & settings", "Save Preset...". Positions are taken from the
# dialog's corner. The dialog shows Audacity's own controls for our ports, not
# our editor: Debian's Audacity 3.2.4 sets SUIL_MODULE_DIR to an empty path,
# so suil looks for "/libsuil_x11_in_gtk3.so", cannot wrap any X11 editor,
# and Audacity falls back to its controls.
pipe "RemoveTracks:" "Import2: Filename=\"$work/in2.wav\"" "SelectAll:" >/dev/null
main=$(xdotool search --onlyvisible --name '^(Audacity|in2)$' | head -1)
xdotool windowactivate --sync "$main" key alt+c
sleep 0.7
xdotool key Up Right # the last submenu (the maker's), its first item
sleep 0.5
xdotool key Return
dialog=""
for ((i = 0; i < 20; i++)); do
  dialog=$(xdotool search --onlyvisible --name '^Zeri Za-Rirod$' 2>/dev/null | head -1) && [ -n "$dialog" ] && break
  sleep 0.5
done
savedPreset=false
if [ -n "$dialog" ]; then
  sleep 1
  read -r dx dy < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
  xdotool mousemove $((dx + 193)) $((dy + 112)) click --repeat 3 1 # the Amount field
  xdotool key ctrl+a type 70
  xdotool key Tab
  sleep 0.5
  xdotool mousemove $((dx + 81)) $((dy + 21)) click 1 # "Presets & settings"
  sleep 1
  xdotool mousemove $((dx + 82)) $((dy + 82)) click 1 # "Save Preset..."
  sleep 1.5
  xdotool type Seventy
  xdotool key Return
  sleep 1.5
  shot preset-saved
  xdotool key Escape # the effect's dialog closes without applying
  sleep 1
  grep -A1 '/UserPresets/Seventy\]' "$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" | grep -q 'Amount="70"' && savedPreset=true
else
  shot no-dialog
fi
check "a user preset saved in the dialog keeps Amount 70" $savedPreset
echo "     $(grep -A1 '/UserPresets/Seventy\]' "$XDG_CONFIG_HOME/audacity/pluginsettings.cfg" | tail -1)"

# After a restart the preset, applied by name, renders Amount 70.
stopAudacity
startAudacity third
applyTo "$work/in2.wav" ZeriZa-rirod 'Use_Preset="User Preset:Seventy"' "$work/preset.wav"
presetFigure=$(compare "$work/preset.wav" "$work/render2.wav") && presetSame=true || presetSame=false
echo "     preset after a restart: $presetFigure"
check "the preset, applied after a restart, renders as zeri-render --amount 70" $presetSame

if [ -n "${HOLD:-}" ]; then
  echo "DISPLAY=$DISPLAY HOME=$HOME work=$work"
  sleep "$HOLD"
fi

note=""
$hostIgnores && note=" (Audacity ignores scripted parameters of every LV2 effect, ours and MDA's alike)"
echo "Audacity: $passed of $checks checks passed$note"
[ "$passed" = "$checks" ]
