#!/usr/bin/env bash
# Checks the built LV2 bundle the way a host's scanner sees it (lv2info).
# Usage: lv2_bundle_check.sh BUNDLE_PARENT_DIR URI
set -euo pipefail
dir=$1 uri=$2
fail() { echo "FAIL: $*"; exit 1; }

check() {  # URI NAME AUDIO_SYMBOLS...
  local plugin=$1 name=$2
  shift 2
  local info
  info=$(LV2_PATH="$dir" lv2info "$plugin")
  grep -q "^$plugin\$" <<<"$info" || fail "lv2info does not know $plugin"
  grep -qE "Name: +$name$" <<<"$info" || fail "$plugin: wrong name"
  # Hosts list control ports in port order: the same order as every other format.
  local symbols
  symbols=$(sed -n 's/^\s*Symbol:\s*//p' <<<"$info" | paste -sd,)
  local expected="power,amount,threshold,attack,release,frequency,focus,range,mix,monitor,reduction,$(IFS=,; echo "$*")"
  [ "$symbols" = "$expected" ] || fail "$plugin: ports '$symbols', expected '$expected'"
  grep -q "http://lv2plug.in/ns/extensions/ui#X11UI" <<<"$info" || fail "$plugin: no X11 editor"
  echo "LV2 bundle OK: $plugin"
}

check "$uri" "Zeri Za-Rirod" audio_in_1 audio_in_2 audio_out_1 audio_out_2
check "$uri/mono" "Zeri Za-Rirod Mono" audio_in_1 audio_out_1

# Nothing from the framework's own LV2 client is left in the bundle.
[ "$(ls "$dir"/*.lv2 | sort | paste -sd' ')" = "dsp.ttl manifest.ttl presets.ttl zeri-za-rirod.so" ] ||
  fail "unexpected files in the bundle: $(ls "$dir"/*.lv2 | paste -sd' ')"
