#!/usr/bin/env bash
# Runs every benchmark program of the default build. Each one measures its
# baseline in the same run and prints how the two compare.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for bench in build/default/bench/*; do
  [ -x "$bench" ] && [ -f "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2 || status=1
done
exit $status
