// The engine's output: the memory error, the three listings of the stored
// path and the five status figures.

#include <new>
#include <optional>
#include <string>

#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::string_view kMemoryError = "\r\nCorvane: Memory allocation error!";
constexpr std::string_view kDosListing = "\r\nThe %s is:\r\n\r\n%s\r\n";
constexpr std::string_view kColumnsHeading = "\r\nThe current path is:\r\n\r\n";
constexpr std::string_view kColumnEntry = "%s\t";
constexpr std::string_view kLinesHeading = "\r\nThe current path is:\r\n";
constexpr std::string_view kLineEntry = "\r\n%s";
constexpr std::string_view kLineEnd = "\r\n";

// A long directory on every fourth count starts a new line in the columns.
constexpr uint16_t kColumnBreakLength = 20;
constexpr int kColumnBreakEvery = 4;

}  // namespace

void ReportMemoryError(EnginePorts& frontend) {
  frontend.AppendError(kMemoryError);
}

void ReportMemoryError(PathEngine& engine) {
  ++engine.memoryErrors;
  ReportMemoryError(engine.env.frontend);
}

void ShowPathDos(PathEngine& engine) {
  EngineState& state = engine.state;
  try {
    const std::optional<std::string_view> value = engine.env.master.ValueOf(state.targetName);
    // A long value does not fit the 511 characters of the message buffer;
    // the listing is shown whole.
    engine.env.frontend.Append(
        FormatUnbounded(kDosListing, {state.targetName, value.value_or(std::string_view())}));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
    return;
  }
  ReportProblems(engine);
}

void ShowPathColumns(PathEngine& engine) {
  EnginePorts& frontend = engine.env.frontend;
  try {
    frontend.Append(kColumnsHeading);
    int counter = 0;
    for (const DirNode* node = engine.state.dirList.get(); node; node = node->next.get()) {
      ++counter;
      if (node->length >= kColumnBreakLength && counter % kColumnBreakEvery == 0) {
        frontend.Append(kLineEnd);
        ++counter;
      }
      frontend.Append(Wsprintf(kColumnEntry, {node->text}));
    }
    frontend.Append(kLineEnd);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
    return;
  }
  ReportProblems(engine);
}

void ShowPathLines(PathEngine& engine) {
  EnginePorts& frontend = engine.env.frontend;
  try {
    frontend.Append(kLinesHeading);
    for (const DirNode* node = engine.state.dirList.get(); node; node = node->next.get())
      frontend.Append(Wsprintf(kLineEntry, {node->text}));
    frontend.Append(kLineEnd);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
    return;
  }
  ReportProblems(engine);
}

void ShowStatusFigures(PathEngine& engine) {
  EnvironmentBlock& block = engine.env.master;
  EnginePorts& frontend = engine.env.frontend;
  const std::optional<uint16_t> position = block.FindVariable(engine.state.targetName);
  // Every figure is a count within the block's capacity (at most 65535), so
  // each fits the field as it is and the sum of the last one cannot wrap.
  const int entryLength = position ? static_cast<int>(block.StringAt(*position).size()) : 0;
  const int freeSpace = block.FreeSpace();
  const int directories = static_cast<int>(CountNodes(engine));
  try {
    frontend.SetStatusField(ID_ENVSIZE, block.Capacity());
    frontend.SetStatusField(ID_PATHSIZE, entryLength);
    frontend.SetStatusField(ID_ENVFREE, freeSpace);
    frontend.SetStatusField(ID_NUMDIRS, directories);
    frontend.SetStatusField(ID_MAXPATH, entryLength + freeSpace);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(engine);
  }
}

}  // namespace corvane
