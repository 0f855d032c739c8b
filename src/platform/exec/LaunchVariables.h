#pragma once
// The launch bridge's variables in the master environment, which a DOS
// session sets to ask Corvane to start a Windows program and Corvane answers
// in: the one definition both sides (the running copy and corvane-dos) use.

#include <string_view>

namespace corvane {

constexpr std::string_view kWinExecName = "_WINEXEC";  // the command line to start
constexpr std::string_view kWinXCwdName = "_WINXCWD";  // its working directory
constexpr std::string_view kWinXShwName = "_WINXSHW";  // its show command
constexpr std::string_view kWinExRtName = "_WINEXRT";  // WinExec's answer
constexpr std::string_view kWinExRtFormat = "_WINEXRT=%d";

}  // namespace corvane
