#include "platform/dos/DosPath.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kExtensionChars = 3;

// DOS keeps the first eight characters of a name and the first three of its
// extension and drops the rest without complaint ("AUTOEXECUTE.BATCH" is
// "AUTOEXEC.BAT"). A name with a second dot or nothing before its dot stays
// as it is: it names nothing.
void CutToShortName(std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    if (name.size() > kNameChars) name.resize(kNameChars);
    return;
  }
  if (dot == 0 || name.find('.', dot + 1) != std::string::npos) return;
  std::string extension = name.substr(dot + 1, kExtensionChars);
  name.resize(std::min(dot, kNameChars));
  name.append(".").append(extension);
}

}  // namespace

DosDriveSplit SplitDrive(std::string_view text, char currentDrive) {
  DosDriveSplit split;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = UpperAscii(text[0]);
    split.drive = (letter >= 'A' && letter <= 'Z') ? letter : char{0};
    split.driveGiven = true;
    split.rest = text.substr(2);
  } else {
    split.drive = currentDrive;
    split.rest = text;
  }
  return split;
}

bool ApplyDosComponents(std::vector<std::string>& components, std::string_view rest) {
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t end = pos;
    while (end < rest.size() && !IsDosSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components.empty()) return false;
      components.pop_back();
      continue;
    }
    std::string name = UpperAscii(part);
    if (name.size() > 1 && name.find('.') == name.size() - 1) name.pop_back();
    CutToShortName(name);
    components.push_back(std::move(name));
  }
  return true;
}

std::string JoinDosDirectory(const std::vector<std::string>& components) {
  if (components.empty()) return "\\";
  std::string text;
  for (const std::string& name : components) {
    text.push_back('\\');
    text += name;
  }
  return text;
}

std::string JoinDosPath(char drive, const std::vector<std::string>& components) {
  std::string text{drive, ':'};
  return text + JoinDosDirectory(components);
}

}  // namespace corvane
