#!/usr/bin/env bash
# The Debian package that make package built: its control data
# (dpkg-deb -I), lintian, its stripped binaries, and its files unpacked with
# dpkg-deb -x and run as a user runs them (check-installed.sh).
#   test-package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "${1:?usage: test-package.sh BUILD_DIR SOURCE_DIR VERSION}" && pwd)
source=$(cd "${2:?source}" && pwd)
version=${3:?version}
arch=$(dpkg --print-architecture)
deb=$build/corvane_${version}_$arch.deb
[ -f "$deb" ] || { echo "FAIL: no $deb (make package builds it)" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
field() { dpkg-deb -f "$deb" "$1"; }
expect_in() {  # TEXT NEEDLE WHAT
  if [[ $1 != *"$2"* ]]; then fail "$3: no '$2' in: $1"; fi
}

info=$(dpkg-deb -I "$deb")
[ "$(field Package)" = corvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
expect_in "$(field Maintainer)" "Corvane developers <" "Maintainer"
depends=$(field Depends)
# The fonts by name, the libraries as dpkg-shlibdeps found them.
for package in fonts-dejavu-extra fonts-urw-base35 libc6 libstdc++6 libqt6core6 libqt6widgets6 \
  libreadline8; do
  expect_in "$depends" "$package" "Depends"
done
recommends=$(field Recommends)
expect_in "$recommends" "dosbox" "Recommends"
expect_in "$recommends" "xdg-utils" "Recommends"
description=$(field Description)
expect_in "$description" "path and environment manager for a simulated Windows 3.1 PC" \
  "Description's short line"
[ "$(printf '%s\n' "$description" | wc -l)" -gt 5 ] || fail "no long description: $description"
expect_in "$info" "md5sums" "control files"

out=$(lintian --no-tag-display-limit "$deb" 2>&1) || true
if grep -q '^E:' <<<"$out"; then fail "lintian reports errors: $(grep '^E:' <<<"$out")"; fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for file in "$unpacked"/usr/bin/* "$unpacked"/usr/lib/*/corvane/*.so; do
  expect_in "$(file -b "$file")" ", stripped" "$file"
done
copyright=$unpacked/usr/share/doc/corvane/copyright
expect_in "$(cat "$copyright" 2>&1)" "Copyright (c) the Corvane developers" "copyright"
expect_in "$(cat "$copyright" 2>&1)" "MIT" "copyright"
# Nothing of the machine it was built on is named in what it installs.
if grep -rlF "$source" "$unpacked" >"$unpacked.leaks"; then
  fail "files name the source folder $source: $(cat "$unpacked.leaks")"
fi
rm -f "$unpacked.leaks"

bash "$source/tests/install/check-installed.sh" "$unpacked/usr" "$version" "$build" "$source" ||
  failures=$((failures + 1))

if [ "$failures" -gt 0 ]; then
  echo "$failures checks of $deb failed" >&2
  exit 1
fi
echo "$deb is a good package"
