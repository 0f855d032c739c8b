#include "platform/text/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/AtomicReplace.h"
#include "platform/text/AsciiCase.h"

namespace corvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
constexpr std::size_t kNone = std::string_view::npos;

using Line = ProfileFile::Line;

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t lf = content.find('\n', pos);
    std::size_t end = lf == kNone ? content.size() : lf + 1;
    std::size_t textEnd = lf == kNone ? content.size() : lf;
    if (textEnd > pos && content[textEnd - 1] == '\r' && lf != kNone) --textEnd;
    lines.push_back({pos, textEnd, end});
    pos = end;
  }
  return lines;
}

// A line's text without its line end.
std::string_view TextOf(std::string_view content, const Line& line) {
  return content.substr(line.begin, line.textEnd - line.begin);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a section header "[name]", trimmed; none for any other line.
// The line is trimmed already: each is trimmed once per look.
std::optional<std::string_view> SectionName(std::string_view text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::size_t close = text.find(']');
  return Trim(text.substr(1, close == kNone ? kNone : close - 1));
}

// The key and value, trimmed, of a trimmed "key=value" line that is no
// comment and no blank.
struct KeyLine {
  std::string_view key;
  std::string_view value;
};
std::optional<KeyLine> KeyLineOf(std::string_view text) {
  if (text.empty() || text.front() == ';') return std::nullopt;
  const std::size_t equals = text.find('=');
  if (equals == kNone) return std::nullopt;
  return KeyLine{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// Where a section and a key lie in the file (the first of each that matches).
struct Place {
  std::size_t section = kNone;     // line of the header
  std::size_t lastFilled = kNone;  // last line of the section that is not blank, if no key
  std::size_t key = kNone;         // line of the key
  std::string_view keyText;        // the key as the file spells it
  std::string_view value;
};

// Each line is trimmed once; the look ends at the key, since the end of the
// section matters only where the key is not there.
Place Find(std::string_view content, const std::vector<Line>& lines, std::string_view section,
           std::string_view key) {
  Place place;
  section = Trim(section);
  key = Trim(key);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = Trim(TextOf(content, lines[i]));
    if (auto name = SectionName(text)) {
      if (place.section != kNone) break;
      if (EqualsIgnoringCase(*name, section)) place.section = place.lastFilled = i;
      continue;
    }
    if (place.section == kNone || text.empty()) continue;
    place.lastFilled = i;
    const std::optional<KeyLine> line = KeyLineOf(text);
    if (line && EqualsIgnoringCase(line->key, key)) {
      place.key = i;
      place.keyText = line->key;
      place.value = line->value;
      break;
    }
  }
  return place;
}

// A value in matching quotes is given without them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A profile holds a few settings; Windows' own profile files end at 64 KB.
// A file far beyond that is no profile, and is neither read into memory nor
// replaced.
constexpr std::size_t kMostProfileBytes = std::size_t{1024} * 1024;

// The whole file and its stat; a FIFO or a device is refused (EACCES: it may
// never end). 0, or the host errno (EFBIG for a file above kMostProfileBytes).
int ReadWhole(const std::filesystem::path& file, std::string& content, struct ::stat& info) {
  content.clear();
  // The file as named first; only one that turns out to be a link (ELOOP)
  // is looked at again through the link, so that a plain file costs no
  // lstat of its own.
  HeldFile held;
  if (int error = HoldHostFile(file, false, held)) return error;
  UniqueFd fd(OpenRegularForReading(held, &info));
  if (!fd && fd.get() == -ELOOP) {
    fd.release();
    if (int error = HoldHostFile(file, true, held)) return error;
    fd = UniqueFd(OpenRegularForReading(held, &info));
  }
  if (!fd) return -fd.get();
  int error = ReadUpTo(fd.get(), kMostProfileBytes + 1, content);
  if (error == 0 && content.size() > kMostProfileBytes) error = EFBIG;
  if (error != 0) content.clear();
  return error;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != kNone;
}

// The content with one key set: replaced in place, added at the end of its
// section, or in a new section at the end of the file, in the file's own
// line ends; none when the key's line already reads so.
std::optional<std::string> Edited(const std::string& content,
                                  const std::vector<ProfileFile::Line>& lines,
                                  std::string_view section, std::string_view key,
                                  std::string_view value) {
  Place place = Find(content, lines, section, key);
  if (place.key != kNone) {
    const std::string_view text = TextOf(content, lines[place.key]);
    if (text.size() == place.keyText.size() + 1 + value.size() && text.starts_with(place.keyText) &&
        text[place.keyText.size()] == '=' && text.ends_with(value))
      return std::nullopt;
  }
  std::size_t firstLf = content.find('\n');
  std::string_view lineEnd =
      (firstLf != kNone && (firstLf == 0 || content[firstLf - 1] != '\r')) ? kLf : kCrLf;

  std::string updated;
  if (place.key != kNone) {
    const ProfileFile::Line& line = lines[place.key];
    updated = content.substr(0, line.begin);
    updated.append(place.keyText).append("=").append(value);
    updated.append(content, line.textEnd, kNone);
  } else if (place.section != kNone) {
    const ProfileFile::Line& last = lines[place.lastFilled];
    updated = content.substr(0, last.end);
    if (last.end == last.textEnd) updated.append(lineEnd);  // the file's last line had no end
    updated.append(key).append("=").append(value).append(lineEnd);
    updated.append(content, last.end, kNone);
  } else {
    updated = content;
    if (!lines.empty()) {
      if (lines.back().end == lines.back().textEnd) updated.append(lineEnd);
      if (!Trim(TextOf(content, lines.back())).empty()) updated.append(lineEnd);
    }
    updated.append("[").append(section).append("]").append(lineEnd);
    updated.append(key).append("=").append(value).append(lineEnd);
  }
  return updated;
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(clock) {
  Read();
}

void ProfileFile::Read() {
  // The clock before the file, so that a change while it is read shows.
  const struct ::timespec readAt = clock_();
  struct ::stat info {};
  ++reads_;
  error_ = ReadWhole(file_, content_, info);
  lines_ = SplitLines(content_);
  stamp_.reset();
  settled_ = false;
  if (error_ == 0) {
    stamp_ = HostStamp::Of(info);
    settled_ = SettledBefore(info, readAt);
  }
}

void ProfileFile::ReadAgainIfChanged() {
  struct ::stat info {};
  const bool there = ::stat(file_.c_str(), &info) == 0;
  if (!there && !stamp_ && error_ == ENOENT && errno == ENOENT) return;  // still missing
  if (there && stamp_ && settled_ && *stamp_ == HostStamp::Of(info)) return;
  Read();
}

std::optional<std::string> ProfileFile::LookUp(std::string_view section,
                                               std::string_view key) const {
  if (error_ != 0) return std::nullopt;
  Place place = Find(content_, lines_, section, key);
  if (place.key == kNone) return std::nullopt;
  return std::string(Unquote(place.value));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, std::size_t room) const {
  std::string value = LookUp(section, key).value_or(std::string(defaultValue));
  if (value.size() > room) value.resize(room);
  return value;
}

std::vector<ProfileFile::Setting> ProfileFile::SectionSettings(std::string_view section) const {
  // The lines as Find reads them: the first section of the name, up to the
  // next header.
  std::vector<Setting> settings;
  if (error_ != 0) return settings;
  section = Trim(section);
  bool inSection = false;
  for (const Line& line : lines_) {
    const std::string_view text = Trim(TextOf(content_, line));
    if (auto name = SectionName(text)) {
      if (inSection) break;
      inSection = EqualsIgnoringCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (const std::optional<KeyLine> keyLine = KeyLineOf(text))
      settings.push_back({keyLine->key, Unquote(keyLine->value)});
  }
  return settings;
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  auto value = LookUp(section, key);
  if (!value) return defaultValue;
  std::string_view text = *value;
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  uint32_t number = 0;  // wraps at 32 bits, explicitly unsigned
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10u + static_cast<uint32_t>(c - '0');
  }
  if (negative) number = 0u - number;
  return static_cast<int32_t>(number);
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const Entry entry{section, key, value};
  return WriteStrings(std::span<const Entry>(&entry, 1));
}

bool ProfileFile::WriteStrings(std::span<const Entry> entries) {
  ReadAgainIfChanged();
  const int error = error_;
  if (error != 0 && error != ENOENT) return false;  // never replace a file we could not read
  bool allTaken = true;
  std::string updated = content_;
  std::vector<Line> lines = lines_;
  for (const Entry& entry : entries) {
    std::string_view section = Trim(entry.section);
    std::string_view key = Trim(entry.key);
    // Names and values that would break the file's lines are refused.
    if (section.empty() || HasLineBreak(section) || section.find(']') != kNone || key.empty() ||
        HasLineBreak(key) || key.find('=') != kNone || key.front() == ';' || key.front() == '[' ||
        HasLineBreak(entry.value)) {
      allTaken = false;
      continue;
    }
    std::optional<std::string> edited = Edited(updated, lines, section, key, entry.value);
    if (!edited) continue;
    updated = std::move(*edited);
    lines = SplitLines(updated);
  }
  if (updated == content_) return allTaken;

  HeldFile target;
  Replacement replacement;
  if (HoldHostFile(file_, true, target) != 0 || replacement.Begin(std::move(target)) != 0 ||
      replacement.Write(updated) != 0 || replacement.Finish() != 0)
    return false;
  // The copy is what the file now holds; written just now, its stamp cannot
  // tell a change in this tick, so the next write reads the file again.
  content_ = std::move(updated);
  lines_ = std::move(lines);
  error_ = 0;
  struct ::stat info {};
  stamp_.reset();
  if (::stat(file_.c_str(), &info) == 0) stamp_ = HostStamp::Of(info);
  settled_ = false;
  return allTaken;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t room,
                                    const std::filesystem::path& file) {
  return ProfileFile(file).GetString(section, key, defaultValue, room);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file) {
  return ProfileFile(file).GetInt(section, key, defaultValue);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
  return ProfileFile(file).WriteString(section, key, value);
}

}  // namespace corvane
