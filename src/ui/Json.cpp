#include "ui/Json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace corvane {
namespace {

constexpr uint32_t kLastByteCharacter = 0xFF;

std::string Hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFFu));
  return text;
}

std::string CharacterName(uint32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// One UTF-8 sequence at pos: its code point and length, or none when the
// bytes there are no valid UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
struct Decoded {
  uint32_t codePoint;
  std::size_t length;
};

std::optional<Decoded> DecodeUtf8(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(pos);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length;
  uint32_t codePoint;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    uint8_t next = byte(pos + i);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return std::nullopt;
  return Decoded{codePoint, length};
}

void AppendByteAsUtf8(std::string& out, uint8_t byte) {
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else {
    out.push_back(static_cast<char>(0xC0u | (byte >> 6)));
    out.push_back(static_cast<char>(0x80u | (byte & 0x3Fu)));
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonParseResult Run() {
    JsonParseResult result;
    JsonValue value;
    SkipWhiteSpace();
    if (!ParseValue(value, 0)) {
      result.error = error_;
      return result;
    }
    SkipWhiteSpace();
    if (pos_ != text_.size()) {
      result.error = "unexpected text after the value at byte " + std::to_string(pos_);
      return result;
    }
    result.value = std::move(value);
    return result;
  }

 private:
  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what) + " at byte " + std::to_string(pos_);
    return false;
  }

  void SkipWhiteSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown word");
    pos_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue& out, std::size_t depth) {
    if (pos_ >= text_.size()) return Fail("unexpected end of text");
    char c = text_[pos_];
    switch (c) {
      case '{':
        return ParseObject(out, depth + 1);
      case '[':
        return ParseArray(out, depth + 1);
      case '"': {
        std::string bytes;
        if (!ParseString(bytes)) return false;
        out = JsonValue(std::move(bytes));
        return true;
      }
      case 't':
        out = JsonValue(true);
        return Literal("true");
      case 'f':
        out = JsonValue(false);
        return Literal("false");
      case 'n':
        out = JsonValue(nullptr);
        return Literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(out);
        return Fail("unexpected character");
    }
  }

  bool ParseObject(JsonValue& out, std::size_t depth) {
    if (depth > kJsonDepthLimit) return Fail("nesting too deep");
    out = JsonValue::MakeObject();
    ++pos_;  // '{'
    SkipWhiteSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipWhiteSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a member name");
      std::string name;
      if (!ParseString(name)) return false;
      SkipWhiteSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'");
      ++pos_;
      SkipWhiteSpace();
      JsonValue member;
      if (!ParseValue(member, depth)) return false;
      out.Set(name, std::move(member));
      SkipWhiteSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool ParseArray(JsonValue& out, std::size_t depth) {
    if (depth > kJsonDepthLimit) return Fail("nesting too deep");
    out = JsonValue::MakeArray();
    ++pos_;  // '['
    SkipWhiteSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipWhiteSpace();
      JsonValue item;
      if (!ParseValue(item, depth)) return false;
      out.Push(std::move(item));
      SkipWhiteSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  bool ParseNumber(JsonValue& out) {
    std::size_t start = pos_;
    auto digits = [&] {
      std::size_t first = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > first;
    };
    if (text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return Fail("bad number");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return Fail("bad number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("bad number");
    }
    std::string number(text_.substr(start, pos_ - start));
    out = JsonValue(std::strtod(number.c_str(), nullptr));
    return true;
  }

  bool ParseHex4(uint32_t& value) {
    if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      char c = text_[pos_ + i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
      value = (value << 4) | digit;
    }
    pos_ += 4;
    return true;
  }

  bool TakeCharacter(std::string& out, uint32_t codePoint, std::size_t at) {
    if (codePoint > kLastByteCharacter) {
      pos_ = at;
      return Fail("character " + CharacterName(codePoint) + " is outside U+0000..U+00FF");
    }
    out.push_back(static_cast<char>(static_cast<uint8_t>(codePoint)));
    return true;
  }

  bool ParseString(std::string& out) {
    ++pos_;  // '"'
    for (;;) {
      if (pos_ >= text_.size()) return Fail("unterminated string");
      std::size_t at = pos_;
      auto c = static_cast<uint8_t>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c == '\\') {
        if (++pos_ >= text_.size()) return Fail("unterminated string");
        char e = text_[pos_++];
        switch (e) {
          case '"':
            out.push_back('"');
            break;
          case '\\':
            out.push_back('\\');
            break;
          case '/':
            out.push_back('/');
            break;
          case 'b':
            out.push_back('\b');
            break;
          case 'f':
            out.push_back('\f');
            break;
          case 'n':
            out.push_back('\n');
            break;
          case 'r':
            out.push_back('\r');
            break;
          case 't':
            out.push_back('\t');
            break;
          case 'u': {
            uint32_t unit = 0;
            if (!ParseHex4(unit)) return false;
            uint32_t codePoint = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
              pos_ += 2;
              uint32_t low = 0;
              if (!ParseHex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return Fail("unpaired surrogate");
              codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
              return Fail("unpaired surrogate");
            }
            if (!TakeCharacter(out, codePoint, at)) return false;
            break;
          }
          default:
            --pos_;
            return Fail("bad escape");
        }
        continue;
      }
      std::optional<Decoded> decoded = DecodeUtf8(text_, pos_);
      if (!decoded) return Fail("invalid UTF-8");
      pos_ += decoded->length;
      if (!TakeCharacter(out, decoded->codePoint, at)) return false;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

void WriteString(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    switch (b) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out.append("\\u").append(Hex4(b));
        } else {
          AppendByteAsUtf8(out, b);
        }
    }
  }
  out.push_back('"');
}

void WriteNumber(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out.append("null");
    return;
  }
  char text[32];
  if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
  } else {
    std::snprintf(text, sizeof text, "%.17g", number);
  }
  out.append(text);
}

