#!/bin/sh
# Run by `make run`: on a desktop (DISPLAY or WAYLAND_DISPLAY set) the
# default machine's Notepad (the Open dialog's Edit) is the desktop's opener,
# xdg-open. Without it Notepad falls back to $VISUAL or $EDITOR in a
# terminal emulator, or does not start; say which package brings it.
if [ -n "$DISPLAY$WAYLAND_DISPLAY" ] && ! command -v xdg-open >/dev/null 2>&1; then
  echo "make run: xdg-open is not installed, so Notepad (the Open dialog's Edit) cannot open" \
    "files with the desktop's editor; it comes with the package xdg-utils" \
    "(sudo apt-get install xdg-utils). Until then \$VISUAL or \$EDITOR in a terminal" \
    "emulator stands in where there is one." >&2
fi
exit 0
