// The code pages the window shows DOS text in: the characters of the bytes
// that tell them apart, the five bytes Windows-1252 leaves undefined, and
// the way back from a typed character to its byte.

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace corvane {
namespace {

struct ByteCase {
  CodePage page;
  uint8_t byte;
  char16_t character;
};

class CodePageBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(CodePageBytes, TheByteIsItsCharacterAndBack) {
  const ByteCase& c = GetParam();
  EXPECT_EQ(CodePageCharacter(c.page, c.byte), c.character);
  EXPECT_EQ(CodePageByte(c.page, c.character), c.byte);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CodePageBytes,
    ::testing::Values(
        // ASCII is the same in all three.
        ByteCase{CodePage::Ansi, 'A', u'A'}, ByteCase{CodePage::Oem437, '\\', u'\\'},
        // Windows-1252: the euro, the quotes and the Latin-1 upper half.
        ByteCase{CodePage::Ansi, 0x80, u'\u20AC'}, ByteCase{CodePage::Ansi, 0x93, u'\u201C'},
        ByteCase{CodePage::Ansi, 0x9F, u'\u0178'}, ByteCase{CodePage::Ansi, 0xE9, u'\u00E9'},
        ByteCase{CodePage::Ansi, 0xFF, u'\u00FF'},
        // The five bytes it leaves undefined keep Latin-1's control characters.
        ByteCase{CodePage::Ansi, 0x81, u'\u0081'}, ByteCase{CodePage::Ansi, 0x8D, u'\u008D'},
        ByteCase{CodePage::Ansi, 0x8F, u'\u008F'}, ByteCase{CodePage::Ansi, 0x90, u'\u0090'},
        ByteCase{CodePage::Ansi, 0x9D, u'\u009D'},
        // Code page 437: accented letters, box drawing, Greek, the last byte.
        ByteCase{CodePage::Oem437, 0x82, u'\u00E9'}, ByteCase{CodePage::Oem437, 0xB3, u'\u2502'},
        ByteCase{CodePage::Oem437, 0xC9, u'\u2554'}, ByteCase{CodePage::Oem437, 0xE1, u'\u00DF'},
        ByteCase{CodePage::Oem437, 0xFF, u'\u00A0'},
        // Code page 850 puts Latin letters where 437 has box drawing.
        ByteCase{CodePage::Oem850, 0x82, u'\u00E9'}, ByteCase{CodePage::Oem850, 0xB5, u'\u00C1'},
        ByteCase{CodePage::Oem850, 0xD5, u'\u0131'}, ByteCase{CodePage::Oem850, 0xE9, u'\u00DA'}));

TEST(CodePageTest, ACharacterTheCodePageLacksHasNoByte) {
  EXPECT_EQ(CodePageByte(CodePage::Ansi, u'\u2554'), std::nullopt);
  EXPECT_EQ(CodePageByte(CodePage::Oem437, u'\u20AC'), std::nullopt);
  EXPECT_EQ(CodePageByte(CodePage::Oem850, u'\u0394'), std::nullopt);
}

TEST(CodePageTest, MachineIniNamesThreeCodePages) {
  EXPECT_EQ(CodePageOfNumber("1252"), CodePage::Ansi);
  EXPECT_EQ(CodePageOfNumber("437"), CodePage::Oem437);
  EXPECT_EQ(CodePageOfNumber("850"), CodePage::Oem850);
  EXPECT_EQ(CodePageOfNumber("866"), std::nullopt);
  EXPECT_EQ(CodePageOfNumber(""), std::nullopt);
}

}  // namespace
}  // namespace corvane
