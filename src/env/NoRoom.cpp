#include "env/NoRoom.h"

#include <string>

#include "platform/ports/EnginePorts.h"

namespace corvane {
namespace {

// String table entries 17 and 18, shown joined.
constexpr std::string_view kNoRoomText17 =
    "\r\n  There is insufficient space allocated in the Windows environment to\r\n"
    "  successfully complete the requested path maintenance operation.\r\n\r\n"
    "  You can free environment space by using Corvane's SET mode to\r\n";
constexpr std::string_view kNoRoomText18 =
    "  remove existing environment variables.\r\n\r\n"
    "  To ensure that this error does not occur again, increase the value\r\n"
    "  of the /e parameter on the shell statement in your config.sys file.\r\n"
    " For example: SHELL=C:\\COMMAND.COM /E:1024 /P";

// A string table entry holds at most 255 characters.
static_assert(kNoRoomText17.size() <= 255 && kNoRoomText18.size() <= 255);

}  // namespace

void ReportNoRoom(EnginePorts& frontend) {
  frontend.MessageBeep(Beep::Asterisk);
  std::string text(kNoRoomText17);
  text.append(kNoRoomText18);
  frontend.ClearCommandEdit();
  frontend.MessageBox(true, text, kMainCaption, MB_ICONEXCLAMATION | MB_OK);
  frontend.FlashWindow();
}

}  // namespace corvane
