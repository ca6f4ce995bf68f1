#!/usr/bin/env bash
# Installs the build into a temporary prefix and unpacks the Debian package
# built from it into a temporary root (no change to the system), then checks
# both as a user's hosts and shell would find them: the plug-ins load from
# there (the prefix's through the per-user folders' links the README gives),
# zeri-render renders, the manual pages, desktop entry, icons and
# completion are in place. The package itself must pass lintian without errors.
# Usage: install_check.sh BUILD_DIR HOST_TESTS LV2_URI VERSION
set -euo pipefail
build=$(cd "$1" && pwd) host_tests=$2 uri=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zeri-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb="$work/package/zeri-za-rirod_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"), cpack made: $(ls "$work/package")"
dpkg-deb -x "$deb" "$work/root"

# The package: system paths only, dependencies read from the binaries,
# nothing that points back into the build tree.
files=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $1=$2=$3=$4=$5=""; print substr($0, 6) }')
outside=$(grep -vE '^\./usr/(bin|lib/vst3|lib/lv2|share/(applications|icons|man|bash-completion|doc))/' <<<"$files" || true)
[ -z "$outside" ] || fail "the package holds files outside the system paths: $outside"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6" <<<"$depends" || fail "no dependencies read from the binaries: '$depends'"
if grep -rlF "$build" "$work/root" >/dev/null; then
  fail "files in the package name the build tree: $(grep -rlF "$build" "$work/root" | head -3)"
fi
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian finds errors in the package"; }
echo "lintian: $(grep -c '^W:' "$work/lintian.log" || true) warnings, no errors"

# A system-wide copy would be found before the one under test.
[ ! -e "/usr/lib/lv2/Zeri Za-Rirod.lv2" ] ||
  fail "/usr/lib/lv2 holds an installed Zeri Za-Rirod.lv2, which LV2 hosting would load instead: remove the package to run this check"

sox -n -r 48000 -b 24 -c 2 "$work/voice.wav" synth 1 pinknoise vol 0.2

check_installed() {  # PREFIX VST3_FOLDER LV2_FOLDER: where the hosts are to find the plug-ins
  local p=$1 vst3=$2 lv2=$3
  echo "== $p"
  for f in "lib/vst3/Zeri Za-Rirod.vst3/Contents/x86_64-linux/Zeri Za-Rirod.so" "lib/lv2/Zeri Za-Rirod.lv2/manifest.ttl" \
           bin/zeri-render bin/zeri-za-rirod share/man/man1/zeri-render.1.gz share/man/man1/zeri-za-rirod.1.gz \
           share/bash-completion/completions/zeri-render share/icons/hicolor/scalable/apps/zeri-za-rirod.svg; do
    [ -e "$p/$f" ] || fail "$p/$f is missing"
  done

  LV2_PATH="$lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find $uri in $lv2"
  "$here/lv2_bundle_check.sh" "$lv2" "$uri"
  # An X server of its own: without one, the framework would connect to display :0.
  ZERI_HOST_VST3_PATH="$vst3" ZERI_HOST_LV2_PATH="$lv2" xvfb-run -a \
    "$host_tests" --gtest_brief=1 --gtest_filter='-*HostedEditor*' >"$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "the host tests fail on the plug-ins in $vst3 and $lv2"; }
  tail -1 "$work/host.log"

  "$p/bin/zeri-render" "$work/voice.wav" "$work/deessed.wav" --threshold -40 --quiet
  [ "$(soxi -D "$work/deessed.wav")" = "$(soxi -D "$work/voice.wav")" ] || fail "$p/bin/zeri-render wrote no full output"
  rm "$work/deessed.wav"

  "$here/man_page_check.sh" "$p/bin/zeri-render" "$p/share/man/man1/zeri-render.1.gz"
  [ -z "$(LC_ALL=C.UTF-8 man --warnings -l "$p/share/man/man1/zeri-za-rirod.1.gz" 2>&1 >/dev/null)" ] || fail "man warns about zeri-za-rirod.1"
  desktop-file-validate "$p/share/applications/zeri-za-rirod.desktop" || fail "desktop-file-validate refuses the entry"
  local exec
  exec=$(sed -n 's/^Exec=//p' "$p/share/applications/zeri-za-rirod.desktop")
  [ -x "$p/bin/$exec" ] || fail "the desktop entry starts '$exec', which is not in $p/bin"
  for size in 16 22 24 32 48 64 128 256; do
    file "$p/share/icons/hicolor/${size}x${size}/apps/zeri-za-rirod.png" | grep -q "PNG image data, $size x $size" ||
      fail "no ${size}x${size} PNG icon"
  done

  # What Tab offers after "zeri-render --b" and after "--format ".
  local offered
  offered=$(PATH="$p/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/share/bash-completion/completions/zeri-render"
    complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; _zeri_render; echo "${COMPREPLY[*]}"; }
    complete_words zeri-render in.wav out.wav --b
    complete_words zeri-render in.wav -o out --format ""' _ "$p")
  [ "$offered" = $'--bits --block\nwav aiff flac' ] || fail "bash completion offers '$offered'"
  echo "installed copy OK"
}

# The per-user prefix as the README links it into the per-user plug-in folders.
mkdir -p "$work/home/.vst3" "$work/home/.lv2"
ln -s "$work/prefix/lib/vst3/Zeri Za-Rirod.vst3" "$work/home/.vst3/"
ln -s "$work/prefix/lib/lv2/Zeri Za-Rirod.lv2" "$work/home/.lv2/"
check_installed "$work/prefix" "$work/home/.vst3" "$work/home/.lv2"
check_installed "$work/root/usr" "$work/root/usr/lib/vst3" "$work/root/usr/lib/lv2"
