// The help file format, and the help file the program ships.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/help/HelpFile.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

TEST(HelpFileTest, TopicsRunFromTitleToTitle) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder.WriteFile(
      "T.HLP",
      "; comment\r\nbefore any topic\r\n## First\r\nline 1\r\n\r\n  line 3\r\n\r\n\r\n"
      "## Second\r\n; not text\r\nonly\n## Empty\r\n\r\n");
  const Result<HelpFile> help = ReadHelpFile(file);
  ASSERT_TRUE(help) << help.error();
  ASSERT_EQ(help->topics.size(), 3u);
  EXPECT_EQ(help->topics[0].title, "First");
  EXPECT_EQ(help->topics[0].text, "line 1\r\n\r\n  line 3\r\n");
  EXPECT_EQ(help->topics[1].text, "only\r\n");
  EXPECT_EQ(help->topics[2].text, "");
  EXPECT_EQ(help->Find("second"), &help->topics[1]);
  EXPECT_EQ(help->Find("Third"), nullptr);
}

TEST(HelpFileTest, FilesThatCannotBeShownAreRefusedWithAReason) {
  testing::TempFolder folder;
  const std::filesystem::path none = folder.WriteFile("NONE.HLP", "text but no topic\r\n");
  const std::filesystem::path huge =
      folder.WriteFile("HUGE.HLP", "## Big\r\n" + std::string(kHelpFileLimit, 'x'));
  for (const std::filesystem::path& file : {folder.root() / "MISSING.HLP", none, huge}) {
    const Result<HelpFile> help = ReadHelpFile(file);
    ASSERT_FALSE(help) << file;
    EXPECT_NE(help.error().find(file.string()), std::string::npos) << help.error();
  }
}

// Every topic the contents lists is there.
TEST(HelpFileTest, TheShippedHelpFileHasEveryTopicItsContentsLists) {
  const Result<HelpFile> help =
      ReadHelpFile(std::filesystem::path(CORVANE_SOURCE_DIR) / "apps/corvane/Corvane.hlp");
  ASSERT_TRUE(help) << help.error();
  ASSERT_EQ(help->topics.front().title, "Contents");
  const std::string& contents = help->topics.front().text;
  const std::size_t list = contents.find("Topics:\r\n");
  ASSERT_NE(list, std::string::npos);
  std::size_t listed = 0;
  for (std::size_t at = list + 9; at < contents.size();) {
    const std::size_t end = contents.find("\r\n", at);
    const std::string line = contents.substr(at, end - at);
    at = end + 2;
    if (line.empty()) break;
    ++listed;
    EXPECT_NE(help->Find(line.substr(line.find_first_not_of(' '))), nullptr) << line;
  }
  EXPECT_EQ(listed, help->topics.size() - 1);
}

}  // namespace
}  // namespace corvane
