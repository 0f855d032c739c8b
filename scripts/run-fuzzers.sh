#!/usr/bin/env bash
# make fuzz: runs every fuzz target of the sanitizer build for FUZZ_SECONDS
# seconds each (60 unless set), starting from its seed corpus. New inputs go
# to build/sanitize/fuzz/corpus/NAME, crashes to build/sanitize/fuzz/crashes/NAME;
# the seeds in fuzz/corpus stay as they are. Fails when any target crashed.
set -uo pipefail

seconds="${FUZZ_SECONDS:-60}"
build=build/sanitize/fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
shopt -s nullglob
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name="${target##*/fuzz_}"
  mkdir -p "$build/corpus/$name" "$build/crashes/$name"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name/" "$build/corpus/$name" "${seeds[@]}" \
      >"$build/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$build/$name.log"
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/$name.log"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Crashes in: ${failed[*]} (inputs under $build/crashes/, logs in $build/*.log)" >&2
  exit 1
fi
