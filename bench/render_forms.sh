#!/usr/bin/env bash
# The zeri-render command's forms, timed from start to exit on one long
# file, for one or two builds side by side (before and after a change) and
# ffmpeg's deesser when ffmpeg is on PATH:
#
#   bench/render_forms.sh [--minutes M] [--rounds R] ZERI_RENDER [OLD_ZERI_RENDER]
#
# The file is the demo's kind of audio (espeak-ng's voice, 48 kHz 24-bit
# stereo) repeated to M minutes (default 10). The forms alternate, R rounds
# (default 5), so all see the same load; each cell is the best wall-clock
# time of the rounds (a shared machine only ever makes it longer) and the
# median CPU time (user and system). Prints figures and ratios, never limits.
set -euo pipefail

minutes=10 rounds=5
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { sed -n 2,12p "$0" >&2; exit 2; }
builds=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/render-forms-XXXXXX")
trap 'rm -rf "$work"' EXIT

espeak-ng -v en-us -s 150 -w "$work/voice.wav" \
  "She sells seashells by the seashore. Six sticky skeletons sat still, sipping sweet sodas."
sox "$work/voice.wav" -r 48000 -c 2 -b 24 "$work/tile.wav" rate -v 48000 norm -20
tile=$(soxi -D "$work/tile.wav")
repeats=$(awk -v m="$minutes" -v t="$tile" 'BEGIN { printf "%d", m * 60 / t }')
sox "$work/tile.wav" "$work/in.wav" repeat "$repeats"

forms=("--quiet" "" "--threshold auto" "--loudness")
names=("--quiet" "default form" "--threshold auto" "--loudness")

# One run: "wall cpu" in seconds.
run() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time"
}

declare -A walls cpus
for ((r = 0; r < rounds; ++r)); do
  for b in "${!builds[@]}"; do
    for f in "${!forms[@]}"; do
      read -r wall cpu < <(run "${builds[$b]}" "$work/in.wav" "$work/out.wav" ${forms[$f]})
      walls[$b,$f]+="$wall "
      cpus[$b,$f]+="$cpu "
    done
  done
  if command -v ffmpeg >/dev/null; then
    read -r wall cpu < <(run ffmpeg -nostdin -y -i "$work/in.wav" -af deesser -c:a pcm_s24le "$work/ff.wav")
    walls[ff]+="$wall "
    cpus[ff]+="$cpu "
  fi
done

best() { tr ' ' '\n' <<<"$1" | grep . | sort -g | head -n 1; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cell() { printf '%s s, CPU %s s' "$(best "$1")" "$(median "$2")"; }

echo "$minutes minutes of 48 kHz 24-bit stereo speech, best wall time of $rounds rounds and median CPU time"
printf '| form |'
for b in "${builds[@]}"; do printf ' %s |' "$b"; done
echo
printf '|---|'
for _ in "${builds[@]}"; do printf -- '---|'; done
echo
for f in "${!forms[@]}"; do
  printf '| %s |' "${names[$f]}"
  for b in "${!builds[@]}"; do printf ' %s |' "$(cell "${walls[$b,$f]}" "${cpus[$b,$f]}")"; done
  echo
done
if [ -n "${walls[ff]:-}" ]; then
  printf '| ffmpeg -af deesser | %s |\n' "$(cell "${walls[ff]}" "${cpus[ff]}")"
  for b in "${!builds[@]}"; do
    awk -v f="$(best "${walls[ff]}")" -v d="$(best "${walls[$b,1]}")" -v n="${builds[$b]}" \
      'BEGIN { printf "ffmpeg deesser / default form of %s: %.2f\n", n, f / d }'
  done
else
  echo "(ffmpeg is not on PATH: no comparison with its deesser)"
fi
for b in "${!builds[@]}"; do
  awk -v q="$(best "${walls[$b,1]}")" -v a="$(best "${walls[$b,2]}")" -v l="$(best "${walls[$b,3]}")" -v n="${builds[$b]}" \
    'BEGIN { printf "%s: --threshold auto / default %.2f, --loudness / default %.2f\n", n, a / q, l / q }'
done
