#!/usr/bin/env bash
# The manual page renders without a warning and describes, as an entry of its
# own, every option that zeri-render --help lists.
# Usage: man_page_check.sh ZERI_RENDER MAN_PAGE
set -euo pipefail
render=$1 page=$2
fail() { echo "FAIL: $*"; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=120 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=120 man -E UTF-8 -l "$page" 2>/dev/null)

# The options as a shell completion reads them from the help (dist/zeri-render.bash).
options=$("$render" --help | grep -oE -- '(^|[ [])--?[a-z][a-z0-9-]*' | tr -d ' [' | sort -u)
grep -qx -- "--shard" <<<"$options" || fail "no options read from --help: has its layout changed?"

missing=()
for option in $options; do
  # An entry starts its line, alone or after its short form ("-h, --help").
  grep -qE -- "^ +(-[a-z], )?$option( |,|$)" <<<"$text" || missing+=("$option")
done
[ ${#missing[@]} -eq 0 ] || fail "$page has no entry for ${missing[*]}, which --help lists"
echo "manual page OK: $(wc -w <<<"$options") options from --help described"
