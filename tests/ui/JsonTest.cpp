#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "platform/text/ByteText.h"
#include "ui/batch/Json.h"

namespace corvane {
namespace {

TEST(JsonBytes, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string text = WriteJson(JsonValue(all));
  // The written text is plain: no raw control byte, valid UTF-8 throughout.
  for (char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
  ASSERT_TRUE(Utf8ToBytes(text).ok());
  JsonParseResult back = ParseJson(text);
  ASSERT_TRUE(back.value) << back.error;
  EXPECT_EQ(back.value->AsString(), all);
}

TEST(JsonBytes, WritesTheMappingAndTheShortEscapes) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"C:\\DOS", R"("C:\\DOS")"},
      {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
      {std::string("\x00\x1b\x7f", 3), "\"\\u0000\\u001b\x7f\""},
      {"\xe9", "\"\xc3\xa9\""},  // U+00E9
      {"\x80\xff", "\"\xc2\x80\xc3\xbf\""},
      {"\"", R"("\"")"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteJson(JsonValue(c.bytes)), c.json) << c.json;
}

TEST(JsonParse, ReadsTheRequestShapes) {
  JsonParseResult parsed = ParseJson(
      R"( {"type":"command","text":"+C:\\X \u00e9","n":-1.5e2,"ok":true,"z":null,"a":[1,[]]} )");
  ASSERT_TRUE(parsed.value) << parsed.error;
  const JsonValue& v = *parsed.value;
  EXPECT_EQ(v.Find("type")->AsString(), "command");
  EXPECT_EQ(v.Find("text")->AsString(), "+C:\\X \xe9");
  EXPECT_EQ(v.Find("n")->AsNumber(), -150);
  EXPECT_TRUE(v.Find("ok")->AsBool());
  EXPECT_TRUE(v.Find("z")->IsNull());
  EXPECT_EQ(v.Find("a")->Items().size(), 2u);
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(JsonParse, RefusesWithAMessage) {
  struct Case {
    std::string text;
    std::string errorPart;
  };
  const Case cases[] = {
      {"{\"t\":\"\xe2\x82\xac\"}", "U+20AC is outside"},  // the euro sign, as UTF-8
      {R"({"t":"\u20ac"})", "U+20AC is outside"},         // the same, escaped
      {R"({"t":"\ud83d\ude00"})", "U+1F600 is outside"},  // a surrogate pair
      {R"({"t":"\ud83d"})", "unpaired surrogate"},
      {"{\"t\":\"\xc3\"}", "invalid UTF-8"},      // cut sequence
      {"{\"t\":\"\xc0\xa9\"}", "invalid UTF-8"},  // overlong
      {"{\"t\":\"a\nb\"}", "control character"},
      {R"({"t":"\x"})", "bad escape"},
      {R"({"t":1} x)", "after the value"},
      {R"({"t":01})", "expected ',' or '}'"},
      {R"({"t":)", "unexpected end"},
      {R"({"t" 1})", "expected ':'"},
      {"", "unexpected end"},
      {R"({"t":tru})", "unknown word"},
      {std::string(100, '[') + std::string(100, ']'), "nesting too deep"},
      {R"({"t":1,"t":1})", "member \"t\" given twice"},
      {R"({"a":{"t":1},"b":{"t":1,"u":[{"t":2,"t":3}]}})", "member \"t\" given twice"},
      {R"({"t":"\u12"})", "bad \\u escape"},
      {R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,)"
       R"("m":13,"n":14,"o":15,"p":16,"q":17,"r":18,"c":19})",
       "member \"c\" given twice"},
      {R"({"t":"abc)", "unterminated string"},
      {R"({"t":-})", "bad number"},
      {R"({1:2})", "expected a member name"},
      {R"([1 2])", "expected ',' or ']'"},
  };
  for (const Case& c : cases) {
    JsonParseResult parsed = ParseJson(c.text);
    EXPECT_FALSE(parsed.value) << c.text;
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << c.text << ": " << parsed.error;
  }
}

TEST(JsonWrite, ObjectsKeepTheirOrderAndReplaceByName) {
  JsonValue object = JsonValue::MakeObject();
  object.Set("b", JsonValue(1));
  object.Set("a", JsonValue(false));
  object.Set("b", JsonValue(2.5));
  JsonValue list = JsonValue::MakeArray();
  list.Push(JsonValue("x"));
  list.Push(JsonValue(nullptr));
  object.Set("c", std::move(list));
  EXPECT_EQ(WriteJson(object), R"({"b":2.5,"a":false,"c":["x",null]})");
}

// The library's own value of ours, its strings the UTF-8 of their bytes and
// its numbers integers where they are whole and exact: what our writer must
// put out is what the library's writer makes of this.
nlohmann::ordered_json LibraryValue(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      return nullptr;
    case JsonValue::Kind::Bool:
      return value.AsBool();
    case JsonValue::Kind::Number: {
      const double number = value.AsNumber();
      if (!std::isfinite(number)) return nullptr;
      if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
        return static_cast<int64_t>(number);
      return number;
    }
    case JsonValue::Kind::String:
      return BytesToUtf8(value.AsString());
    case JsonValue::Kind::Array: {
      nlohmann::ordered_json array = nlohmann::ordered_json::array();
      for (const JsonValue& item : value.Items()) array.push_back(LibraryValue(item));
      return array;
    }
    case JsonValue::Kind::Object: {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const auto& [name, member] : value.Members())
        object[BytesToUtf8(name)] = LibraryValue(member);
      return object;
    }
  }
  return nullptr;
}

