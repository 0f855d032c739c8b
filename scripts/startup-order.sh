#!/usr/bin/env bash
# Writes apps/corvane/startup-order.txt: the functions of corvane that a batch
# start with one command runs, as the linker names them, for lld to lay out
# side by side (apps/CMakeLists.txt). Run it after a change that moves much
# of the start-up's code, from a default build: a name the list no longer
# matches is only not placed, so an old list costs pages, never correctness.
#
# scripts/startup-order.sh [BUILD-DIR]   (build/default unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
corvane=$build/apps/corvane
machine_tool=$build/apps/corvane-machine
for program in "$corvane" "$machine_tool"; do
  [ -x "$program" ] || { echo "startup-order.sh: $program is not built" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "startup-order.sh: needs valgrind" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
"$machine_tool" new "$work/machine" >/dev/null
printf '+C:\\TEMP\n' | valgrind --tool=callgrind --demangle=no --dump-instr=no \
  --callgrind-out-file="$work/profile" "$corvane" --batch --machine "$work/machine" >/dev/null 2>&1

# callgrind names each object (ob=) and function (fn=, cfn=) once, by a
# number used after; the program's functions are those under its object.
awk -v program="$(realpath "$corvane")" '
  # "key=(id) name" defines id; "key=(id)" uses it.
  function id(field) { return substr(field, index(field, "(") + 1, index(field, ")") - index(field, "(") - 1) }
  function rest() { return substr($0, index($0, ")") + 2) }
  /^c?ob=\(/ { if (NF > 1) objects[id($1)] = rest(); if ($1 ~ /^ob=/) current = objects[id($1)]; next }
  /^c?fn=\(/ {
    if (NF > 1) names[id($1)] = rest()
    if ($1 ~ /^fn=/) {
      name = names[id($1)]
      if (current == program && name !~ /^0x/ && !(name in seen)) { seen[name] = 1; print name }
    }
  }' "$work/profile" > apps/corvane/startup-order.txt
echo "apps/corvane/startup-order.txt: $(wc -l < apps/corvane/startup-order.txt) functions"
