#!/usr/bin/env bash
# The layer rule's checker fails on each breach planted in a small tree of
# its own, with the build's rules, and passes the same tree without it.
set -uo pipefail
checker=$1
rules=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# One header a folder, and includes that keep to the rules.
for folder in platform settings env path setmode command app tool \
  ui/window ui/main ui/dialogs ui/frontend ui/console ui/batch ui/qt; do
  mkdir -p "$tree/src/$folder"
  echo '#pragma once' >"$tree/src/$folder/Header.h"
done
printf '#include "platform/Header.h"\n' >"$tree/src/ui/window/Window.cpp"
printf '#include "ui/window/Header.h"\n#include "command/Header.h"\n' >"$tree/src/ui/main/Main.cpp"
printf '#include "ui/main/Header.h"\n' >"$tree/src/ui/dialogs/Dialogs.cpp"
printf '#include "ui/dialogs/Header.h"\n' >"$tree/src/ui/frontend/Frontend.cpp"
for frontend in console batch qt; do
  printf '#include "ui/frontend/Header.h"\n#include "ui/window/Header.h"\n' \
    >"$tree/src/ui/$frontend/Frontend.cpp"
done
printf '#include "ui/batch/Header.h"\n' >"$tree/src/app/App.cpp"

if ! out=$(bash "$checker" "$rules" "$tree/src"); then
  echo "FAIL: the clean tree is refused: $out"
  failures=$((failures + 1))
fi

# file | include planted in it | what the checker must name
cases=(
  "ui/window/Menu.cpp|ui/batch/Header.h|ui/window) includes a header of ui/batch"
  "ui/window/Menu.cpp|ui/main/Header.h|ui/window) includes a header of ui/main"
  "ui/window/Menu.cpp|command/Header.h|ui/window) includes a header of command"
  "ui/main/MainWindow.h|ui/frontend/Header.h|ui/main) includes a header of ui/frontend"
  "ui/main/MainWindow.h|ui/console/Header.h|ui/main) includes a header of ui/console"
  "ui/dialogs/Open.cpp|ui/qt/Header.h|ui/dialogs) includes a header of ui/qt"
  "ui/frontend/View.h|ui/batch/Header.h|ui/frontend) includes a header of ui/batch"
  "ui/console/Console.cpp|ui/batch/Header.h|ui/console) includes a header of ui/batch"
  "ui/qt/Window.cpp|app/Header.h|includes a header of app"
  "platform/Loop.cpp|ui/window/Header.h|platform/Loop.cpp (platform) includes a header of ui"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  printf '#include "%s"\n' "$include" >"$tree/src/$file"
  if out=$(bash "$checker" "$rules" "$tree/src"); then
    echo "FAIL: $file including $include passes"
    failures=$((failures + 1))
  elif [[ $out != *"$expected"* ]]; then
    echo "FAIL: $file including $include: expected '$expected' in: $out"
    failures=$((failures + 1))
  fi
  rm "$tree/src/$file"
done

[ $failures -eq 0 ] && echo "layer rule: every planted breach is seen"
exit $((failures > 0))
