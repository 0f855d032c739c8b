#!/usr/bin/env bash
# The layer rule: a file of src/LAYER includes headers of the layers that
# LAYER may use only. RULES has one line a layer: "layer: allowed...".
# Prints each include that breaks the rule and fails when there is one.
set -euo pipefail
rules=$1
src=$2
status=0
while IFS=: read -r layer allowed; do
  [ -n "$layer" ] || continue
  [ -d "$src/$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    folder=$(sed -n 's/.*#include "\([^/"]*\)\/.*/\1/p' <<<"${hit#*:}")
    [ -n "$folder" ] || continue
    [ -d "$src/$folder" ] || continue
    if ! grep -qw -- "$folder" <<<"$allowed"; then
      echo "layer rule: ${file#"$src"/} (layer $layer) includes a header of $folder"
      status=1
    fi
  done < <(grep -rn '^[[:space:]]*#[[:space:]]*include "' "$src/$layer" || true)
done < "$rules"
[ $status -eq 0 ] && echo "layer rule: every include keeps to its layer"
exit $status
