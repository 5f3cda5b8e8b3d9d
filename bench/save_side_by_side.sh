#!/usr/bin/env bash
# A save over an existing project, whole process, in two builds side by side, run in turn in pairs
# whose first run alternates between the builds (A B, B A, A B ...), so that a drift of the machine's
# speed, and what the first run of a pair leaves in the caches for the second, reach both alike.
# Prints each run, the median of each build and the median of the pair-by-pair ratios A/B.
#   bench/save_side_by_side.sh PRJTOOL_A PRJTOOL_B [RUNS] [WIDTHxHEIGHT] [over|self]
# PRJTOOL_A and PRJTOOL_B are two builds' prjtool (release builds, for figures that mean anything).
# WIDTHxHEIGHT is the picture's size in cells (4000x4000 by default: a 48 MB picture file; 250000x250
# gives 187.5 MB). "over" (the default) times "prjtool copy IN OUT" over an OUT an earlier copy left;
# "self" times "prjtool copy P P", a project saved over the files it was opened from, as the station
# saves the project it has open.
set -euo pipefail
a="$1" b="$2" runs="${3:-11}" size="${4:-4000x4000}" mode="${5:-over}"
width="${size%x*}" height="${size#*x}"
dir="$(mktemp -d "${TMPDIR:-/tmp}/save_side_by_side.XXXXXX")"
trap 'rm -rf "$dir"' EXIT

"$a" new "$dir/in_740e7.LST" 740 7 "$width" "$height"
# The OUT of each build stands before the first timed run: every timed save replaces old files.
"$a" copy "$dir/in_740e7.LST" "$dir/a_740e7.LST"
"$b" copy "$dir/in_740e7.LST" "$dir/b_740e7.LST"
ls -l "$dir"/in_740e7.*

# The command line of one timed run of the build Tool, whose OUT is Out.
run_of() {
  local tool="$1" out="$2"
  if [ "$mode" = self ]; then
    echo "$tool copy $dir/$out $dir/$out"
  else
    echo "$tool copy $dir/in_740e7.LST $dir/$out"
  fi
}

# Microseconds of one run of "$@".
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
  if ((i % 2)); then
    ta=$(timed $(run_of "$a" a_740e7.LST))
    tb=$(timed $(run_of "$b" b_740e7.LST))
  else
    tb=$(timed $(run_of "$b" b_740e7.LST))
    ta=$(timed $(run_of "$a" a_740e7.LST))
  fi
  echo "$ta" >>"$dir/a"
  echo "$tb" >>"$dir/b"
  awk -v a="$ta" -v b="$tb" 'BEGIN {printf "%.4f\n", a / b}' >>"$dir/ratio"
  awk -v i="$i" -v a="$ta" -v b="$tb" -v first="$( ((i % 2)) && echo A || echo B)" \
    'BEGIN {printf "run %2d (%s first)  A %8.1f ms  B %8.1f ms  A/B %.3f\n", i, first, a / 1000, b / 1000, a / b}'
done
printf 'median  A %8.1f ms  B %8.1f ms  A/B (median of the pairs) %.3f  (%s, %s, load %s)\n' \
  "$(median <"$dir/a" | awk '{print $1 / 1000}')" "$(median <"$dir/b" | awk '{print $1 / 1000}')" \
  "$(median <"$dir/ratio")" "$size" "$mode" "$(cut -d' ' -f1-3 /proc/loadavg)"
