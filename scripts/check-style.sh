#!/usr/bin/env bash
# The habits CI holds the tree to, after make test has built it:
#  - every C++ file laid out as .clang-format says;
#  - no clang-tidy finding (.clang-tidy) in src/, read through the default
#    build's compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

mapfile -t sources < <(git ls-files 'src/*' 'apps/*' 'tests/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h)$')
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "check-style: the files above are not formatted; run: clang-format -i FILE..." >&2
  status=1
fi

database=build/default/compile_commands.json
if [ ! -f "$database" ]; then
  echo "check-style: $database is missing; run make test (or make build) first" >&2
  exit 1
fi
# run-clang-tidy's file argument is a pattern over the database's paths.
if ! run-clang-tidy -quiet -j "$(nproc)" -p build/default "$(pwd)/src/" >build/clang-tidy.log 2>&1 ||
  grep -qE '(warning|error):' build/clang-tidy.log; then
  grep -E '(warning|error):' build/clang-tidy.log | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || true
  echo "check-style: clang-tidy found the above (whole log: build/clang-tidy.log)" >&2
  status=1
fi
[ $status -eq 0 ] && echo "check-style: formatted, and clang-tidy finds nothing"
exit $status
