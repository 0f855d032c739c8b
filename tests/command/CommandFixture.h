#pragma once
// A small machine for the command language: a temporary folder as drive C,
// an in-memory master block with canary bytes behind it, the recording front
// end, the path engine, the undo history and the interpreter.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "support/RecordingFrontend.h"
#include "support/TempFolder.h"

namespace corvane::testing {

using HistoryEntry = std::pair<std::string, std::string>;
using History = std::vector<HistoryEntry>;

// Drive C holds the folders named below; its current directory is the root.
class CommandTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::size_t kCanaryBytes = 16;
  static constexpr uint8_t kCanary = 0xA5;

  CommandTest() {
    for (const char* dir : {"WINDOWS", "DOS", "A", "B", "C", "X", "Y", "BIN", "TOOLS"}) {
      drive.MakeDir(dir);
    }
  }

  void TearDown() override {
    for (std::size_t i = kCapacity; i < area.size(); ++i) {
      ASSERT_EQ(area[i], kCanary) << "byte " << i << " behind the master block was written";
    }
  }

  // The master block holds exactly these strings, in this order.
  void SetBlock(std::initializer_list<std::string> strings) {
    master.Clear();
    for (std::string text : strings) ASSERT_EQ(master.SetVariable(text), ENV_DONE) << text;
  }
  void SetPath(const std::string& value) { SetBlock({"COMSPEC=C:\\COMMAND.COM", "PATH=" + value}); }

  // A command line as the main window's command 101 runs it.
  std::string Run(const std::string& line) {
    std::string commandBuffer = line;
    interpreter.TokenizeCommand(commandBuffer);
    return commandBuffer;
  }

  std::optional<std::string> Value(std::string name) const {
    std::optional<std::string_view> value = master.ValueOf(name);
    if (!value) return std::nullopt;
    return std::string(*value);
  }
  std::optional<std::string> PathValue() const { return Value("PATH"); }

  History HistoryEntries() const {
    History entries;
    for (int i = 0;; ++i) {
      std::optional<std::string> previous = history.PreviousCommand(i);
      std::optional<std::string> undo = history.UndoCommand(i);
      EXPECT_EQ(previous.has_value(), undo.has_value()) << "lists differ in length at " << i;
      if (!previous || !undo) return entries;
      entries.emplace_back(*previous, *undo);
    }
  }

  // The transcript the store gives for the path shown in DOS style.
  static std::string Listing(const std::string& value, const std::string& name = "PATH") {
    return "\r\nThe " + name + " is:\r\n\r\n" + value + "\r\n";
  }
  static std::string NoVariable(const std::string& name = "PATH") {
    return "\r\nNo " + name + "\r\n";
  }

  std::size_t StandardBeeps() const {
    std::size_t count = 0;
    for (Beep beep : frontend.beeps) count += beep == Beep::Standard ? 1 : 0;
    return count;
  }

  // The window requests other than the busy cursor.
  std::vector<WindowRequest> WindowRequests() const {
    std::vector<WindowRequest> requests;
    for (WindowRequest request : frontend.requests) {
      if (request != WindowRequest::BeginBusy && request != WindowRequest::EndBusy) {
        requests.push_back(request);
      }
    }
    return requests;
  }

  TempFolder drive;
  SettingsStore settings;
  std::vector<uint8_t> area = MakeArea();
  EnvironmentBlock master{std::span<uint8_t>(area.data(), kCapacity), settings};
  RecordingFrontend frontend;
  DosFileSystem dos{DriveMap{{'C', drive.root()}}};
  EnvContext env{master, settings, frontend, dos};
  PathEngine engine{env};
  UndoHistory history{master, settings};
  CommandInterpreter interpreter{engine, history};

 private:
  static std::vector<uint8_t> MakeArea() {
    std::vector<uint8_t> bytes(kCapacity + kCanaryBytes, 0);
    for (std::size_t i = kCapacity; i < bytes.size(); ++i) bytes[i] = kCanary;
    return bytes;
  }
};

// One command line run on a path: what the transcript shows before the
// listing, and the path afterwards (none: the variable is gone).
struct RowCase {
  const char* before;  // none: no PATH in the block
  const char* line;
  const char* after;
  std::string messages;
  std::size_t beeps = 0;
};

inline std::ostream& operator<<(std::ostream& out, const RowCase& c) {
  return out << c.line;
}

class RowTest : public CommandTest, public ::testing::WithParamInterface<RowCase> {
 protected:
  // Checking of validity and redundancy on, DOS path style.
  void RunRow() {
    const RowCase& c = GetParam();
    settings.invalid = "ON";
    settings.redundant = "ON";
    engine.state.pathStyle = 0;
    if (c.before) {
      SetPath(c.before);
    } else {
      SetBlock({"COMSPEC=C:\\COMMAND.COM"});
    }
    Run(c.line);
    const std::string listing = c.after ? Listing(c.after) : NoVariable();
    EXPECT_EQ(frontend.transcript, c.messages + listing);
    EXPECT_EQ(PathValue(), c.after ? std::optional<std::string>(c.after) : std::nullopt);
    EXPECT_EQ(StandardBeeps(), c.beeps);
  }
};

}  // namespace corvane::testing
