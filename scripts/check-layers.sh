#!/usr/bin/env bash
# The layer rule: a file of src/LAYER includes headers of the layers that
# LAYER may use only. RULES has one line a layer: "layer: allowed...". A
# layer may have rooms with rules of their own ("ui/window: ui/window
# platform"): a file of a room includes headers of the rooms and layers its
# rule names only, and an include of a room's header counts as that room.
# Prints each include that breaks the rule and fails when there is one.
set -euo pipefail
rules=$1
src=$2
status=0
rooms=" $(sed -n 's/^\([^:]*\/[^:]*\):.*/\1/p' "$rules" | tr '\n' ' ') "
while IFS=: read -r layer allowed; do
  [ -n "$layer" ] || continue
  [ -d "$src/$layer" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    path=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${hit#*:}")
    folder=${path%%/*}
    [ "$folder" != "$path" ] || continue
    [ -d "$src/$folder" ] || continue
    # Within a room's rule, an include of a room is the room's.
    room=$(cut -d/ -f1-2 <<<"$path")
    if [[ $layer == */* && $rooms == *" $room "* ]]; then
      folder=$room
    fi
    if [[ " $allowed " != *" $folder "* ]]; then
      echo "layer rule: ${file#"$src"/} ($layer) includes a header of $folder"
      status=1
    fi
  done < <(grep -rn '^[[:space:]]*#[[:space:]]*include "' "$src/$layer" || true)
done < "$rules"
[ $status -eq 0 ] && echo "layer rule: every include keeps to its layer"
exit $status
