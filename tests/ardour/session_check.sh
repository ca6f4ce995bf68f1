#!/usr/bin/env bash
# Our LV2 plug-in in a headless Ardour 7 (its Lua interpreter, ardour7-lua):
# automation on a control port, export, save and reopen. Run by hand (Ardour
# is too slow and too large for CI):
#
#   apt-get install -y --no-install-recommends ardour jackd2 sox python3
#   tests/ardour/session_check.sh [build dir]
#
# (a Release build of the ZeriZaRirod_LV2 target and of zeri-render; under a
# minute). A session holds a stereo track: Ardour's SinGen (7 kHz, -38 dB)
# into our stereo plug-in, Frequency 7000 and Range 36 set on their ports and
# Amount automated in steps on its port (45, from 2 s 80, from 4 s 20; Play).
# Checks, each printed as "ok" or "FAIL":
#   - the export follows the automation: in each step the level equals, to
#     0.01 dB, what zeri-render gives a 7 kHz sine at -38 dB at that Amount
#     (the steps and the default 50 give different levels, so a lane Ardour ignored would show);
#   - the session saved and opened again holds the port values (Frequency,
#     Range, the automated Amount) and the plug-in's state: the XML under
#     its state key has Frequency 7000 and Range 36, and the reopened
#     session exports the same levels (SinGen's phase differs);
#   - how Ardour places each variant on a mono track (reported only).
# It ends with "Ardour: N of M checks passed" and fails unless all did.
#
# Ardour runs on a private JACK server with the dummy driver, with its
# configuration and the session in a temporary HOME that is removed at the
# end (KEEP=dir keeps them).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
bundle="$build/ZeriZaRirod_artefacts/Release/LV2/Zeri Za-Rirod.lv2"
render=$build/zeri-render
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle"; exit 2; }
[ -x "$render" ] || { echo "no zeri-render at $render"; exit 2; }

work=$(mktemp -d /tmp/zeri-ardour-session.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.lv2" "$XDG_CONFIG_HOME/ardour7/export" "$work/out"
ln -s "$bundle" "$HOME/.lv2/"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] && cp -r "$work"/* "$KEEP/" 2>/dev/null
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

# An export preset: Ardour's own 32-bit float WAV format, no dither, no
# normalising.
preset=6f0e3f3c-2b51-4c47-9f35-7d1a2f3e9b10
cat >"$XDG_CONFIG_HOME/ardour7/export/float.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="Float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
</ExportPreset>
EOF

export JACK_DEFAULT_SERVER="zeri-session-$$" JACK_NO_AUDIO_RESERVATION=1
startJack() {
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >>"$work/jack.log" 2>&1 &
  pids+=($!)
  sleep 2
}

# One stage of the Lua script, on a JACK server of its own (the server may
# end with the client). On a busy machine the dummy server now and then
# drops the client or its export: such a stage runs again from the start.
lua() {
  local stage=$1 folder=$2
  for attempt in 1 2 3; do
    startJack
    if timeout 180 ardour7-lua "$here/automation_session.lua" "$@" >"$work/lua-$stage.log" 2>&1; then
      kill "${pids[-1]}" 2>/dev/null || true
      wait "${pids[-1]}" 2>/dev/null || true
      return 0
    fi
    echo "     attempt $attempt of $stage: $(grep -E 'Error|HALTED' "$work/lua-$stage.log" | head -1)"
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
    [ "$stage" = reopen ] || rm -rf "$folder"
  done
  grep -v '^$' "$work/lua-$stage.log" | tail -5
  echo "ardour7-lua $stage failed"
  exit 1
}

lua make "$work/session" zeri "$preset" "$work/out"
lua reopen "$work/session" zeri "$preset" "$work/out"
lua mono "$work/mono" mono

# What zeri-render gives the same sine at each Amount of the lane.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/sine.wav" synth 6 sine 7000 vol "$(python3 -c 'print(10 ** (-38 / 20))')"
for amount in 45 80 20 50; do
  "$render" "$work/sine.wav" "$work/render$amount.wav" --amount "$amount" --frequency 7000 --range 36 --bits 32f --dither none --quiet
done

levels=$(python3 - "$work" <<'PY'
import array, math, subprocess, sys
work = sys.argv[1]
def left(path):
    raw = subprocess.run(["sox", path, "-t", "f32", "-", "remix", "1"], capture_output=True, check=True).stdout
    return array.array("f", raw)
def level(x, t0, t1):
    part = x[int(t0 * 48000):int(t1 * 48000)]
    return 20 * math.log10(math.sqrt(sum(v * v for v in part) / len(part)))
ardour = left(f"{work}/out/automated.wav")
worst = 0.0
for t0, t1, amount in ((0.8, 1.9, 45), (2.8, 3.9, 80), (4.8, 5.9, 20)):
    a, z = level(ardour, t0, t1), level(left(f"{work}/render{amount}.wav"), t0, t1)
    worst = max(worst, abs(a - z))
    print(f"{t0}-{t1} s, Amount {amount}: Ardour {a:.3f} dB, zeri-render {z:.3f} dB")
print(f"(the default Amount 50 would give {level(left(f'{work}/render50.wav'), 0.8, 1.9):.3f} dB)")
print(f"worst {worst:.4f}")
PY
)
echo "$levels" | sed 's/^/     /'
worst=$(echo "$levels" | sed -n 's/^worst //p')
check "the export follows Amount's automation (within 0.01 dB of zeri-render)" python3 -c "import sys; sys.exit(not $worst <= 0.01)"

grep '^ports\|^value' "$work/lua-make.log" | sed 's/^/     made:     /'
grep '^ports\|^value' "$work/lua-reopen.log" | sed 's/^/     reopened: /'
portsKept() {
  local made reopened
  made=$(grep '^ports' "$work/lua-make.log" | sed 's/amount=[^ ]*//')
  reopened=$(grep '^ports' "$work/lua-reopen.log" | sed 's/amount=[^ ]*//')
  [ -n "$made" ] && [ "$made" = "$reopened" ] && grep -q 'frequency=7000 .*range=36 ' <<<"$reopened" &&
    [ "$(grep 'automation-state' "$work/lua-make.log")" = "$(grep 'automation-state' "$work/lua-reopen.log")" ]
}
check "the reopened session holds the port values and Amount's lane" portsKept

