# Stage timing, sourced by test.sh and robustness.sh. Each stage's time is
# appended to $ZERI_STAGE_TIMES ("seconds<TAB>stage" lines); the script that
# started the file prints them all as one table when it exits, failed or not,
# so the next slow step shows itself.

if [ -z "${ZERI_STAGE_TIMES:-}" ]; then
  ZERI_STAGE_TIMES=$(mktemp "${TMPDIR:-/tmp}/zeri-stages.XXXXXX")
  export ZERI_STAGE_TIMES
  stages_owner=1
else
  stages_owner=0
fi
stage_name=""

stage_begin() {
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name ($(date -u +%T))"
}

stage_end() {
  local took=$((SECONDS - stage_start))
  printf '%s\t%s\n' "$took" "$stage_name" >>"$ZERI_STAGE_TIMES"
  echo "== $stage_name took $took s"
  stage_name=""
}

stages_on_exit() {
  local status=$?
  if [ -n "$stage_name" ]; then
    printf '%s\t%s\n' "$((SECONDS - stage_start))" "$stage_name (failed)" >>"$ZERI_STAGE_TIMES"
  fi
  if [ "$stages_owner" = 1 ]; then
    echo "== stage times"
    awk -F'\t' '{ printf "  %-44s %6d s  %3d:%02d\n", $2, $1, $1 / 60, $1 % 60; total += $1 }
                END { printf "  %-44s %6d s  %3d:%02d\n", "total", total, total / 60, total % 60 }' "$ZERI_STAGE_TIMES"
    rm -f "$ZERI_STAGE_TIMES"
  fi
  return $status
}
trap stages_on_exit EXIT
