#include "tool/ToolFrontend.h"

namespace corvane {
namespace {

// A message box text on one line: CR, LF and backslash written as escapes.
std::string Escaped(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\r')
      line += "\\r";
    else if (c == '\n')
      line += "\\n";
    else if (c == '\\')
      line += "\\\\";
    else
      line += c;
  }
  return line;
}

}  // namespace

void ToolFrontend::MessageBeep(Beep beep) {
  lines.push_back(beep == Beep::Standard ? "beep=standard" : "beep=asterisk");
}

int ToolFrontend::MessageBox(bool, std::string_view text, std::string_view caption, unsigned) {
  lines.push_back("box=" + std::string(caption) + ": " + Escaped(text));
  return IDOK;
}

}  // namespace corvane
