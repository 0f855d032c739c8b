#!/usr/bin/env bash
# Runs every benchmark program of the default build. Each one measures its
# baselines in the same run and prints one line per target: the figure, its
# baseline, their ratio and the target, met or MISSED. A program ends
# non-zero when one of its targets is missed; so does this script, after a
# summary of every target line.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
for bench in build/default/bench/*; do
  [ -x "$bench" ] && [ -f "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2 | tee -a "$summary" || status=1
done
echo
echo "== targets: what, figure, baseline, ratio, target, met or MISSED, spread of the ratio"
grep -E '^(TARGET|SHOWN) ' "$summary"
if [ "$status" -ne 0 ]; then
  echo "make bench: a target was missed (or not measured)"
fi
exit $status
