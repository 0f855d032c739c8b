#pragma once
// The values of the batch protocol (RFC 8259, UTF-8): read by the
// nlohmann-json library, and written as its writer writes them (compact,
// members in their order) by a small writer of our own, which puts a
// result out without building the library's copy of it first.
//
// DOS text is bytes. In JSON each byte is the character of the same number,
// U+0000 to U+00FF, so every byte survives the round trip: the writer puts
// bytes 80h to FFh out as the UTF-8 encoding of U+0080..U+00FF and control
// characters as escapes; the reader turns such text back into the bytes and
// refuses (with a message, never a crash) any character above U+00FF, and
// an object that names a member twice.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : data_(value) {}
  JsonValue(int value) : data_(static_cast<double>(value)) {}
  JsonValue(double value) : data_(value) {}
  JsonValue(std::string value) : data_(std::move(value)) {}
  JsonValue(std::string_view value) : data_(std::string(value)) {}
  JsonValue(const char* value) : data_(std::string(value)) {}

  static JsonValue MakeArray() { return JsonValue(std::vector<JsonValue>()); }
  static JsonValue MakeObject() { return JsonValue(std::vector<Member>()); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsBool() const { return kind() == Kind::Bool; }
  bool IsNumber() const { return kind() == Kind::Number; }
  bool IsString() const { return kind() == Kind::String; }
  bool IsArray() const { return kind() == Kind::Array; }
  bool IsObject() const { return kind() == Kind::Object; }

  // Each of these gives the empty value of its kind for a value of another.
  bool AsBool() const;
  double AsNumber() const;
  // The bytes of a string.
  const std::string& AsString() const;
  const std::vector<JsonValue>& Items() const;
  const std::vector<Member>& Members() const;

  // Arrays: appends an item.
  JsonValue& Push(JsonValue value);
  // Arrays: room for so many items; objects: for so many members.
  void Reserve(std::size_t count);
  // Objects: sets a member, replacing one of the same name; members keep
  // the order in which they were first set.
  JsonValue& Set(std::string_view name, JsonValue value);
  // Objects: appends a member the caller knows is not there yet.
  JsonValue& AddNew(std::string name, JsonValue value);
  // Objects: the member of that name, or null when absent (or not an object).
  const JsonValue* Find(std::string_view name) const;

 private:
  explicit JsonValue(std::vector<JsonValue> items) : data_(std::move(items)) {}
  explicit JsonValue(std::vector<Member> members) : data_(std::move(members)) {}

  std::vector<JsonValue>& ItemsToAdd();
  std::vector<Member>& MembersToAdd();

  // One alternative per Kind, in its order: a value is a few words, which
  // a result's thousands of values are built, moved and freed in.
  std::variant<std::nullptr_t, bool, double, std::string, std::vector<JsonValue>,
               std::vector<Member>>
      data_;
};

struct JsonParseResult {
  std::optional<JsonValue> value;
  std::string error;  // why there is no value: what was met, at which byte
};

// How deep arrays and objects may nest in a request.
constexpr std::size_t kJsonDepthLimit = 64;

// Reads one JSON text, with nothing but white space after it. Strings give
// their bytes as above.
JsonParseResult ParseJson(std::string_view text);

// The compact JSON text of a value, on one line, as the library writes it.
std::string WriteJson(const JsonValue& value);
// The same appended to out, whose room a caller may keep from line to line.
void AppendJson(std::string& out, const JsonValue& value);

// Writes JSON text as it goes, the same bytes WriteJson writes for the
// value the calls describe: a result goes out without a tree of values
// built and freed first. The calls must describe one well-formed value
// (each Key inside an object followed by its value); the writer puts the
// commas and colons between. Text gathers in a chunk of the writer's own
// and reaches out at Flush and when the writer goes.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // An object's member name; its value is the next call.
  JsonWriter& Key(std::string_view name);
  // A name the program spells out (nearly every one): one that needs no
  // escape, as they all do, goes into the chunk whole, its quotes and colon
  // with it, without a look at its bytes one by one at run time.
  template <std::size_t N>
  JsonWriter& Key(const char (&name)[N]) {
    const std::string_view text(name);
    if (!NeedsNoEscape(text) || text.size() + 3 > kChunk) return Key(text);
    Separate();
    if (kChunk - fill_ < text.size() + 3) Flush();
    char* out = chunk_ + fill_;
    *out++ = '"';
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    *out++ = '"';
    *out++ = ':';
    fill_ = static_cast<std::size_t>(out - chunk_);
    afterValue_ = false;
    return *this;
  }
  // The bytes of a string, mapped as above.
  JsonWriter& String(std::string_view bytes);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  JsonWriter& Int(int64_t value);
  JsonWriter& Number(double value);
  // A whole value.
  JsonWriter& Value(const JsonValue& value);

  // What has been written so far, moved to out.
  void Flush();

 private:
  static constexpr std::size_t kChunk = 4096;
  // Strings up to this size are written into the chunk at once.
  static constexpr std::size_t kShortString = 512;

  // Whether every byte of text is written as it is: no control character,
  // quote, backslash or byte of 80h and above.
  static constexpr bool NeedsNoEscape(std::string_view text) {
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') return false;
    }
    return true;
  }
  void Separate() {
    if (afterValue_) Put(',');
  }
  void Put(char c) {
    if (fill_ == kChunk) Flush();
    chunk_[fill_++] = c;
  }
  void PutText(std::string_view text);
  void Quoted(std::string_view bytes);
  void QuotedLong(std::string_view bytes);

  std::string& out_;
  char chunk_[kChunk];
  std::size_t fill_ = 0;
  // A value was just finished: the next item or member needs a comma.
  bool afterValue_ = false;
};

}  // namespace corvane
