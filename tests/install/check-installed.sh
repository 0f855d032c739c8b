#!/usr/bin/env bash
# Runs an installed Corvane as a user's shell finds it: ROOT/bin first on
# PATH, a clean environment of its own (HOME and XDG folders in a scratch
# folder, no display), started from another folder, nothing of the build
# in reach. Checks each program, Help through PATH, a link and another
# folder, the window's module on the offscreen platform, the machines'
# list and removal, the manual pages, the desktop entry with its icons and
# the bash completion.
#   check-installed.sh ROOT VERSION FORBIDDEN...
# ROOT is the tree holding bin/, lib*/, share/ (DESTDIR + prefix, or an
# unpacked package's usr/); FORBIDDEN are folders (the source and build
# trees) no program may touch, checked with strace.
set -euo pipefail
root=$(cd "${1:?usage: check-installed.sh ROOT VERSION FORBIDDEN...}" && pwd)
version=${2:?version}
shift 2
forbidden=("$@")

scratch=$(mktemp -d)
window_pid=
xvfb_pid=
cleanup() {
  local pid
  for pid in $window_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch"/{home,data,state,config,elsewhere,links,runtime}
chmod 700 "$scratch/runtime"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_in() {  # TEXT NEEDLE WHAT
  if [[ $1 != *"$2"* ]]; then fail "$3: no '$2' in: ${1:0:600}"; fi
}

# The user's session: only what the programs need, nothing of the caller's
# (but the sanitizers' settings of a sanitizer build's test run).
# A suppressions file is read from a copy, the source tree being out of reach.
keep=()
for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  value=${!variable:-}
  [ -n "$value" ] || continue
  if [[ $value =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
    cp "${BASH_REMATCH[1]}" "$scratch/$variable.supp"
    value=${value//${BASH_REMATCH[1]}/$scratch/$variable.supp}
  fi
  keep+=("$variable=$value")
done
run() {
  (cd "$scratch/elsewhere" &&
    env -i "${keep[@]}" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state" \
      XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" PATH="$root/bin:/usr/bin:/bin" LANG=C.UTF-8 \
      ${RUN_ENV:-} "$@")
}

# The installed help file gets a topic of its own, so that finding it
# proves the installed copy was read, not one of a build.
help_file=$root/share/corvane/Corvane.hlp
[ -f "$help_file" ] || { echo "FAIL: no $help_file" >&2; exit 1; }
chmod u+w "$help_file"
printf '## Installed copy\r\nThis help file is the installed one.\r\n' >>"$help_file"
ln -s "$root/bin/corvane" "$scratch/links/cv"

for program in corvane corvane-dde corvane-dos corvane-machine; do
  [ -x "$root/bin/$program" ] || fail "no program $root/bin/$program"
  out=$(run "$program" --version) || fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out', not '$program $version'"
done

out=$(run corvane-machine new 2>&1) || fail "corvane-machine new: $out"
machine=$scratch/data/corvane/machines/default
[ -f "$machine/machine.ini" ] || fail "the default machine is not in $machine"

# A batch start with one command, and its quit.
out=$(echo '{"type":"quit"}' | run corvane --batch -- '+C:\TEMP' 2>&1) || fail "batch run: $out"
expect_in "$out" 'C:\\TEMP added to path.' "batch start"
expect_in "$out" '"exited":true' "batch quit"

# Help found through PATH, through a link (by PATH and by its path), and
# from other folders.
contents() {  # how the program is started...
  printf ':contents Installed copy\n' | run "$@" --console 2>&1
}
for start in corvane cv "$scratch/links/cv" ../links/cv; do
  out=$(RUN_ENV="PATH=$scratch/links:$root/bin:/usr/bin:/bin" contents "$start") ||
    fail "console started as $start: $out"
  expect_in "$out" "This help file is the installed one." "help of corvane started as $start"
done
out=$(cd / && env -i "${keep[@]}" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" PATH="$root/bin:/usr/bin:/bin" \
  bash -c 'printf ":contents\n" | corvane --console' 2>&1) || fail "console from /: $out"
expect_in "$out" "Contents" "help of corvane started from /"

# Nothing of the build or the source is touched by a run.
if [ ${#forbidden[@]} -gt 0 ] && ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "note: strace cannot trace here, so the runs' file accesses are not checked" >&2
elif [ ${#forbidden[@]} -gt 0 ]; then
  # (LeakSanitizer cannot run under a tracer.)
  printf ':contents\n' |
    RUN_ENV="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      run strace -f -qq -e trace=%file -o "$scratch/trace" corvane --console \
    >/dev/null 2>&1 || fail "console under strace"
  for folder in "${forbidden[@]}"; do
    if grep -F "\"$folder" "$scratch/trace" >"$scratch/leaks"; then
      fail "a run touched $folder: $(head -3 "$scratch/leaks")"
    fi
  done
fi

out=$(run corvane-dos env 2>&1) || fail "corvane-dos env: $out"
expect_in "$out" "PATH=" "corvane-dos env"
out=$(run corvane-machine locate 2>&1) || fail "corvane-machine locate: $out"
expect_in "$out" "found=1" "corvane-machine locate"

# The window, its module loaded, on the offscreen platform until SIGTERM.
(cd "$scratch/elsewhere" &&
  exec env -i "${keep[@]}" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" PATH="$root/bin:/usr/bin:/bin" \
    QT_QPA_PLATFORM=offscreen corvane --window </dev/null >"$scratch/window.out" 2>"$scratch/window.err") &
window_pid=$!
running=
for _ in $(seq 200); do
  out=$(run corvane-machine list 2>&1)
  if [[ $out == *"running, pid $window_pid"* ]]; then running=1; break; fi
  sleep 0.1
done
[ -n "$running" ] || fail "the window's run is not listed as running: $out $(cat "$scratch/window.err")"
out=$(run corvane-machine remove "$machine" 2>&1) && fail "remove while the window runs: $out"
expect_in "$out" "Corvane is running on" "remove while running"
kill -TERM "$window_pid"
status=0
wait "$window_pid" || status=$?
window_pid=
[ "$status" = 0 ] || fail "the window ended with $status: $(cat "$scratch/window.err")"
if grep -q "cannot be loaded\|console starts" "$scratch/window.err"; then
  fail "the window's module was not loaded: $(cat "$scratch/window.err")"
fi

# On a display of its own, started through a link, the window has the
# class the desktop entry names (StartupWMClass).
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/share/applications/corvane.desktop")
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=:$(cat "$scratch/display")
(cd "$scratch/elsewhere" &&
  exec env -i "${keep[@]}" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" PATH="$scratch/links:$root/bin:/usr/bin:/bin" \
    DISPLAY="$display" cv --window </dev/null >/dev/null 2>"$scratch/window.err") &
window_pid=$!
found=
for _ in $(seq 200); do
  if DISPLAY=$display xdotool search --class "^$wm_class\$" >/dev/null 2>&1; then found=1; break; fi
  sleep 0.1
done
[ -n "$found" ] || fail "no window of class '$wm_class' on $display: $(cat "$scratch/window.err")"
kill -TERM "$window_pid"
wait "$window_pid" || fail "the window on $display ended with $?: $(cat "$scratch/window.err")"
window_pid=
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

out=$(run corvane-machine list 2>&1)
expect_in "$out" "default" "list"
expect_in "$out" "at rest" "list after the run"
out=$(run corvane-machine remove "$machine" 2>&1) || fail "remove: $out"
[ ! -e "$machine" ] || fail "remove left $machine"

# The manual pages render without a warning, and man finds them.
for page in corvane corvane-dde corvane-dos corvane-machine; do
  file=$root/share/man/man1/$page.1.gz
  [ -f "$file" ] || { fail "no manual page $file"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $file warns: $warnings"
  out=$(MANWIDTH=80 man -M "$root/share/man" "$page" 2>/dev/null | head -5)
  expect_in "$out" "NAME" "man $page"
done

# The desktop entry and the icon it names.
entry=$root/share/applications/corvane.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/corvane.png
  out=$(file -b "$icon" 2>&1)
  expect_in "$out" "PNG image data, $size x $size" "icon $icon"
done

# bash completion: the commands of corvane-machine, and machine folders.
out=$(run corvane-machine new "$scratch/data/corvane/machines/work" 2>&1) || fail "new: $out"
completion=$root/share/bash-completion/completions
for program in corvane corvane-dde corvane-dos corvane-machine; do
  [ -f "$completion/$program" ] || fail "no completion $completion/$program"
done
complete_words() {  # FILE WORD... : what Tab offers after the words
  HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    "$(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/")"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$@"
}
out=$(complete_words "$completion/corvane-machine" corvane-machine "")
for word in new list remove locate reboot; do expect_in "$out" "$word" "corvane-machine <Tab>"; done
out=$(complete_words "$completion/corvane" corvane --machine "$scratch/data/corvane/machines/")
expect_in "$out" "$scratch/data/corvane/machines/work" "corvane --machine <Tab>"
out=$(complete_words "$completion/corvane-dos" corvane-dos "")
expect_in "$out" "winexec" "corvane-dos <Tab>"
out=$(complete_words "$completion/corvane-dde" corvane-dde Corvane "")
expect_in "$out" "System" "corvane-dde Corvane <Tab>"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks of the installed tree in $root failed" >&2
  exit 1
fi
echo "the installed tree in $root works"