# The plug-in's own state in the session: the newest state.ttl Ardour wrote
# (each save writes a new folder) holds the XML under our state key.
stateXml() {
  local newest
  newest=$(ls -t "$work"/session/plugins/*/state*/state.ttl 2>/dev/null | head -1)
  [ -n "$newest" ] || return 1
  python3 - "$newest" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'zeri-za-rirod#state>\s*"""(.*?)"""', text, re.S) or re.search(r'zeri-za-rirod#state>\s*"(.*?)"', text, re.S)
if not m:
    sys.exit(1)
xml = m.group(1).encode().decode("unicode_escape")
ok = re.search(r'id="frequency" value="7000', xml) and re.search(r'id="range" value="36', xml)
print(re.sub(r"\s+", " ", xml)[:160])
sys.exit(0 if ok else 1)
PY
}
if xml=$(stateXml); then stateOk=true; else stateOk=false; fi
echo "     state XML: ${xml:-none found}"
check "the saved plug-in state (the XML under #state) holds Frequency 7000 and Range 36" $stateOk

# SinGen's phase runs on from whatever the engine played before, so the two
# exports are compared by their level in every 100 ms.
sameLevels() {
  python3 - "$work/out/automated.wav" "$work/out/reopened.wav" <<'PY'
import array, math, subprocess, sys
def left(path):
    return array.array("f", subprocess.run(["sox", path, "-t", "f32", "-", "remix", "1"], capture_output=True, check=True).stdout)
def levels(x):
    return [20 * math.log10(math.sqrt(sum(v * v for v in x[i:i + 4800]) / 4800) + 1e-30) for i in range(0, len(x) - 4799, 4800)]
a, b = levels(left(sys.argv[1])), levels(left(sys.argv[2]))
worst = max(abs(p - q) for p, q in zip(a, b))
print(f"     reopened against first export: {len(a)} windows of 100 ms, largest level difference {worst:.4f} dB")
sys.exit(0 if len(a) == len(b) and worst <= 0.01 else 1)
PY
}
check "the reopened session exports the same levels (within 0.01 dB in every 100 ms)" sameLevels

grep '^io' "$work/lua-mono.log" | sed 's/^/     /'

echo "Ardour: $passed of $checks checks passed"
[ "$passed" = "$checks" ]
