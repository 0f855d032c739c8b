#include "ui/batch/Json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>

#include "platform/text/ByteText.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

using Ordered = nlohmann::ordered_json;

constexpr std::size_t kMembersAtFirst = 12;
constexpr std::size_t kMembersLookedThrough = 16;
// Room a written text starts with: a result of a command without the window.
constexpr std::size_t kWrittenAtFirst = 1024;
// Doubles up to this size hold every integer exactly.
constexpr double kLargestExactInteger = 9007199254740992.0;

std::string AtByte(std::size_t position) {
  return " at byte " + std::to_string(position);
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

// Our words for what the library's parser met. Its message reads
// "... syntax error while parsing WHERE - WHAT; last read: '...'; expected
// WANTED": the string errors come from WHAT, the rest from WANTED.
std::string ParseErrorText(const std::string& message) {
  struct Mapping {
    std::string_view theirs;
    std::string_view ours;
  };
  static constexpr Mapping kStringErrors[] = {
      {"ill-formed UTF-8", "invalid UTF-8"}, {"control character", "control character in a string"},
      {"surrogate", "unpaired surrogate"},   {"4 hex digits", "bad \\u escape"},
      {"after backslash", "bad escape"},     {"missing closing quote", "unterminated string"},
  };
  static constexpr Mapping kWanted[] = {
      {"end of input", "unexpected text after the value"},
      {"'}'", "expected ',' or '}'"},
      {"']'", "expected ',' or ']'"},
      {"':'", "expected ':'"},
      {"string literal", "expected a member name"},
  };
  if (message.find("empty input") != std::string::npos) return "unexpected end of text";
  std::string_view text = message;
  std::size_t dash = text.find(" - ");
  std::string_view what = dash == std::string_view::npos ? text : text.substr(dash + 3);
  std::string_view wanted;
  if (std::size_t expected = what.rfind("; expected "); expected != std::string_view::npos)
    wanted = what.substr(expected + 11);
  what = what.substr(0, what.find(';'));
  if (what.starts_with("invalid string")) {
    for (const Mapping& mapping : kStringErrors)
      if (what.find(mapping.theirs) != std::string_view::npos) return std::string(mapping.ours);
    return std::string(what);
  }
  if (wanted == "end of input") return "unexpected text after the value";
  if (what == "unexpected end of input") return "unexpected end of text";
  for (const Mapping& mapping : kWanted)
    if (wanted == mapping.theirs) return std::string(mapping.ours);
  if (what.find("invalid number") != std::string_view::npos) return "bad number";
  if (what.find("invalid literal") != std::string_view::npos) return "unknown word";
  return "unexpected character";
}

// Builds our values from the library parser's events: strings become their
// bytes, a member named twice in one object and nesting past the limit stop
// the parse.
class ValueBuilder {
 public:
  using number_integer_t = Ordered::number_integer_t;
  using number_unsigned_t = Ordered::number_unsigned_t;
  using number_float_t = Ordered::number_float_t;
  using string_t = Ordered::string_t;
  using binary_t = Ordered::binary_t;

  bool null() { return Attach(JsonValue(nullptr)); }
  bool boolean(bool value) { return Attach(JsonValue(value)); }
  bool number_integer(number_integer_t value) {
    return Attach(JsonValue(static_cast<double>(value)));
  }
  bool number_unsigned(number_unsigned_t value) {
    return Attach(JsonValue(static_cast<double>(value)));
  }
  bool number_float(number_float_t value, const string_t&) { return Attach(JsonValue(value)); }
  bool string(string_t& value) {
    std::optional<std::string> bytes = Bytes(value);
    return bytes && Attach(JsonValue(std::move(*bytes)));
  }
  bool binary(binary_t&) { return Fail("unexpected binary value"); }
  bool start_object(std::size_t) { return Open(JsonValue::MakeObject()); }
  bool start_array(std::size_t) { return Open(JsonValue::MakeArray()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& name) {
    std::optional<std::string> bytes = Bytes(name);
    if (!bytes) return false;
    Frame& frame = open_.back();
    if (frame.Has(*bytes)) return Fail("member \"" + *bytes + "\" given twice");
    frame.pendingName = std::move(*bytes);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    return Fail(ParseErrorText(e.what()) + AtByte(position > 0 ? position - 1 : 0));
  }

  JsonParseResult Take() {
    JsonParseResult result;
    if (error_.empty() && root_) {
      result.value = std::move(root_);
    } else {
      result.error = error_.empty() ? std::string("unexpected end of text") : error_;
    }
    return result;
  }

 private:
  struct Frame {
    JsonValue value;
    std::string pendingName;
    // The names of a large object, once it is large.
    std::unordered_set<std::string> names;

    // Whether the object has a member of that name; a small one is looked
    // through, a large one kept in a set.
    bool Has(const std::string& name) {
      if (value.Members().size() < kMembersLookedThrough) return value.Find(name) != nullptr;
      if (names.empty())
        for (const JsonValue::Member& member : value.Members()) names.insert(member.first);
      return !names.insert(name).second;
    }
  };

  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }

  std::optional<std::string> Bytes(const std::string& text) {
    if (IsAscii(text)) return text;
    Result<std::string> bytes = Utf8ToBytes(text);
    if (!bytes) {
      Fail(bytes.error().substr(0, bytes.error().find(" at byte")) + " in a string");
      return std::nullopt;
    }
    return std::move(bytes).value();
  }

  bool Open(JsonValue value) {
    if (open_.size() >= kJsonDepthLimit) return Fail("nesting too deep");
    open_.push_back(Frame{std::move(value), {}, {}});
    return true;
  }

  bool Close() {
    JsonValue value = std::move(open_.back().value);
    open_.pop_back();
    return Attach(std::move(value));
  }

  bool Attach(JsonValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (Frame& frame = open_.back(); frame.value.IsArray()) {
      frame.value.Push(std::move(value));
    } else {
      frame.value.AddNew(std::move(frame.pendingName), std::move(value));
    }
    return true;
  }

  std::vector<Frame> open_;
  std::optional<JsonValue> root_;
  std::string error_;
};

}  // namespace

