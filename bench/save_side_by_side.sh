#!/usr/bin/env bash
# A save over an existing project with a 48 MB picture (4000 x 4000 cells), whole process, in two
# builds side by side: "prjtool copy IN OUT" over an OUT an earlier copy left, the two builds' runs in
# turn (A B A B ...), so that a drift of the machine's speed reaches both alike. Prints each run, the
# median of each build and the median of the pair-by-pair ratios A/B.
#   bench/save_side_by_side.sh PRJTOOL_A PRJTOOL_B [RUNS]
# PRJTOOL_A and PRJTOOL_B are two builds' prjtool (release builds, for figures that mean anything).
set -euo pipefail
a="$1" b="$2" runs="${3:-11}"
dir="$(mktemp -d "${TMPDIR:-/tmp}/save_side_by_side.XXXXXX")"
trap 'rm -rf "$dir"' EXIT

"$a" new "$dir/in_740e7.LST" 740 7 4000 4000
# The OUT of each build stands before the first timed run: every timed save replaces old files.
"$a" copy "$dir/in_740e7.LST" "$dir/a_740e7.LST"
"$b" copy "$dir/in_740e7.LST" "$dir/b_740e7.LST"
ls -l "$dir"/in_740e7.*

# Milliseconds of one run of "$@".
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$dir/a" && : >"$dir/b" && : >"$dir/ratio"
for ((i = 1; i <= runs; i++)); do
  ta=$(timed "$a" copy "$dir/in_740e7.LST" "$dir/a_740e7.LST")
  tb=$(timed "$b" copy "$dir/in_740e7.LST" "$dir/b_740e7.LST")
  echo "$ta" >>"$dir/a"
  echo "$tb" >>"$dir/b"
  awk -v a="$ta" -v b="$tb" 'BEGIN {printf "%.4f\n", a / b}' >>"$dir/ratio"
  awk -v i="$i" -v a="$ta" -v b="$tb" 'BEGIN {printf "run %2d  A %8.1f ms  B %8.1f ms  A/B %.3f\n", i, a / 1000, b / 1000, a / b}'
done
printf 'median  A %8.1f ms  B %8.1f ms  A/B (median of the pairs) %.3f\n' \
  "$(median <"$dir/a" | awk '{print $1 / 1000}')" "$(median <"$dir/b" | awk '{print $1 / 1000}')" \
  "$(median <"$dir/ratio")"
