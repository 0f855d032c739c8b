#include <gtest/gtest.h>

#include <string>

#include "platform/text/ByteText.h"

namespace corvane {
namespace {

TEST(ByteText, Utf8ToBytesSaysWhatIsWrong) {
  std::string error;
  EXPECT_EQ(Utf8ToBytes("PATH=C:\\\xc3\xa9", &error), std::optional<std::string>("PATH=C:\\\xe9"));
  EXPECT_FALSE(Utf8ToBytes("ab\xe2\x82\xac", &error));
  EXPECT_NE(error.find("U+20AC is outside U+0000..U+00FF at byte 2"), std::string::npos) << error;
  EXPECT_FALSE(Utf8ToBytes("\xff", &error));
  EXPECT_NE(error.find("invalid UTF-8 at byte 0"), std::string::npos) << error;
}

TEST(ByteText, EveryByteIsTheCharacterOfItsNumber) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = BytesToUtf8(all);
  EXPECT_EQ(text.size(), 128u + 2 * 128u);
  EXPECT_EQ(Utf8ToBytes(text), std::optional<std::string>(all));
  EXPECT_EQ(BytesToUtf8("C:\\\xe9"), "C:\\\xc3\xa9");
}

}  // namespace
}  // namespace corvane
