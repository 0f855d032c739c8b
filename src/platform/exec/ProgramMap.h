#pragma once
// The [Programs] section of machine.ini: host commands for DOS programs,
// one a line, keyed by the program's full DOS path or by its file name (the
// path wins), compared without regard to case:
//
//   [Programs]
//   NOTEPAD.EXE=xdg-open
//   C:\TOOLS\CC.EXE=/usr/bin/gcc -O2
//
// A value is a host command line split into words as a shell splits it
// (blanks and tabs separate; '...' keeps everything, "..." keeps all but
// \" \\ \$ \` which lose their backslash; a backslash outside quotes keeps
// the next character), without any expansion.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

constexpr std::string_view kProgramsSection = "Programs";
// The value that maps a DOS program to a DOS session in DOSBox rather than
// to a host command: C:\TOOLS\LIST.COM=@dos
constexpr std::string_view kDosSessionValue = "@dos";

// The words of a host command line; none when a quote is not closed or a
// backslash ends the text.
std::optional<std::vector<std::string>> SplitHostWords(std::string_view text);

struct HostCommand {
  enum class Kind { None, Mapped, DosSession, Malformed };
  Kind kind = Kind::None;
  std::vector<std::string> words;  // Mapped: at least one
};

// The host command of a program by its full DOS path ("C:\\WINDOWS\\NOTEPAD.EXE").
HostCommand FindHostCommand(const std::filesystem::path& machineIni, std::string_view dosPath);

}  // namespace corvane