// Values of every kind, nested, with texts of every byte and numbers at the
// edges of the integer form.
class ValueMaker {
 public:
  JsonValue Make(int depth) {
    switch (Pick(depth > 0 ? 7 : 5)) {
      case 0:
        return JsonValue(nullptr);
      case 1:
        return JsonValue(Pick(2) == 1);
      case 2:
        return JsonValue(kNumbers[Pick(std::size(kNumbers))]);
      case 3:
      case 4:
        return JsonValue(Text());
      case 5: {
        JsonValue array = JsonValue::MakeArray();
        for (std::size_t n = Pick(4); n > 0; --n) array.Push(Make(depth - 1));
        return array;
      }
      default: {
        JsonValue object = JsonValue::MakeObject();
        for (std::size_t n = Pick(4); n > 0; --n) object.Set(Text(), Make(depth - 1));
        return object;
      }
    }
  }

 private:
  static constexpr double kNumbers[] = {0,
                                        -0.0,
                                        1,
                                        -1,
                                        1024,
                                        -32768,
                                        65535,
                                        9007199254740991.0,
                                        9007199254740992.0,
                                        -9007199254740992.0,
                                        1e300,
                                        -2.5,
                                        0.1,
                                        1e-7,
                                        123456.789,
                                        4.35e15,
                                        std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN()};

  std::size_t Pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }
  // Mostly plain characters, as results hold, with a byte of any value here
  // and there.
  std::string Text() {
    std::string text;
    for (std::size_t n = Pick(12); n > 0; --n) {
      text.push_back(Pick(3) == 0 ? static_cast<char>(Pick(256))
                                  : static_cast<char>('A' + Pick(26)));
    }
    return text;
  }

  std::mt19937 random_{14};
};

TEST(JsonWrite, WritesWhatTheLibraryWrites) {
  std::string every;
  for (int b = 255; b >= 0; --b) every.push_back(static_cast<char>(b));
  // Short strings and long ones are written apart: a long one of every
  // byte, and plain runs of every length between specials.
  std::string long_;
  for (int i = 0; i < 12; ++i) long_ += every + std::string(static_cast<std::size_t>(i), 'q');
  std::vector<JsonValue> values = {JsonValue(every), JsonValue(std::string()), JsonValue(long_)};
  ValueMaker maker;
  for (int i = 0; i < 500; ++i) values.push_back(maker.Make(4));
  for (const JsonValue& value : values) {
    const std::string theirs = LibraryValue(value).dump();
    ASSERT_EQ(WriteJson(value), theirs);
    std::string appended = "x";
    AppendJson(appended, value);
    EXPECT_EQ(appended, "x" + theirs);
  }
}

// The value described to the streaming writer call by call, as a result's
// producer describes it, never handed over whole.
void Describe(JsonWriter& writer, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      writer.Null();
      break;
    case JsonValue::Kind::Bool:
      writer.Bool(value.AsBool());
      break;
    case JsonValue::Kind::Number:
      writer.Number(value.AsNumber());
      break;
    case JsonValue::Kind::String:
      writer.String(value.AsString());
      break;
    case JsonValue::Kind::Array:
      writer.BeginArray();
      for (const JsonValue& item : value.Items()) Describe(writer, item);
      writer.EndArray();
      break;
    case JsonValue::Kind::Object:
      writer.BeginObject();
      for (const auto& [name, member] : value.Members()) {
        writer.Key(name);
        Describe(writer, member);
      }
      writer.EndObject();
      break;
  }
}

