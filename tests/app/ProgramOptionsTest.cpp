/*
 * Checks how command line arguments become a ParsedOptions value, which holds either options or an
 * error text. Parse builds the argument list, and the two tests give it lines that must be
 * accepted and lines that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramOptions.h"

namespace corvane {
namespace {

ParsedOptions Parse(std::vector<const char*> arguments) {
  // The program name goes first, as in argv, so the tests list the real arguments alone.
  arguments.insert(arguments.begin(), "corvane");
  return ParseProgramOptions(arguments);
}

TEST(ProgramOptionsTest, ReadsTheArguments) {
  ParsedOptions plain = Parse({});
  ASSERT_TRUE(plain.options);
  EXPECT_EQ(plain.options->frontend, FrontendKind::Automatic);
  EXPECT_FALSE(plain.options->machineFolder);

  ParsedOptions full = Parse({"--batch", "--machine", "m", "--", "+C:\\X", "--batch", "/D"});
  ASSERT_TRUE(full.options);
  EXPECT_EQ(full.options->frontend, FrontendKind::Batch);
  EXPECT_EQ(full.options->machineFolder, std::filesystem::path("m"));
  // Everything after "--" is the command line, word by word.
  EXPECT_EQ(full.options->commandWords, (std::vector<std::string>{"+C:\\X", "--batch", "/D"}));

  // A "--" with nothing behind it is allowed and gives an empty command line.
  ParsedOptions joined = Parse({"--machine=dir", "--console", "--"});
  ASSERT_TRUE(joined.options);
  EXPECT_EQ(joined.options->machineFolder, std::filesystem::path("dir"));
  EXPECT_TRUE(joined.options->commandWords.empty());
  EXPECT_TRUE(Parse({"--help"}).options->help);
}

TEST(ProgramOptionsTest, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<const char*> arguments;
    std::string errorPart;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"+C:\\X"}, "goes after --"},
      {{"--machine"}, "--machine needs a folder"},
      {{"--machine="}, "--machine needs a folder"},
      {{"--batch", "--console"}, "exclude each other"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.options) << c.errorPart;
    // Part of the message is enough here, so its wording around that part may change.
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace corvane
