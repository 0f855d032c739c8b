#include "platform/DosPath.h"

namespace corvane {

DosDriveSplit SplitDrive(std::string_view text, char currentDrive) {
  DosDriveSplit split;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    split.drive = (letter >= 'A' && letter <= 'Z') ? letter : 0;
    split.driveGiven = true;
    split.rest = text.substr(2);
  } else {
    split.drive = currentDrive;
    split.rest = text;
  }
  return split;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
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
