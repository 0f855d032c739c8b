#pragma once
// The desktop's opener as a host command: a [Programs] value whose program
// is xdg-open (the default machine's NOTEPAD.EXE) runs xdg-open where it
// can, that is where a display is named (DISPLAY or WAYLAND_DISPLAY) and
// xdg-open is on the host PATH, and a file is named; elsewhere it falls back
// to the user's editor ($VISUAL, else $EDITOR) in a terminal emulator
// (x-terminal-emulator, else xterm) on that display; with neither it does
// not start. What it chose is a line for programs.log.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

constexpr std::string_view kDesktopOpener = "xdg-open";
// The Debian package that brings xdg-open.
constexpr std::string_view kDesktopOpenerPackage = "xdg-utils";

struct OpenerChoice {
  std::optional<std::vector<std::string>> words;  // none: it does not start
  std::string note;                               // what was chosen, and why
};

// command: the host command's words and the arguments behind them, its
// first word the opener; variable reads the environment (getenv by default);
// runnable tells a program that is on the host PATH.
OpenerChoice ChooseOpener(const std::vector<std::string>& command,
                          const std::function<const char*(const char*)>& variable,
                          const std::function<bool(const std::string&)>& runnable);

}  // namespace corvane
