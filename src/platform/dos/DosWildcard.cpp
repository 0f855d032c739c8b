#include "platform/dos/DosWildcard.h"

#include "platform/dos/ShortNames.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kExtensionChars = 3;

// Copies one part into its field: "*" fills the rest with "?" and ends the
// part, as DOS does; a part longer than its field is cut, as DOS does.
bool FillField(std::string_view part, char* field, std::size_t width, bool pattern) {
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    char c = UpperAscii(part[i]);
    if (pattern && c == '*') {
      for (std::size_t j = i; j < width; ++j) field[j] = '?';
      return true;
    }
    if (!(pattern && c == '?') && !IsShortNameChar(c)) return false;
    field[i] = c;
  }
  return true;
}

}  // namespace

std::optional<DosWildcard::Form> DosWildcard::DirectoryForm(std::string_view name, bool pattern) {
  Form form;
  form.fill(' ');
  if (name == "." || name == "..") {
    for (std::size_t i = 0; i < name.size(); ++i) form[i] = '.';
    return form;
  }
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty()) return std::nullopt;
  if (!FillField(base, form.data(), kNameChars, pattern)) return std::nullopt;
  if (dot == std::string_view::npos) {
    if (pattern && base.find('*') != std::string_view::npos)
      for (std::size_t j = 0; j < kExtensionChars; ++j) form[kNameChars + j] = '?';
    return form;
  }
  std::string_view extension = name.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return std::nullopt;
  if (!FillField(extension, form.data() + kNameChars, kExtensionChars, pattern))
    return std::nullopt;
  return form;
}

std::optional<DosWildcard> DosWildcard::Parse(std::string_view pattern) {
  auto form = DirectoryForm(pattern, true);
  if (!form) return std::nullopt;
  DosWildcard wildcard;
  wildcard.form_ = *form;
  return wildcard;
}

bool DosWildcard::Matches(std::string_view dosName) const {
  auto name = DirectoryForm(dosName, false);
  if (!name) return false;
  for (std::size_t i = 0; i < form_.size(); ++i)
    if (form_[i] != '?' && form_[i] != (*name)[i]) return false;
  return true;
}

}  // namespace corvane
