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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : kind_(Kind::Bool), bool_(value) {}
  JsonValue(int value) : kind_(Kind::Number), number_(value) {}
  JsonValue(double value) : kind_(Kind::Number), number_(value) {}
  JsonValue(std::string value) : kind_(Kind::String), string_(std::move(value)) {}
  JsonValue(std::string_view value) : kind_(Kind::String), string_(value) {}
  JsonValue(const char* value) : kind_(Kind::String), string_(value) {}

  static JsonValue MakeArray() { return JsonValue(Kind::Array); }
  static JsonValue MakeObject() { return JsonValue(Kind::Object); }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  bool AsBool() const { return bool_; }
  double AsNumber() const { return number_; }
  // The bytes of a string.
  const std::string& AsString() const { return string_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  const std::vector<Member>& Members() const { return members_; }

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
  explicit JsonValue(Kind kind) : kind_(kind) {}

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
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

// The byte mapping on its own: bytes to UTF-8 of U+0000..U+00FF, and back.
std::string BytesToUtf8(std::string_view bytes);
// None when the text is no valid UTF-8 or holds a character above U+00FF;
// error then says what and where.
std::optional<std::string> Utf8ToBytes(std::string_view text, std::string* error = nullptr);

}  // namespace corvane
