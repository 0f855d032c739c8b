// Load of the target variable into the directory list and its store back as
// one NAME=value text.

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "env/EnvironmentBlock.h"
#include "env/NoRoom.h"
#include "path/PathEngine.h"
#include "path/PathInternal.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"

namespace corvane {
namespace {

constexpr std::string_view kNoVariable = "\r\nNo %s\r\n";

// A count of bytes of the block, which never passes its 16-bit capacity.
uint16_t BlockCount(std::size_t count) {
  return static_cast<uint16_t>(std::min<std::size_t>(count, UINT16_MAX));
}

// Puts batchQuiet back and ends load mode however the load ends.
class LoadModeScope {
 public:
  explicit LoadModeScope(EngineState& state) : state_(state), batchQuiet_(state.batchQuiet) {
    state_.batchQuiet = 1;
    state_.loadMode = 1;
  }
  ~LoadModeScope() {
    state_.batchQuiet = batchQuiet_;
    state_.loadMode = 0;
  }
  LoadModeScope(const LoadModeScope&) = delete;
  LoadModeScope& operator=(const LoadModeScope&) = delete;

 private:
  EngineState& state_;
  uint16_t batchQuiet_;
};

void ShowListing(PathEngine& engine) {
  switch (engine.state.pathStyle) {
    case 0:
      ShowPathDos(engine);
      break;
    case 1:
      ShowPathColumns(engine);
      break;
    case 2:
      ShowPathLines(engine);
      break;
    default:
      break;
  }
}

}  // namespace

uint16_t LoadList(PathEngine& engine) {
  EngineState& state = engine.state;
  EnvironmentBlock& block = engine.env.master;
  engine.loadIncomplete = false;
  const std::optional<uint16_t> position = block.FindVariable(state.targetName);
  if (!position) {
    // A variable named anew (/ENV=) may take all the room there is; the
    // store's room test then lets through what SetVariable itself would.
    state.maxLength = block.FreeSpace();
    return 1;
  }
  std::string work;
  {
    const std::string_view entry = block.StringAt(*position);
    state.maxLength = BlockCount(entry.size() + block.FreeSpace());
    try {
      work.assign(entry);  // the block may change under us; the copy does not
    } catch (const std::bad_alloc&) {
      ReportMemoryError(engine);
      engine.loadIncomplete = true;
      return 0;
    }
  }
  // The value follows the name and its '='.
  const std::string_view value =
      std::string_view(work).substr(std::min(work.size(), state.targetName.size() + 1));
  {
    LoadModeScope loading(state);
    path_detail::Link tail = path_detail::LastLink(state);
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t end = value.find(';', start);
      if (end == std::string_view::npos) end = value.size();
      if (end > start) {
        const path_detail::AddOutcome added = path_detail::AddAt(
            engine, value.substr(start, end - start), tail, state.insertMode != 0);
        if (added.outOfMemory) {
          engine.loadIncomplete = true;
          break;
        }
      }
      start = end + 1;
    }
  }
  MarkRedundant(engine);
  return 0;
}

void StoreList(PathEngine& engine) {
  EngineState& state = engine.state;
  EnvironmentBlock& block = engine.env.master;
  EnginePorts& frontend = engine.env.frontend;
  // The block kept the variable as it was: the list is not what it holds.
  bool refused = false;
  if (engine.loadIncomplete) {
    // Writing a list that lacks directories of the variable would lose them.
    engine.loadIncomplete = false;
  } else {
    try {
      const std::size_t nameLength = state.targetName.size() + 1;
      // The length of the text to write plus 1, measured without wrapping.
      std::size_t total = nameLength;
      for (const DirNode* node = state.dirList.get(); node; node = node->next.get())
        total += node->text.size() + 1;
      if (total > state.maxLength) {
        refused = true;
        ReportNoRoom(frontend);
      } else if (total == nameLength) {
        block.RemoveVariable(state.targetName);
        if (!state.quiet) frontend.Append(Wsprintf(kNoVariable, {state.targetName}));
      } else {
        std::string text;
        text.reserve(total);
        text.append(state.targetName).push_back('=');
        for (const DirNode* node = state.dirList.get(); node; node = node->next.get()) {
          if (node != state.dirList.get()) text.push_back(';');
          text.append(node->text);
        }
        switch (block.SetVariable(text)) {
          case ENV_DONE:
            if (!state.quiet) {
              MarkRedundant(engine);
              ShowListing(engine);
            }
            break;
          case ENV_BAD_SYNTAX:
            frontend.AppendError(kBadSyntaxMessage);
            return;  // the list stays for the next command line to free
          default:
            refused = true;
            ReportNoRoom(frontend);
            break;
        }
      }
    } catch (const std::bad_alloc&) {
      ReportMemoryError(engine);
    }
  }
  if (!state.quiet) {
    if (refused) {
      // The figures count the variable as it stands, not the list that did
      // not fit.
      ClearList(engine);
      LoadList(engine);
      engine.loadIncomplete = false;
    }
    ShowStatusFigures(engine);
  }
  ClearList(engine);
}

void ShowVariable(PathEngine& engine) {
  EngineState& state = engine.state;
  ClearList(engine);
  const bool absent = LoadList(engine) != 0;
  if (!state.quiet) {
    if (absent) {
      engine.env.frontend.Append(Wsprintf(kNoVariable, {state.targetName}));
    } else {
      MarkRedundant(engine);
      ShowListing(engine);
    }
    ShowStatusFigures(engine);
  }
  ClearList(engine);
}

}  // namespace corvane
