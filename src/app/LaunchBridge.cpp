#include "app/LaunchBridge.h"

#include <algorithm>

#include "env/EnvironmentBlock.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/exec/WinExec.h"
#include "platform/text/Format.h"

namespace corvane {

namespace {
// The DOS number of the drive a directory text names: the code of its first
// character minus 65, untested, so that 'A' gives 0 and 'C' 2.
constexpr int kFirstDriveCode = 65;
constexpr std::size_t kAnswerBufferSize = 44;
}  // namespace

LaunchBridge::LaunchBridge(EnvironmentBlock& master, DosFileSystem& dos, Launcher& launcher)
    : master_(master), dos_(dos), launcher_(launcher) {}

uint16_t LaunchBridge::ShowCommandOf(std::optional<std::string_view> value) {
  const char first = value && !value->empty() ? value->front() : '\0';
  switch (first) {
    case 'H':
    case 'h':
      return SW_HIDE;
    case 'N':
    case 'n':
      return SW_SHOWMINNOACTIVE;
    case 'X':
    case 'x':
      return SW_SHOWMAXIMIZED;
    default:
      return SW_SHOW;
  }
}

uint16_t LaunchBridge::PollLaunchRequest() {
  std::string name(kWinExecName);
  const std::optional<std::string_view> request = master_.ValueOf(name);
  if (!request) return 0;
  // Copied out: the block changes below.
  const std::string commandLine(*request);

  name = kWinXCwdName;
  if (const std::optional<std::string_view> cwd = master_.ValueOf(name)) {
    const std::string directory(*cwd);
    dos_.ChangeDirectory(directory);
    const int code = directory.empty() ? 0 : static_cast<unsigned char>(directory.front());
    dos_.SelectDisk(code - kFirstDriveCode);
  }
  name = kWinXShwName;
  const uint16_t show = ShowCommandOf(master_.ValueOf(name));

  const uint16_t result = launcher_.WinExec(commandLine, show);

  for (std::string_view variable : {kWinExecName, kWinXCwdName, kWinXShwName}) {
    name = variable;
    master_.RemoveVariable(name);
  }
  // WinExec's word shown as wsprintf's %d shows it: signed.
  std::string answer = Wsprintf(kWinExRtFormat, {static_cast<int>(static_cast<int16_t>(result))});
  answer.resize(std::min(answer.size(), kAnswerBufferSize - 1));
  master_.SetVariable(answer);  // without room the answer is silently missing

  RecordLaunch(commandLine, show, result);
  return 0;
}

void LaunchBridge::RecordLaunch(std::string_view commandLine, uint16_t show, uint16_t result) {
  launches_.push_back({std::string(commandLine), dos_.CurrentDirectory().value_or(""), show,
                       static_cast<int16_t>(result)});
}

}  // namespace corvane