void WriteValue(std::string& out, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      out.append("null");
      break;
    case JsonValue::Kind::Bool:
      out.append(value.AsBool() ? "true" : "false");
      break;
    case JsonValue::Kind::Number:
      WriteNumber(out, value.AsNumber());
      break;
    case JsonValue::Kind::String:
      WriteString(out, value.AsString());
      break;
    case JsonValue::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& item : value.Items()) {
        if (!first) out.push_back(',');
        first = false;
        WriteValue(out, item);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const JsonValue::Member& member : value.Members()) {
        if (!first) out.push_back(',');
        first = false;
        WriteString(out, member.first);
        out.push_back(':');
        WriteValue(out, member.second);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

JsonValue& JsonValue::Push(JsonValue value) {
  items_.push_back(std::move(value));
  return items_.back();
}

JsonValue& JsonValue::Set(std::string_view name, JsonValue value) {
  for (Member& member : members_) {
    if (member.first == name) {
      member.second = std::move(value);
      return member.second;
    }
  }
  members_.emplace_back(std::string(name), std::move(value));
  return members_.back().second;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const Member& member : members_)
    if (member.first == name) return &member.second;
  return nullptr;
}

JsonParseResult ParseJson(std::string_view text) {
  return Parser(text).Run();
}

std::string WriteJson(const JsonValue& value) {
  std::string out;
  WriteValue(out, value);
  return out;
}

std::string BytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendByteAsUtf8(out, static_cast<uint8_t>(ch));
  return out;
}

std::optional<std::string> Utf8ToBytes(std::string_view text, std::string* error) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::optional<Decoded> decoded = DecodeUtf8(text, pos);
    if (!decoded || decoded->codePoint > kLastByteCharacter) {
      if (error) {
        *error = decoded ? "character " + CharacterName(decoded->codePoint) +
                               " is outside U+0000..U+00FF at byte " + std::to_string(pos)
                         : "invalid UTF-8 at byte " + std::to_string(pos);
      }
      return std::nullopt;
    }
    out.push_back(static_cast<char>(static_cast<uint8_t>(decoded->codePoint)));
    pos += decoded->length;
  }
  return out;
}

}  // namespace corvane
