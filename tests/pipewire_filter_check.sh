#!/usr/bin/env bash
# PipeWire's filter-chain runs our mono plug-in as the de-essed microphone
# recipe (dist/pipewire/zeri-mic.conf) sets it up, on a private PipeWire with
# no sound card: hissy bursts played into the chain and recorded from it come
# out as zeri-render renders them at the recipe's control values.
#
# The graph runs at 48 kHz in float from file to file, so nothing resamples or
# converts, and the plug-in's output does not depend on the block length: the
# recording must equal the render on every sample once its leading silence is
# trimmed. PipeWire here runs without realtime scheduling on a machine that may
# be busy, and a cycle it misses drops or repeats a whole quantum of the
# stream; such a run is told apart (the first difference sits on a quantum's
# edge) and tried again, up to three runs in all.
#
# Usage: pipewire_filter_check.sh BUNDLE_PARENT_DIR URI ZERI_RENDER RECIPE
# Exits 77 when PipeWire itself cannot run here.
set -euo pipefail
dir=$(cd "$1" && pwd) uri=$2 render=$3 recipe=$4
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

for tool in pipewire pw-play pw-record pw-link; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages pipewire-bin, libpipewire-0.3-modules)"
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's or the system's: own runtime folder (so its own
# socket), own home and config, no D-Bus, no session manager.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run PIPEWIRE_RUNTIME_DIR=$work/run
export HOME=$work XDG_CONFIG_HOME=$work/config LV2_PATH=$dir
unset PIPEWIRE_REMOTE PIPEWIRE_CORE PIPEWIRE_CONFIG_DIR DBUS_SESSION_BUS_ADDRESS
# An audio server has no window to show, and Xlib ends the whole process when
# a display it opened goes away: the plug-in must open none. A listener stands
# where display :65535 would be and notes every connection.
python3 - "$work/x-connections" <<'EOF' &
import socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind("\0/tmp/.X11-unix/X65535")
listener.listen(8)
open(sys.argv[1], "w").close()
while True:
    connection, _ = listener.accept()
    with open(sys.argv[1], "a") as log:
        log.write("connected\n")
    connection.close()
EOF
pids+=($!)
for _ in $(seq 50); do [ -e "$work/x-connections" ] && break; sleep 0.1; done
[ -e "$work/x-connections" ] || fail "cannot listen where display :65535 would be"
export DISPLAY=:65535

# The recipe's graph, as shipped, and its control values as zeri-render options.
python3 - "$recipe" "$work/graph.conf" "$work/render-args" "$uri/mono" <<'EOF'
import re, sys
recipe, graph_out, args_out, uri = sys.argv[1:]
text = open(recipe).read()
start = text.index("filter.graph")
open_at = text.index("{", start)
depth = 0
for i in range(open_at, len(text)):
    depth += {"{": 1, "}": -1}.get(text[i], 0)
    if depth == 0:
        break
graph = text[start:i + 1]
if f'plugin = "{uri}"' not in graph:
    sys.exit(f"the recipe's graph does not name {uri}")
controls = re.search(r"control\s*=\s*\{([^}]*)\}", graph).group(1)
pairs = re.findall(r'"?(\w+)"?\s*=\s*(-?[0-9.]+)', controls)
open(graph_out, "w").write(graph + "\n")
open(args_out, "w").write("".join(f"--{k}\n{v}\n" for k, v in pairs))
EOF
mapfile -t render_args <"$work/render-args"

# Without a session manager the streams' ports are laid out by the streams
# themselves and linked by pw-link below. A long quantum (170 ms) leaves a
# busy machine room before a cycle is missed.
ports='adapter.auto-port-config = { mode = dsp monitor = false control = false position = preserve }'
cat >"$work/zeri-check.conf" <<EOF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    mem.allow-mlock = false
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = 8192
    default.clock.min-quantum = 8192
    default.clock.max-quantum = 8192
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "De-essed microphone"
            audio.rate = 48000
            audio.channels = 1
            audio.position = [ MONO ]
            $(cat "$work/graph.conf")
            capture.props = { node.name = zeri_in media.class = Audio/Sink $ports }
            playback.props = { node.name = zeri_out media.class = Audio/Source $ports }
        }
    }
]
# No sound card: a timer drives the graph.
context.objects = [
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 }
    }
]
EOF

# A steady low tone (the voice's body) with four bursts of 4-10 kHz hiss at
# rising levels; digital silence first, so the recording lines up on its first
# sample that is not zero.
synth() { sox -n -r 48000 -c 1 -b 32 -e floating-point "$@"; }
bursts=()
for gain in -34 -22 -14 -8; do
  synth "$work/b$gain.wav" synth 0.4 whitenoise sinc 4000-10000 gain "$gain" pad 0 0.3 2>/dev/null
  bursts+=("$work/b$gain.wav")
done
sox "${bursts[@]}" "$work/hiss.wav"
synth "$work/tone.wav" synth 2.8 sine 180 gain -16
sox -m "$work/hiss.wav" "$work/tone.wav" "$work/in.wav" pad 0.25 0.25
"$render" "$work/in.wav" "$work/render.wav" "${render_args[@]}" --bits 32f --dither none --quiet

start_pipewire() {
  rm -f "$work/run/pipewire-0"
  pipewire -c "$work/zeri-check.conf" >"$work/pipewire.log" 2>&1 &
  daemon=$!
  pids+=("$daemon")
  for _ in $(seq 50); do
    [ -S "$work/run/pipewire-0" ] && timeout 5 pw-link -o 2>/dev/null | grep -q '^zeri_out:' && return 0
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
  done
  if grep -qi 'filter-chain\|lv2\|zeri' "$work/pipewire.log"; then
    cat "$work/pipewire.log"
    fail "PipeWire started but its filter-chain did not come up with $uri/mono"
  fi
  cat "$work/pipewire.log"
  skip "PipeWire cannot run here (no socket or daemon exited within 5 s; log above)"
}

