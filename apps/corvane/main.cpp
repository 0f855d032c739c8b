// corvane: the path and environment manager on a simulated Windows 3.1 PC.
#include <cstdio>
#include <span>
#include <string>

#include "app/Program.h"
#include "app/ProgramOptions.h"
#include "platform/Version.h"
#include "platform/qt/QtMessageLoop.h"

int main(int argc, char** argv) {
  corvane::ParsedOptions parsed = corvane::ParseProgramOptions(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  if (!parsed.options) {
    std::fprintf(stderr, "corvane: %s\nTry 'corvane --help'.\n", parsed.error.c_str());
    return corvane::kExitUsage;
  }
  if (parsed.options->version) {
    std::printf("corvane %s\n", std::string(corvane::kProgramVersion).c_str());
    return corvane::kExitNormal;
  }
  if (parsed.options->help) {
    std::fputs(corvane::ProgramHelp("corvane").c_str(), stdout);
    return corvane::kExitNormal;
  }
  corvane::QtMessageLoop loop;
  return corvane::RunCorvane(*parsed.options, loop);
}
