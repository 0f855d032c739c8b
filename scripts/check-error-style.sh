#!/usr/bin/env bash
# One error vocabulary outside the engine's own codes (platform/Result.h):
# fails on a function that hands its error back through a std::string
# out-parameter, and on one whose std::optional<std::string> result is an
# error (its name or its alias says so: Check..., ...Error, ...Problem,
# ...Mismatch, Why...). Prints each and fails when there is one.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
status=0
report() {
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "error style: ${hit#"$src"/}: $1"
    status=1
  done
}
report "an error handed back through a string parameter; return a Result (platform/Result.h)" < <(
  grep -rnP --include='*.h' --include='*.cpp' \
    '(?<!const )std::string\s*[&*]\s*(error|why|problem|failure)\s*[,)=]' "$src" || true)
report "an error returned as an optional string; return a Result (platform/Result.h)" < <(
  grep -rnE --include='*.h' --include='*.cpp' \
    'std::optional<std::string>[[:space:]]+([A-Za-z_:]*::)?(Check[A-Za-z]*|[A-Za-z]*(Error|Problem|Mismatch|Failure)|Why[A-Za-z]*)[[:space:]]*\(|using[[:space:]]+[A-Za-z]*Error[[:space:]]*=[[:space:]]*std::optional<std::string>' \
    "$src" || true)
[ $status -eq 0 ] && echo "error style: every error outside the engine's codes is a Result"
exit $status
