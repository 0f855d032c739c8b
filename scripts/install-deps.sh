#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing, and says
# first exactly what it runs: apt-get as root, through sudo otherwise. Without
# either it prints the commands to run as root and stops.
set -euo pipefail

# The window's fonts (src/ui/qt/QtFonts.h): fonts-dejavu-core has DejaVu Sans
# and Serif; fonts-dejavu-extra has DejaVu Sans Condensed, the system font's
# stand-in (plain DejaVu Sans is wider); fonts-urw-base35 has Nimbus Sans,
# the dialogs' "MS Sans Serif", narrow enough that the templates' texts fit
# their controls at a Windows line height.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libreadline-dev nlohmann-json3-dev fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35)
packages+=(xvfb xdotool xclip)  # the window's real-input tests (tests/support/XvfbSession.h)
packages+=(lintian desktop-file-utils bash-completion man-db dpkg-dev file gzip strace xvfb xdotool)  # make install and make package, checked by the install and package tests
packages+=(dosbox)  # corvane-dos run drives DOSBox sessions; its tests run them
packages+=(lld)  # links corvane with its start-up code side by side (apps/CMakeLists.txt)
# CI's habits (scripts/check-style.sh): formatting and clang-tidy.
packages+=(clang-format clang-tidy)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

update=(apt-get update -qq)
install=(apt-get install -y --no-install-recommends "${missing[@]}")
echo "The build needs these Debian packages, which are not installed: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "Running: ${update[*]} && ${install[*]}"
  "${update[@]}" && "${install[@]}"
elif command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
  echo "Running through sudo (it may ask for your password): sudo ${update[*]} && sudo ${install[*]}"
  sudo "${update[@]}" && sudo "${install[@]}"
else
  {
    echo "Neither root nor sudo is available to install them. Run these as root, then run make again:"
    echo "  ${update[*]}"
    echo "  ${install[*]}"
  } >&2
  exit 1
fi
