#!/usr/bin/env bash
# lv2file, a command-line LV2 host, sets our control ports by symbol and
# renders a file; the result must equal zeri-render's at the same settings,
# sample for sample (float output, no dither), for the stereo and the mono
# plug-in.
# Usage: lv2file_check.sh BUNDLE_PARENT_DIR URI ZERI_RENDER
set -euo pipefail
dir=$1 uri=$2 render=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export LV2_PATH=$dir HOME=$work XDG_CONFIG_HOME=$work/config

for channels in 2 1; do
  plugin=$uri
  [ "$channels" = 1 ] && plugin=$uri/mono
  # Hiss that comes and goes, as float samples.
  sox -n -r 48000 -c "$channels" -b 32 -e floating-point "$work/in.wav" synth 3 whitenoise tremolo 3 90 gain -15
  lv2file -i "$work/in.wav" -o "$work/lv2file.wav" -p amount:70 -p threshold:-36 "$plugin" >"$work/lv2file.log" 2>&1 ||
    { cat "$work/lv2file.log"; fail "lv2file cannot render through $plugin"; }
  "$render" "$work/in.wav" "$work/render.wav" --amount 70 --threshold -36 --bits 32f --dither none --quiet

  for f in lv2file render; do
    sox "$work/$f.wav" -t f32 "$work/$f.f32" 2>/dev/null
  done
  [ -s "$work/render.f32" ] || fail "zeri-render wrote nothing"
  cmp -s "$work/lv2file.f32" "$work/render.f32" ||
    fail "$plugin via lv2file differs from zeri-render ($(cmp "$work/lv2file.f32" "$work/render.f32" | head -1))"
  # The plug-in did something: the output is not the input.
  sox "$work/in.wav" -t f32 "$work/in.f32" 2>/dev/null
  ! cmp -s "$work/in.f32" "$work/render.f32" || fail "the render left the audio untouched"
  echo "lv2file and zeri-render agree on every sample (${channels}-channel plug-in)"
done