namespace {

// What a byte of a string becomes.
enum class ByteKind : uint8_t { Plain, Latin1, ShortEscape, CodeEscape };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> bytes{};
  for (std::size_t b = 0; b < 0x20; ++b) bytes[b] = ByteKind::CodeEscape;
  for (char c : {'\b', '\t', '\n', '\f', '\r', '"', '\\'})
    bytes[static_cast<uint8_t>(c)] = ByteKind::ShortEscape;
  for (std::size_t b = 0x80; b < 0x100; ++b) bytes[b] = ByteKind::Latin1;
  return bytes;
}();

char ShortEscape(char c) {
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return c;  // the quote and the backslash stand for themselves
  }
}

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out) {}

JsonWriter::~JsonWriter() {
  Flush();
}

void JsonWriter::Flush() {
  out_.append(chunk_, fill_);
  fill_ = 0;
}

void JsonWriter::PutText(std::string_view text) {
  if (text.size() > kChunk - fill_) {
    Flush();
    if (text.size() > kChunk) return out_.append(text), void();
  }
  std::memcpy(chunk_ + fill_, text.data(), text.size());
  fill_ += text.size();
}

JsonWriter& JsonWriter::BeginObject() {
  Separate();
  Put('{');
  afterValue_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Put('}');
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Separate();
  Put('[');
  afterValue_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Put(']');
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  Separate();
  Quoted(name);
  Put(':');
  afterValue_ = false;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view bytes) {
  Separate();
  Quoted(bytes);
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  PutText(value ? "true" : "false");
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  PutText("null");
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  Separate();
  // The digits go straight into the chunk: the longest (a sign and 19
  // digits) fits in the room made for it.
  constexpr std::size_t kLongest = 20;
  if (kChunk - fill_ < kLongest) Flush();
  auto [end, ignored] = std::to_chars(chunk_ + fill_, chunk_ + kChunk, value);
  fill_ = static_cast<std::size_t>(end - chunk_);
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Number(double number) {
  if (!std::isfinite(number)) return Null();
  // Doubles this size hold every integer exactly: written as integers.
  if (number == std::trunc(number) && std::fabs(number) < kLargestExactInteger)
    return Int(static_cast<int64_t>(number));
  Separate();
  // The library's shortest form that reads back the same double.
  PutText(Ordered(number).dump());
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::Value(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      return Null();
    case JsonValue::Kind::Bool:
      return Bool(value.AsBool());
    case JsonValue::Kind::Number:
      return Number(value.AsNumber());
    case JsonValue::Kind::String:
      return String(value.AsString());
    case JsonValue::Kind::Array:
      BeginArray();
      for (const JsonValue& item : value.Items()) Value(item);
      return EndArray();
    case JsonValue::Kind::Object:
      BeginObject();
      for (const JsonValue::Member& member : value.Members())
        Key(member.first).Value(member.second);
      return EndObject();
  }
  return *this;
}

namespace {

// Whether any of the eight bytes of word is one a string cannot hold as it
// is: a control character, the quote, the backslash, or 80h and above.
constexpr char kHex[] = "0123456789abcdef";

bool HoldsSpecialByte(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  auto zeroByte = [&](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const uint64_t belowSpace = (word - 0x20 * kOnes) & ~word & kHighs;
  return ((word & kHighs) | belowSpace | zeroByte(word ^ ('"' * kOnes)) |
          zeroByte(word ^ ('\\' * kOnes))) != 0;
}

}  // namespace

// A short string (a name, a control's text) is written straight into the
// chunk, with room made for its longest form first; plain bytes go eight at
// a time.
void JsonWriter::Quoted(std::string_view bytes) {
  if (bytes.size() > kShortString) return QuotedLong(bytes);
  // The quotes, six bytes a byte at most, and a word's slack.
  if (kChunk - fill_ < 6 * bytes.size() + 2 + sizeof(uint64_t)) Flush();
  char* out = chunk_ + fill_;
  *out++ = '"';
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    // Up to eight bytes, a short tail filled out with plain ones.
    const auto count = std::min(static_cast<std::size_t>(end - in), sizeof(uint64_t));
    uint64_t word = 0x6161616161616161u;
    std::memcpy(&word, in, count);
    if (!HoldsSpecialByte(word)) {
      std::memcpy(out, &word, sizeof word);
      out += count;
      in += count;
      continue;
    }
    const auto byte = static_cast<uint8_t>(*in++);
    switch (kByteKinds[byte]) {
      case ByteKind::Plain:
        *out++ = static_cast<char>(byte);
        break;
      case ByteKind::Latin1:
        *out++ = static_cast<char>(0xC0u | (byte >> 6));
        *out++ = static_cast<char>(0x80u | (byte & 0x3Fu));
        break;
      case ByteKind::ShortEscape:
        *out++ = '\\';
        *out++ = ShortEscape(static_cast<char>(byte));
        break;
      case ByteKind::CodeEscape:
        for (char c : {'\\', 'u', '0', '0'}) *out++ = c;
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0xF];
        break;
    }
  }
  *out++ = '"';
  fill_ = static_cast<std::size_t>(out - chunk_);
}

