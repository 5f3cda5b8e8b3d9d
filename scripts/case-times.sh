#!/usr/bin/env bash
# Writes tests/CaseTimes.txt: how long each GoogleTest case of a built test configuration runs,
# each program run whole (all cases in one process), as many programs at once as there are cores.
# The build groups the short cases into CTest tests of a few seconds by these times; run it again
# when cases have been added or have grown:
#   scripts/case-times.sh [build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
out=tests/CaseTimes.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The programs, as their lists of tests name them.
grep -ho "add_test(\[==\[[^]]*\]==\] \[==\[[^]]*\]==\]" $(find "$build" -name '*_tests.cmake') |
  sed 's/.*\[==\[\(.*\)\]==\]$/\1/' | sort -u >"$work/programs"
i=0
while read -r program; do
  i=$((i + 1))
  echo "$program $work/$i.json"
done <"$work/programs" |
  xargs -P "$(nproc)" -L 1 sh -c 'cd "$(dirname "$0")" && "$0" --gtest_output=json:"$1" >/dev/null 2>&1 ||
    { echo "$0 failed: the cases it did not finish keep their earlier times" >&2; touch "$1.failed"; }'
python3 - "$work" "$out" <<'EOF'
import json, pathlib, sys
times = {}
# A program that failed may have written no times, or those of the cases before its failure.
if list(pathlib.Path(sys.argv[1]).glob("*.failed")) and pathlib.Path(sys.argv[2]).exists():
    for line in pathlib.Path(sys.argv[2]).read_text().splitlines():
        name, seconds = line.split()
        times[name] = float(seconds)
for f in pathlib.Path(sys.argv[1]).glob("*.json"):
    for suite in json.loads(f.read_text()).get("testsuites", []):
        for case in suite.get("testsuite", []):
            times[suite["name"] + "." + case["name"]] = float(case["time"].rstrip("s"))
with open(sys.argv[2], "w") as out:
    for name in sorted(times):
        out.write(f"{name} {times[name]:.3f}\n")
print(f"{len(times)} cases, {sum(times.values()):.1f} s in all")
EOF
