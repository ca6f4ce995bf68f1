#!/usr/bin/env bash
# Installs the Debian packages the project needs, by need:
#   bash scripts/setup.sh           configuring the project, building zeri-render
#                                   and running the demo (scripts/demo.sh)
#   bash scripts/setup.sh --tests   that, and what the test suite, its sanitizer
#                                   and fuzzing stages and the peer comparison use
#                                   (scripts/test.sh asks for this)
# Idempotent: only missing packages are installed, and the package lists are
# refreshed only when something has to be installed. The package manager's
# output goes to a log file ($SETUP_LOG, by default zeri-setup.log in $TMPDIR
# or /tmp); the terminal gets one line, and the log's last lines if the
# install fails.
set -euo pipefail

with_tests=0
for arg in "$@"; do
  case $arg in
    --tests) with_tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done

# Configuring the project looks for all of these (the test and benchmark
# libraries, lilv for the LV2 tests and the icon's SVG converter included), so the demo's build needs
# them too. The framework's
# package brings GTK, WebKit, curl and OpenGL headers along by itself; the
# build uses none of them.
packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source lv2-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libxrender-dev libxtst-dev
  libflac-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev
  libebur128-dev libmp3lame0
  libgtest-dev libgmock-dev libbenchmark-dev librsvg2-bin liblilv-dev
  espeak-ng sox fonts-dejavu-core
)

# Only the tests, the robustness stages and the peer comparison use these.
test_packages=(
  git python3
  lilv-utils jalv lv2file pipewire-bin
  xvfb xauth openbox x11-utils
  valgrind clang libclang-rt-14-dev
  calf-plugins mda-lv2
  dpkg-dev lintian desktop-file-utils man-db bash-completion
  slurm-wlm munge iproute2
)
what="the build and the demo"
if [ "$with_tests" = 1 ]; then
  packages+=("${test_packages[@]}")
  what="the build, the demo and the tests"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages for $what present"
  exit 0
fi

log=${SETUP_LOG:-${TMPDIR:-/tmp}/zeri-setup.log}
: >"$log"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another install on the same machine holds the package manager's lock for a
# while; waiting for it beats failing.
apt=(apt-get -o DPkg::Lock::Timeout=600)

install_missing() {
  echo "== refreshing the package lists" && "${SUDO[@]}" "${apt[@]}" update \
    && echo "== installing ${missing[*]}" \
    && "${SUDO[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

start=$SECONDS
count="${#missing[@]} packages"
if [ ${#missing[@]} -eq 1 ]; then count="1 package"; fi
echo "setup: installing $count for $what (the package manager's output: $log)"
if ! install_missing >>"$log" 2>&1; then
  echo "setup: failed after $((SECONDS - start)) s; the log's last lines:" >&2
  tail -n 25 "$log" >&2
  exit 1
fi
