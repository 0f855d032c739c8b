#!/usr/bin/env bash
# make install, into a scratch DESTDIR, then the installed tree run as a
# user runs it (check-installed.sh), out of reach of the build.
#   test-install.sh BUILD_DIR SOURCE_DIR PREFIX VERSION
set -euo pipefail
build=${1:?usage: test-install.sh BUILD_DIR SOURCE_DIR PREFIX VERSION}
source=${2:?source}
prefix=${3:?prefix}
version=${4:?version}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# As one component, so that the manifest written is the component's, not
# the install_manifest.txt of the user's own make install.
DESTDIR=$stage cmake --install "$build" --component Unspecified >"$stage.log" 2>&1 || { cat "$stage.log" >&2; exit 1; }
rm -f "$stage.log"
bash "$source/tests/install/check-installed.sh" "$stage$prefix" "$version" \
  "$(cd "$build" && pwd)" "$(cd "$source" && pwd)"

# make uninstall takes away every file the install wrote, and Corvane's own
# folders with them.
awk -v destdir="$stage" '{ print destdir $0 }' "$build/install_manifest_Unspecified.txt" \
  >"$stage/installed-files.txt"
bash "$source/scripts/uninstall.sh" "$stage/installed-files.txt" >/dev/null
left=$(find "$stage" -type f ! -name installed-files.txt; find "$stage" -type d -name corvane)
if [ -n "$left" ]; then
  echo "FAIL: make uninstall left: $left" >&2
  exit 1
fi
