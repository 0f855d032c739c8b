#!/usr/bin/env bash
# The error style check fails on each way of handing an error back that
# platform/Result.h replaces, and passes what only looks like one.
set -uo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/a"
status=0
expect() {  # expect pass|fail TEXT
  printf '%s\n' "$2" > "$tree/a/F.h"
  if bash "$check" "$tree" > /dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got: $2"
    status=1
  fi
}
expect fail 'bool Load(std::string_view file, std::string& error);'
expect fail 'void* Open(int fd,
            std::string* why);'
expect fail 'std::optional<std::string> CheckHeader(int size);'
expect fail 'static std::optional<std::string> JournalMismatch(int a);'
expect fail 'using InputError = std::optional<std::string>;'
expect pass 'int Usage(std::ostream& err, const std::string& problem);'
expect pass 'std::optional<std::string> LookUp(std::string_view key) const;'
expect pass 'Result<Done> CheckHeader(int size);'
[ $status -eq 0 ] && echo "error style check: every breach is seen"
exit $status
