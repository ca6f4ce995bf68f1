# Stage timing, sourced by test.sh and robustness.sh. Each stage's wall time
# and the CPU time its processes used are appended to $ZERI_STAGE_TIMES
# ("seconds<TAB>cpu seconds<TAB>stage" lines); the script that started the
# file prints them all as one table when it exits, failed or not, so the next
# slow step shows itself. The CPU time tells a slow step from a busy machine:
# on a machine shared with other work the wall time grows, the CPU time not.

if [ -z "${ZERI_STAGE_TIMES:-}" ]; then
  ZERI_STAGE_TIMES=$(mktemp "${TMPDIR:-/tmp}/zeri-stages.XXXXXX")
  export ZERI_STAGE_TIMES
  stages_owner=1
else
  stages_owner=0
fi
stage_name=""

# User plus system seconds of every finished child process so far, into
# $children_cpu_now. `times` must run in this shell: a subshell has its own.
children_cpu() {
  local user sys
  { times; } >"$ZERI_STAGE_TIMES.cpu"
  read -r user sys < <(sed -n 2p "$ZERI_STAGE_TIMES.cpu")
  children_cpu_now=$(awk -v u="$user" -v s="$sys" 'BEGIN { split(u, a, "m"); split(s, b, "m")
    printf "%d", a[1] * 60 + a[2] + b[1] * 60 + b[2] }')
}

stage_begin() {
  stage_name=$1
  stage_start=$SECONDS
  children_cpu
  stage_cpu_start=$children_cpu_now
  echo "== $stage_name ($(date -u +%T))"
}

stage_end() {
  children_cpu
  local took=$((SECONDS - stage_start)) cpu=$((children_cpu_now - stage_cpu_start))
  printf '%s\t%s\t%s\n' "$took" "$cpu" "$stage_name" >>"$ZERI_STAGE_TIMES"
  echo "== $stage_name took $took s ($cpu s of CPU)"
  stage_name=""
}

stages_on_exit() {
  local status=$?
  if [ -n "$stage_name" ]; then
    children_cpu
    printf '%s\t%s\t%s\n' "$((SECONDS - stage_start))" "$((children_cpu_now - stage_cpu_start))" "$stage_name (failed)" >>"$ZERI_STAGE_TIMES"
  fi
  if [ "$stages_owner" = 1 ]; then
    echo "== stage times (wall; CPU of the stage's processes)"
    awk -F'\t' '{ printf "  %-52s %6d s  %3d:%02d  %6d s CPU\n", $3, $1, $1 / 60, $1 % 60, $2; total += $1; cpu += $2 }
                END { printf "  %-52s %6d s  %3d:%02d  %6d s CPU\n", "total", total, total / 60, total % 60, cpu }' "$ZERI_STAGE_TIMES"
    rm -f "$ZERI_STAGE_TIMES" "$ZERI_STAGE_TIMES.cpu"
  fi
  return $status
}
trap stages_on_exit EXIT
