#include <gtest/gtest.h>

#include <string>

#include "platform/text/ByteText.h"

namespace corvane {
namespace {

TEST(ByteText, Utf8ToBytesSaysWhatIsWrong) {
  const Result<std::string> latin = Utf8ToBytes("PATH=C:\\\xc3\xa9");
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin.value(), "PATH=C:\\\xe9");
  const Result<std::string> euro = Utf8ToBytes("ab\xe2\x82\xac");
  ASSERT_FALSE(euro);
  EXPECT_NE(euro.error().find("U+20AC is outside U+0000..U+00FF at byte 2"), std::string::npos)
      << euro.error();
  const Result<std::string> invalid = Utf8ToBytes("\xff");
  ASSERT_FALSE(invalid);
  EXPECT_NE(invalid.error().find("invalid UTF-8 at byte 0"), std::string::npos) << invalid.error();
}

TEST(ByteText, EveryByteIsTheCharacterOfItsNumber) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = BytesToUtf8(all);
  EXPECT_EQ(text.size(), 128u + 2 * 128u);
  const Result<std::string> back = Utf8ToBytes(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), all);
  EXPECT_EQ(BytesToUtf8("C:\\\xe9"), "C:\\\xc3\xa9");
}

}  // namespace
}  // namespace corvane
