// The engine's loose pattern test, which is not the DOS wildcard rule.

#include <gtest/gtest.h>

#include "path/PathEngine.h"

namespace corvane {
namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  uint16_t expected;
};

class PathMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PathMatchTest, MatchesAsTheLooseRuleSays) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(PathMatch(c.pattern, c.text), c.expected) << c.pattern << " against " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PathMatchTest,
    ::testing::Values(
        MatchCase{R"(C:\WIN*)", R"(C:\WINDOWS)", 1},
        // one character short: the ";" put behind the text reaches the '*'
        MatchCase{R"(C:\WIN*)", R"(C:\WIN)", 1}, MatchCase{R"(C:\WIN*)", R"(C:\WI)", 0},
        MatchCase{R"(C:\D?S)", R"(C:\DOS)", 1},
        // characters after the whole pattern are ignored
        MatchCase{R"(C:\D?S)", R"(C:\DOSX)", 1},
        // a '*' that is not the last pattern character never matches
        MatchCase{R"(*DOS)", R"(C:\DOS)", 0}, MatchCase{R"(*DOS)", R"(DOS)", 0},
        MatchCase{R"(C:\*\BIN)", R"(C:\X\BIN)", 0},
        // case is folded on both sides
        MatchCase{R"(c:\win*)", R"(C:\WINDOWS)", 1}, MatchCase{R"(C:\WIN*)", R"(c:\windows)", 1},
        // mismatching text characters are passed over
        MatchCase{R"(C:\DOS*)", R"(C:\D\O\S\X)", 1}, MatchCase{R"(C:\DOS*)", R"(C:\D\O\S)", 0},
        MatchCase{R"(C:\D?S)", R"(C:\DS)", 0},
        // a trailing '?' is reached through the ";" as well
        MatchCase{R"(C:\DO?)", R"(C:\DO)", 1}, MatchCase{R"(C:\DO*)", R"(C:\DO*)", 1}));

}  // namespace
}  // namespace corvane
