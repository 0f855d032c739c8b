#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing, and says
# first exactly what it runs: apt-get as root, through sudo otherwise. Without
# either it prints the commands to run as root and stops.
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libreadline-dev nlohmann-json3-dev fonts-dejavu-core)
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
