#!/usr/bin/env bash
# Removes what the last `make install` wrote, as the list it made of them
# shows (DESTDIR included), then the folders of Corvane's own that are left
# empty (LIBDIR/corvane, share/corvane, share/doc/corvane and the like).
# Shared folders (bin, share/man/man1, the icon theme's) stay.
set -euo pipefail
manifest=${1:?usage: uninstall.sh INSTALLED_FILES}
if [ ! -f "$manifest" ]; then
  echo "Nothing to uninstall: $manifest is not there (make install writes it)." >&2
  exit 1
fi
removed=0
folders=()
while IFS= read -r file; do
  [ -n "$file" ] || continue  # (the echo above: a last line without its line end)
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
  fi
  folders+=("$(dirname -- "$file")")
done < <(cat "$manifest"; echo)
# Deepest first, so that docs/images goes before docs.
printf '%s\n' "${folders[@]}" | sort -ru | while IFS= read -r folder; do
  while [[ "$folder" == */corvane || "$folder" == */corvane/* ]]; do
    rmdir -- "$folder" 2>/dev/null || break
    folder=$(dirname -- "$folder")
  done
done
echo "Removed $removed files listed in $manifest."
