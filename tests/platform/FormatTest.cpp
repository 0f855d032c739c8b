#include <gtest/gtest.h>

#include "platform/text/Format.h"

namespace corvane {
namespace {

TEST(Wsprintf, FillsEachPlaceholderKind) {
  EXPECT_EQ(Wsprintf("\r\n%s added to path.", {"C:\\DOS"}), "\r\nC:\\DOS added to path.");
  EXPECT_EQ(Wsprintf("%c:%d %ld%%", {'C', -5, 70000L}), "C:-5 70000%");
}

TEST(Wsprintf, NeverHoldsMoreThan511Characters) {
  std::string longText(600, 'x');
  EXPECT_EQ(Wsprintf("ab%s", {longText}).size(), 511u);
  EXPECT_EQ(FormatUnbounded("ab%s", {longText}).size(), 602u);
}

TEST(Wsprintf, ATextEndsAtItsFirstZeroByte) {
  EXPECT_EQ(Wsprintf("[%s]", {std::string_view("C:\\DOS\0X", 8)}), "[C:\\DOS]");
}

TEST(Wsprintf, MissingArgumentsGiveNothing) {
  EXPECT_EQ(Wsprintf("[%s][%d]", {}), "[][]");
}

}  // namespace
}  // namespace corvane