stop_pipewire() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
}

# Plays in.wav through the chain into out.wav.
play_through_chain() {
  rm -f "$work/out.wav"
  timeout 12 pw-record --target 0 -P "{ node.name = zeri_check_rec $ports }" \
    --rate 48000 --channels 1 --format f32 "$work/out.wav" 2>"$work/record.log" &
  local rec=$!
  pids+=("$rec")
  timeout 10 pw-play --target 0 -P "{ node.name = zeri_check_play $ports }" "$work/in.wav" 2>"$work/play.log" &
  local play=$!
  pids+=("$play")
  for _ in $(seq 50); do
    timeout 5 pw-link -o 2>/dev/null | grep -q '^zeri_check_play:' &&
      timeout 5 pw-link -i 2>/dev/null | grep -q '^zeri_check_rec:' && break
    sleep 0.1
  done
  # The recorder first, so the chain's output is kept from its first sample.
  timeout 5 pw-link zeri_out:capture_MONO zeri_check_rec:input_MONO ||
    fail "cannot link the chain to the recorder"
  timeout 5 pw-link zeri_check_play:output_MONO zeri_in:playback_MONO ||
    fail "cannot link the player to the chain"
  wait "$play" || { cat "$work/play.log"; fail "pw-play did not finish within 10 s"; }
  # Two quanta of the chain's latency and one more to spare.
  sleep 0.6
  kill -INT "$rec" 2>/dev/null || true
  wait "$rec" || true
  [ -s "$work/out.wav" ] || { cat "$work/record.log"; fail "pw-record wrote nothing"; }
}

compare() {
  python3 - "$work" <<'EOF'
import array, math, subprocess, sys
work = sys.argv[1]
def samples(name):
    raw = subprocess.run(["sox", f"{work}/{name}.wav", "-t", "f32", "-"],
                         capture_output=True, check=True).stdout
    a = array.array("f"); a.frombytes(raw); return a
inp, ref, out = samples("in"), samples("render"), samples("out")
def first_sound(a):
    return next((i for i, v in enumerate(a) if v != 0.0), None)
lead = first_sound(ref)
got = first_sound(out)
if lead is None or first_sound(inp) != lead:
    sys.exit("the reference render does not start where the input does")
if got is None:
    print("the recording is silent"); sys.exit(2)
shift = got - lead
out = out[shift:shift + len(ref)]
if len(out) < len(ref):
    print(f"the recording ends {len(ref) - len(out)} samples early"); sys.exit(2)

# Hiss level per burst (above 4 kHz, two Butterworth high-passes in series).
def highpass(a, fc=4000.0, rate=48000.0):
    w = 2 * math.pi * fc / rate; alpha = math.sin(w) / math.sqrt(2); c = math.cos(w)
    b0, b1, b2 = (1 + c) / 2, -(1 + c), (1 + c) / 2
    a0, a1, a2 = 1 + alpha, -2 * c, 1 - alpha
    for _ in range(2):
        y = []; x1 = x2 = y1 = y2 = 0.0
        for x in a:
            v = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0
            x2, x1, y2, y1 = x1, x, y1, v
            y.append(v)
        a = y
    return a
def db(a):
    return 10 * math.log10(sum(v * v for v in a) / len(a) + 1e-30)
hi = [highpass(s) for s in (inp, ref, out)]
print("burst  hiss in  zeri-render  PipeWire   (dB above 4 kHz)")
drops = []
for k, gain in enumerate((-34, -22, -14, -8)):
    s = lead + int(48000 * (0.7 * k + 0.05)); e = s + int(48000 * 0.3)
    levels = [db(h[s:e]) for h in hi]
    drops.append((levels[0] - levels[1], levels[0] - levels[2]))
    print(f"{gain:>5}  {levels[0]:7.2f}  {levels[1]:11.2f}  {levels[2]:8.2f}")
if drops[-1][0] < 3:
    sys.exit("zeri-render left the loudest burst's hiss within 3 dB: no de-essing to compare")

diff = [i for i in range(len(ref)) if out[i] != ref[i]]
if not diff:
    print(f"the recording equals zeri-render on all {len(ref)} samples "
          f"(chain latency {shift} samples)")
    sys.exit(0)
worst = max(abs(out[i] - ref[i]) for i in diff)
# pw-play starts the file on a cycle's edge, so an input sample's place in
# its quantum is its index modulo the quantum.
into = diff[0] % 8192
print(f"{len(diff)} of {len(ref)} samples differ from zeri-render, the first at {diff[0]} "
      f"({into} into a quantum), largest difference {worst:.3g}")
sys.exit(2 if into == 0 else 1)
EOF
}

for attempt in 1 2 3; do
  start_pipewire
  play_through_chain
  stop_pipewire
  [ ! -s "$work/x-connections" ] ||
    fail "the plug-in opened an X display inside PipeWire (DISPLAY=$DISPLAY)"
  set +e
  compare
  verdict=$?
  set -e
  case $verdict in
    0) exit 0 ;;
    2) echo "run $attempt: PipeWire missed a cycle (a quantum dropped or repeated); running again" ;;
    *) fail "the recording through PipeWire's filter-chain differs from zeri-render ${render_args[*]}" ;;
  esac
done
fail "three runs in a row missed a cycle; the machine is too busy to tell"
