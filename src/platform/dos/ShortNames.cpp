#include "platform/dos/ShortNames.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/DosPath.h"

namespace corvane {
namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kExtensionChars = 3;
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
constexpr char kReplacement = '_';
constexpr int kMaxAliasNumber = 999999;

bool IsValidPart(std::string_view part, std::size_t most) {
  if (part.empty() || part.size() > most) return false;
  for (char c : part)
    if (!IsShortNameChar(c)) return false;
  return true;
}

// The name and extension an alias is made from: blanks and leading dots
// dropped, the extension after the last dot, other dots dropped, characters
// DOS does not allow (a multi-byte character counts once) as "_".
void AliasParts(std::string_view hostName, std::string& name, std::string& extension) {
  std::string upper = UpperAscii(hostName);
  std::size_t start = upper.find_first_not_of('.');
  std::string_view text =
      start == std::string::npos ? std::string_view{} : std::string_view(upper).substr(start);
  std::size_t dot = text.rfind('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  auto clean = [](std::string_view part, std::size_t most) {
    std::string out;
    for (char c : part) {
      auto byte = static_cast<unsigned char>(c);
      if (c == ' ' || c == '.' || (byte >= 0x80 && byte < 0xC0)) continue;
      out.push_back(IsShortNameChar(c) ? c : kReplacement);
      if (out.size() == most) break;
    }
    return out;
  };
  name = clean(base, kNameChars);
  extension = clean(ext, kExtensionChars);
  if (name.empty()) name.push_back(kReplacement);
}

}  // namespace

bool IsShortNameChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte >= 0x7F) return false;
  if (c >= 'a' && c <= 'z') return false;
  return kForbidden.find(c) == std::string_view::npos;
}

bool IsShortName(std::string_view name) {
  std::string upper = UpperAscii(name);
  std::string_view text(upper);
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return IsValidPart(text, kNameChars);
  return IsValidPart(text.substr(0, dot), kNameChars) &&
         IsValidPart(text.substr(dot + 1), kExtensionChars);
}

std::vector<std::string> PresentShortNames(const std::vector<std::string>& sortedHostNames) {
  std::vector<std::string> names(sortedHostNames.size());
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> needAlias;
  // Valid names first, so that an alias never takes the name of a real entry.
  // Among case variants of one name the all-capitals one sorts first and keeps it.
  for (std::size_t i = 0; i < sortedHostNames.size(); ++i) {
    const std::string& host = sortedHostNames[i];
    if (IsShortName(host)) {
      std::string upper = UpperAscii(host);
      if (taken.insert(upper).second) {
        names[i] = std::move(upper);
        continue;
      }
    }
    needAlias.push_back(i);
  }
  // The alias of a number depends only on the digits' count, the name's
  // first characters before "~" and the extension; a number once tried for
  // them stays taken, so each such stem goes on where it last stopped. A
  // folder of thousands of "IMG_2023....JPG" thus costs no more than its
  // size, not its size squared.
  std::unordered_map<std::string, int> nextNumber;
  for (std::size_t i : needAlias) {
    std::string name, extension;
    AliasParts(sortedHostNames[i], name, extension);
    int first = 1;
    for (std::size_t digits = 1; first <= kMaxAliasNumber && names[i].empty(); ++digits) {
      const int last = std::min(first * 10 - 1, kMaxAliasNumber);
      const std::string stem = name.substr(0, kNameChars - 1 - digits);
      int& number = nextNumber[std::to_string(digits).append(stem).append(".").append(extension)];
      for (number = std::max(number, first); number <= last; ++number) {
        std::string alias = stem + "~" + std::to_string(number);
        if (!extension.empty()) alias += "." + extension;
        if (taken.insert(alias).second) {
          names[i] = std::move(alias);
          ++number;
          break;
        }
      }
      first = last + 1;
    }
  }
  return names;
}

}  // namespace corvane
