#!/usr/bin/env bash
# Robustness stages, run by scripts/test.sh after the ordinary suite:
#   1. clang with AddressSanitizer + UndefinedBehaviorSanitizer (and libFuzzer's
#      coverage instrumentation, so one build serves both): the test suites,
#      the VST3 and LV2 bundles built in this tree and loaded by the host
#      tests (editors opened and closed included) and our LV2 plug-in and its
#      editor in a host built on lilv, then every fuzz target for
#      FUZZ_SECONDS each;
#   2. ThreadSanitizer: the concurrent stress tests, one with the editor open,
#      and the renderer's reading and writing threads, one file's and a
#      batch's (that tree builds only these tests).
# Any sanitizer report or broken fuzz invariant fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
ASAN_DIR=${ASAN_DIR:-build-asan}
TSAN_DIR=${TSAN_DIR:-build-tsan}
supp=$PWD/sanitizers
fuzz_targets=(fuzz_state_blob fuzz_preset_file fuzz_render_preset fuzz_preset_name fuzz_value_text)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp

stage_begin "ASan/UBSan build"
CC=clang CXX=clang++ cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZERI_SANITIZE=address,undefined -DZERI_FUZZ=ON >/dev/null
cmake --build "$ASAN_DIR" --target zeri_tests zeri_render_tests zeri_host_tests zeri_lv2_tests zeri_lv2_editor_tests \
  "${fuzz_targets[@]}"
stage_end

stage_begin "ASan/UBSan test suite"
# Windows, menus and dialogs need an X server.
xvfb=(xvfb-run -a -s "-screen 0 1920x1055x24")
"${xvfb[@]}" "$ASAN_DIR/tests/zeri_tests" --gtest_brief=1
"$ASAN_DIR/tests/zeri_render_tests" --gtest_brief=1
# A fault that only shows through a plug-in wrapper shows here, and in our
# LV2 plug-in and its editor as a host built on lilv runs them.
"${xvfb[@]}" "$ASAN_DIR/tests/host/zeri_host_tests_artefacts/RelWithDebInfo/zeri_host_tests" --gtest_brief=1
"$ASAN_DIR/tests/zeri_lv2_tests" --gtest_brief=1
"${xvfb[@]}" "$ASAN_DIR/tests/zeri_lv2_editor_tests" --gtest_brief=1
stage_end

# Each target fuzzes for FUZZ_SECONDS in a process of its own, one per core
# (FUZZ_JOBS): every target gets its whole time, and no core sits idle.
fuzz_jobs=${FUZZ_JOBS:-$(nproc)}
fuzz_logs="$ASAN_DIR/fuzz-logs"
fuzz_one() {
  local target=$1 status=0
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  local work="$ASAN_DIR/fuzz-corpus/$target"
  mkdir -p "$work"
  "$ASAN_DIR/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$ASAN_DIR/fuzz-crashes/$target-" "$work" "fuzz/corpus/$target" \
    >"$fuzz_logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$fuzz_logs/$target.status"
}

stage_begin "fuzzing ${#fuzz_targets[@]} targets for $FUZZ_SECONDS s each, $fuzz_jobs at a time"
rm -rf "$fuzz_logs"
mkdir -p "$fuzz_logs" "$ASAN_DIR/fuzz-crashes"
for target in "${fuzz_targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$fuzz_jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait
fuzz_failed=0
for target in "${fuzz_targets[@]}"; do
  status=$(cat "$fuzz_logs/$target.status" 2>/dev/null || echo "no status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz_logs/$target.log" | tail -n 1)
  if [ "$status" = 0 ]; then
    echo "   $target: ${runs:-?} inputs, no fault"
  else
    echo "   $target: FAILED (exit status $status); the last lines of $fuzz_logs/$target.log:"
    tail -n 60 "$fuzz_logs/$target.log"
    fuzz_failed=1
  fi
done
[ "$fuzz_failed" = 0 ]
stage_end

stage_begin "TSan build"
cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERI_SANITIZE=thread >/dev/null
cmake --build "$TSAN_DIR" --target zeri_stress_tests zeri_render_tests
stage_end

stage_begin "TSan stress"
xvfb-run -a -s "-screen 0 1920x1055x24" "$TSAN_DIR/tests/zeri_stress_tests" --gtest_filter='Stress*'
"$TSAN_DIR/tests/zeri_render_tests" --gtest_filter='RenderPipeline.*:Render.AnInterrupted*:BatchRender.*'
stage_end