// Runs of plain characters are copied whole rather than byte by byte, and
// looked through eight at a time.
void JsonWriter::QuotedLong(std::string_view bytes) {
  Put('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    uint64_t word;
    while (i + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if (HoldsSpecialByte(word)) break;
      i += sizeof word;
    }
    if (i == bytes.size()) break;
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const ByteKind kind = kByteKinds[byte];
    if (kind == ByteKind::Plain) continue;
    PutText(bytes.substr(run, i - run));
    run = i + 1;
    switch (kind) {
      case ByteKind::Latin1:
        Put(static_cast<char>(0xC0u | (byte >> 6)));
        Put(static_cast<char>(0x80u | (byte & 0x3Fu)));
        break;
      case ByteKind::ShortEscape:
        Put('\\');
        Put(ShortEscape(bytes[i]));
        break;
      case ByteKind::CodeEscape:
        PutText("\\u00");
        Put(kHex[byte >> 4]);
        Put(kHex[byte & 0xF]);
        break;
      case ByteKind::Plain:
        break;
    }
  }
  PutText(bytes.substr(run));
  Put('"');
}

bool JsonValue::AsBool() const {
  const bool* value = std::get_if<bool>(&data_);
  return value && *value;
}

double JsonValue::AsNumber() const {
  const double* value = std::get_if<double>(&data_);
  return value ? *value : 0;
}

const std::string& JsonValue::AsString() const {
  static const std::string kNone;
  const std::string* value = std::get_if<std::string>(&data_);
  return value ? *value : kNone;
}

const std::vector<JsonValue>& JsonValue::Items() const {
  static const std::vector<JsonValue> kNone;
  const auto* items = std::get_if<std::vector<JsonValue>>(&data_);
  return items ? *items : kNone;
}

const std::vector<JsonValue::Member>& JsonValue::Members() const {
  static const std::vector<Member> kNone;
  const auto* members = std::get_if<std::vector<Member>>(&data_);
  return members ? *members : kNone;
}

std::vector<JsonValue>& JsonValue::ItemsToAdd() {
  if (auto* items = std::get_if<std::vector<JsonValue>>(&data_)) return *items;
  return data_.emplace<std::vector<JsonValue>>();
}

std::vector<JsonValue::Member>& JsonValue::MembersToAdd() {
  if (auto* members = std::get_if<std::vector<Member>>(&data_)) return *members;
  return data_.emplace<std::vector<Member>>();
}

JsonValue& JsonValue::Push(JsonValue value) {
  return ItemsToAdd().emplace_back(std::move(value));
}

void JsonValue::Reserve(std::size_t count) {
  if (IsObject()) {
    MembersToAdd().reserve(count);
  } else {
    ItemsToAdd().reserve(count);
  }
}

JsonValue& JsonValue::Set(std::string_view name, JsonValue value) {
  if (auto* members = std::get_if<std::vector<Member>>(&data_)) {
    for (Member& member : *members) {
      if (member.first == name) {
        member.second = std::move(value);
        return member.second;
      }
    }
  }
  return AddNew(std::string(name), std::move(value));
}

JsonValue& JsonValue::AddNew(std::string name, JsonValue value) {
  std::vector<Member>& members = MembersToAdd();
  // A result's objects have a dozen members at most: one allocation.
  if (members.capacity() == 0) members.reserve(kMembersAtFirst);
  return members.emplace_back(std::move(name), std::move(value)).second;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const Member& member : Members())
    if (member.first == name) return &member.second;
  return nullptr;
}

JsonParseResult ParseJson(std::string_view text) {
  ValueBuilder builder;
  Ordered::sax_parse(text, &builder);
  return builder.Take();
}

void AppendJson(std::string& out, const JsonValue& value) {
  JsonWriter(out).Value(value);
}

std::string WriteJson(const JsonValue& value) {
  std::string text;
  text.reserve(kWrittenAtFirst);
  AppendJson(text, value);
  return text;
}

}  // namespace corvane
