#include "platform/exec/ProgramMap.h"

#include "platform/text/AsciiCase.h"
#include "platform/text/Profile.h"

namespace corvane {

namespace {
constexpr std::size_t kValueRoom = 4096;
constexpr std::string_view kInDoubleQuotesEscapable = "\"\\$`";
}  // namespace

std::optional<std::vector<std::string>> SplitHostWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const auto end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size() &&
            kInDoubleQuotesEscapable.find(text[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word.push_back(text[i]);
      }
    } else if (c == '\\') {
      if (++i >= text.size()) return std::nullopt;
      word.push_back(text[i]);
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

HostCommand FindHostCommand(const std::filesystem::path& machineIni, std::string_view dosPath) {
  const auto slash = dosPath.find_last_of("\\:");
  const std::string_view fileName =
      slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
  const ProfileFile profile(machineIni);  // read once for both keys
  for (std::string_view key : {dosPath, fileName}) {
    const std::string value = profile.GetString(kProgramsSection, key, "", kValueRoom);
    if (value.empty()) continue;
    HostCommand command;
    auto words = SplitHostWords(value);
    if (!words || words->empty()) {
      command.kind = HostCommand::Kind::Malformed;
      return command;
    }
    if (words->size() == 1 && EqualsIgnoringCase(words->front(), kDosSessionValue)) {
      command.kind = HostCommand::Kind::DosSession;
      return command;
    }
    command.kind = HostCommand::Kind::Mapped;
    command.words = std::move(*words);
    return command;
  }
  return {};
}

}  // namespace corvane
