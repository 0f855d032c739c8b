/*
 * Gives the set mode tests a complete EnvContext without a real DOS machine: a guarded block as
 * master environment, default settings, a front end that records and a temporary folder as drive
 * C. Tests put strings in with Fill or files in with WriteHostFile, run the code under test on
 * env_ and read the results back through Strings, ReadHostFile and frontend_.
 */
#pragma once
// A master block with canaries, the settings, a recording front end and a
// temporary folder as drive C, tied together in an EnvContext.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "env/BlockFixture.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "support/RecordingFrontend.h"
#include "support/TempFolder.h"

namespace corvane::testing {

class SetModeTest : public ::testing::Test {
 protected:
  explicit SetModeTest(std::string_view bytes = BlockBytes({}), std::size_t capacity = 256)
      : folder_("corvane-setmode"),
        root_(folder_.root()),
        guarded_(bytes, capacity),
        master_(guarded_.Block(settings_)),
        dos_(MakeDrives(root_)),
        env_{master_, settings_, frontend_, dos_} {}
  // Runs after each test built on this fixture, so a write outside the block fails a test that
  // does not look for it.
  ~SetModeTest() override { EXPECT_TRUE(guarded_.CanariesIntact()); }

  static DriveMap MakeDrives(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "drive_c");
    return DriveMap{{'C', root / "drive_c"}};
  }
  std::filesystem::path Host(const std::string& name) { return root_ / "drive_c" / name; }
  void WriteHostFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CR LF and 1Ah as given. The unnamed stream closes at the end of the
    // statement, so the bytes are on file before the next call reads them.
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
  std::string ReadHostFile(const std::string& name) {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Puts these strings into the master block, replacing what it holds.
  void Fill(std::initializer_list<std::string_view> strings) {
    std::string bytes = BlockBytes(strings);
    // A failure here leaves only Fill; the test itself goes on with the old block.
    ASSERT_LE(bytes.size(), guarded_.capacity());
    std::copy(bytes.begin(), bytes.end(), guarded_.area().begin());
  }
  std::vector<std::string> Strings() const { return master_.Strings(); }

  // Members are built in this order, whatever the initializer list says: the folder before its
  // root, the block and settings before master_, and env_ last.
  TempFolder folder_;
  std::filesystem::path root_;
  SettingsStore settings_;
  GuardedBlock guarded_;
  EnvironmentBlock master_;
  RecordingFrontend frontend_;
  DosFileSystem dos_;
  EnvContext env_;
};

}  // namespace corvane::testing
