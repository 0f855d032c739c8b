#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/NoRoom.h"
#include "support/RecordingFrontend.h"

namespace corvane {
namespace {

// Records the order in which the pieces of the warning are asked for.
class OrderFrontend : public testing::RecordingFrontend {
 public:
  void MessageBeep(Beep beep) override {
    events.push_back(beep == Beep::Asterisk ? "beep asterisk" : "beep standard");
    RecordingFrontend::MessageBeep(beep);
  }
  int MessageBox(bool owned, std::string_view text, std::string_view caption,
                 unsigned style) override {
    events.push_back("box");
    return RecordingFrontend::MessageBox(owned, text, caption, style);
  }
  void ClearCommandEdit() override {
    events.push_back("clear edit");
    RecordingFrontend::ClearCommandEdit();
  }
  void FlashWindow() override {
    events.push_back("flash");
    RecordingFrontend::FlashWindow();
  }
  std::vector<std::string> events;
};

TEST(ReportNoRoom, BeepsEmptiesTheEditBoxShowsTheWarningAndFlashes) {
  OrderFrontend frontend;
  ReportNoRoom(frontend);
  EXPECT_EQ(frontend.events,
            (std::vector<std::string>{"beep asterisk", "clear edit", "box", "flash"}));
  ASSERT_EQ(frontend.boxes.size(), 1u);
  const testing::RecordedBox& box = frontend.boxes[0];
  EXPECT_TRUE(box.owned);
  EXPECT_EQ(box.caption, "Corvane v1.31");
  EXPECT_EQ(box.style, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(box.text,
            "\r\n  There is insufficient space allocated in the Windows environment to\r\n"
            "  successfully complete the requested path maintenance operation.\r\n\r\n"
            "  You can free environment space by using Corvane's SET mode to\r\n"
            "  remove existing environment variables.\r\n\r\n"
            "  To ensure that this error does not occur again, increase the value\r\n"
            "  of the /e parameter on the shell statement in your config.sys file.\r\n"
            " For example: SHELL=C:\\COMMAND.COM /E:1024 /P");
  EXPECT_TRUE(frontend.transcript.empty());
}

}  // namespace
}  // namespace corvane