TEST(JsonWrite, TheStreamingWriterWritesTheSameBytes) {
  // Texts longer than the writer's chunk, with bytes that grow when written
  // falling across its edges.
  std::string longPlain(10000, 'p');
  std::string longMixed;
  for (int i = 0; i < 3000; ++i) longMixed += i % 7 == 0 ? "\xe9\"" : "ab\r\n";
  JsonValue big = JsonValue::MakeObject();
  big.Set(longMixed, JsonValue(longPlain));
  JsonValue list = JsonValue::MakeArray();
  for (int i = 0; i < 2000; ++i)
    list.Push(JsonValue(i % 3 == 0 ? JsonValue(i) : JsonValue("\x01")));
  big.Set("list", std::move(list));
  std::vector<JsonValue> values = {big, JsonValue::MakeArray(), JsonValue::MakeObject()};
  ValueMaker maker;
  for (int i = 0; i < 500; ++i) values.push_back(maker.Make(4));
  for (const JsonValue& value : values) {
    std::string streamed = "x";
    {
      JsonWriter writer(streamed);
      Describe(writer, value);
    }
    ASSERT_EQ(streamed, "x" + WriteJson(value));
  }
}

TEST(JsonWrite, WholeValuesAndIntegersMixWithTheCalls) {
  JsonValue inner = JsonValue::MakeObject();
  inner.Set("a", JsonValue(1));
  std::string out;
  {
    JsonWriter writer(out);
    writer.BeginObject().Key("n").Int(-32768).Key("v").Value(inner).Key("e");
    writer.BeginArray().EndArray().Key("s").String("\xff").EndObject();
    writer.Flush();
    EXPECT_EQ(out, "{\"n\":-32768,\"v\":{\"a\":1},\"e\":[],\"s\":\"\xc3\xbf\"}");
  }
}

// Integers go straight into the writer's chunk: the longest ones, across its
// edge, come out whole.
TEST(JsonWrite, TheLongestIntegersCrossTheChunksEdgeWhole) {
  std::string out, expected = "[";
  {
    JsonWriter writer(out);
    writer.BeginArray();
    for (int i = 0; i < 600; ++i) {
      const int64_t value =
          i % 2 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
      writer.Int(value);
      expected += (i ? "," : "") + std::to_string(value);
    }
    writer.EndArray();
  }
  EXPECT_EQ(out, expected + "]");
}

// Names spelled out in the program take a way of their own into the chunk:
// the same bytes as any other name, escapes and the chunk's edge included.
TEST(JsonWrite, NamesSpelledOutWriteAsAnyName) {
  auto both = [](auto write) {
    std::string literal, viewed;
    {
      JsonWriter writer(literal);
      write(writer, [&](auto& name) { writer.Key(name); });
    }
    {
      JsonWriter writer(viewed);
      write(writer, [&](auto& name) { writer.Key(std::string_view(name)); });
    }
    EXPECT_EQ(literal, viewed);
    return literal;
  };
  EXPECT_EQ(both([](JsonWriter& w, auto key) {
              w.BeginObject();
              key("id");
              w.Int(1);
              key("");
              w.Null();
              key("q\"b\\s");
              w.Null();
              key("\xe9\x01\r");
              w.Null();
              w.EndObject();
            }),
            "{\"id\":1,\"\":null,\"q\\\"b\\\\s\":null,\"\xc3\xa9\\u0001\\r\":null}");
  // Across the chunk's edge, many times over.
  const std::string long_ = both([](JsonWriter& w, auto key) {
    w.BeginObject();
    for (int i = 0; i < 3000; ++i) {
      key("width");
      w.Int(i);
    }
    w.EndObject();
  });
  EXPECT_EQ(long_.size(), std::string("{}").size() + 3000 * std::string("\"width\":,").size() - 1 +
                              (10 + 90 * 2 + 900 * 3 + 2000 * 4));
}

}  // namespace
}  // namespace corvane
