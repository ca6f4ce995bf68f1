#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: installs what it needs,
# builds everything (plug-in bundles included) and runs CTest. Ends with a
# table of each stage's time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

stage_begin "set-up"
bash scripts/setup.sh --tests
stage_end

BUILD_DIR=${BUILD_DIR:-build}
stage_begin "Release build"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR"
stage_end

# Sanitizer builds, fuzzing and the concurrent stress (SKIP_ROBUSTNESS=1 skips
# them); they add their own stages to the table.
if [ "${SKIP_ROBUSTNESS:-0}" != 1 ]; then
  bash scripts/robustness.sh
fi

# Last, so the run ends with CTest's summary of the whole suite (and the
# table). Every test is its own process with its own temporary folders, so
# they run on all cores.
stage_begin "CTest"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -j"$(nproc)"
stage_end
