#pragma once
// A small machine for the path engine: a temporary folder as drive C, an
// in-memory master block with canary bytes on both sides of its area, the
// recording front end and the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "support/RecordingFrontend.h"
#include "support/TempFolder.h"

// Its own namespace, so that other test binaries may include it beside
// their own fixtures.
namespace corvane::path_testing {

using corvane::testing::RecordingFrontend;

// A unique temporary folder, removed with everything in it.
class TempFolder : public corvane::testing::TempFolder {
 public:
  TempFolder() : corvane::testing::TempFolder("corvane-path") {}
};

// A block's area with canaries on both sides; the area starts empty.
class GuardedArea {
 public:
  static constexpr std::size_t kGuard = 16;
  static constexpr uint8_t kCanary = 0xA5;

  explicit GuardedArea(std::size_t capacity) : bytes_(capacity + 2 * kGuard, kCanary) {
    std::fill(area().begin(), area().end(), uint8_t{0});
  }
  std::span<uint8_t> area() { return std::span<uint8_t>(bytes_).subspan(kGuard, capacity()); }
  std::size_t capacity() const { return bytes_.size() - 2 * kGuard; }
  bool CanariesIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kCanary || bytes_[bytes_.size() - 1 - i] != kCanary) return false;
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Everything one engine works with, over a given drive C folder.
struct PathRig {
  explicit PathRig(const std::filesystem::path& driveC, std::size_t capacity = 1024)
      : area(capacity),
        block(area.area(), settings),
        dos(DriveMap{{'C', driveC}}),
        env{block, settings, frontend, dos},
        engine(env) {}

  // The list's texts in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const DirNode* node = engine.state.dirList.get(); node; node = node->next.get())
      texts.push_back(node->text);
    return texts;
  }
  const DirNode* Node(std::size_t index) const {
    const DirNode* node = engine.state.dirList.get();
    while (node && index--) node = node->next.get();
    return node;
  }
  // Adds the texts as PathAdd does, then forgets what that showed.
  void Add(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) PathAdd(engine, text);
    frontend.transcript.clear();
    frontend.beeps.clear();
  }
  void Set(std::string text) { ASSERT_EQ(block.SetVariable(text), ENV_DONE) << text; }
  std::string Value(std::string name) const {
    auto value = block.ValueOf(name);
    return value ? std::string(*value) : std::string("<absent>");
  }

  GuardedArea area;
  SettingsStore settings;
  EnvironmentBlock block;
  RecordingFrontend frontend;
  DosFileSystem dos;
  EnvContext env;
  PathEngine engine;
};

// Drive C holds DOS, BIN, WINDOWS with SYSTEM, a file and a hidden folder.
inline void MakeStandardDrive(const TempFolder& drive) {
  drive.MakeDir("DOS");
  drive.MakeDir("BIN");
  drive.MakeDir("WINDOWS/SYSTEM");
  drive.MakeDir("WINDOWS/.HIDDEN");
  drive.WriteFile("WINDOWS/WIN.INI", "[windows]\r\n");
  drive.WriteFile("CONFIG.SYS", "FILES=30\r\n");
}

class PathTest : public ::testing::Test {
 protected:
  PathTest() { MakeStandardDrive(drive); }
  void TearDown() override { EXPECT_TRUE(rig.area.CanariesIntact()); }

  std::vector<std::string> Texts() const { return rig.Texts(); }
  const std::string& Transcript() const { return rig.frontend.transcript; }

  TempFolder drive;
  PathRig rig{drive.root()};
  PathEngine& engine = rig.engine;
  EngineState& state = rig.engine.state;
};

using TextList = std::vector<std::string>;

}  // namespace corvane::path_testing
