// A host path held beneath a drive's folder: every link in it resolved (the
// drive's folder itself reached through one here), what stays in the drive
// held, what leads out of it, loops and missing folders refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/HostTempFolder.h"
#include "platform/dos/HeldFolder.h"

namespace corvane {
namespace {

using testing::HostTempFolder;

TEST(HeldFolderTest, APathBeneathADriveHasItsLinksResolvedOnce) {
  HostTempFolder temp;
  const std::filesystem::path real = temp.path() / "real_c";
  std::filesystem::create_directories(real / "A");
  std::filesystem::create_directories(temp.path() / "outside");
  std::ofstream(real / "A" / "B.TXT") << "b";
  // The drive is named through a link, as a machine.ini may name it.
  std::filesystem::create_symlink(real, temp.path() / "drive_c");
  std::filesystem::create_symlink("A", real / "IN");
  std::filesystem::create_symlink(real / "A", real / "ABS");
  std::filesystem::create_symlink("IN", real / "TWICE");
  std::filesystem::create_symlink("..", real / "UP");
  std::filesystem::create_symlink(temp.path() / "outside", real / "OUT");
  std::filesystem::create_symlink("LOOP2", real / "LOOP");
  std::filesystem::create_symlink("LOOP", real / "LOOP2");
  const std::string root = (temp.path() / "drive_c").string();
  const std::string folderA = std::filesystem::canonical(real / "A").string();
  struct Case {
    std::string path;  // below the drive's folder
    int error;
    std::string folder;  // where the entry was found, when held
    std::string name;
  };
  const Case cases[] = {
      {"A/B.TXT", 0, folderA, "B.TXT"},
      {"IN/B.TXT", 0, folderA, "B.TXT"},
      {"ABS/B.TXT", 0, folderA, "B.TXT"},
      {"TWICE/B.TXT", 0, folderA, "B.TXT"},
      {"A/../IN/./B.TXT", 0, folderA, "B.TXT"},
      {"A//B.TXT", 0, folderA, "B.TXT"},
      {"A/NEW.TXT", 0, folderA, "NEW.TXT"},  // a new entry, taken as named
      {"UP/x", EXDEV, "", ""},
      {"OUT/x", EXDEV, "", ""},
      {"A/../../outside/x", EXDEV, "", ""},
      {"LOOP/x", ELOOP, "", ""},
      {"NOPE/x", ENOENT, "", ""},
      {"A/B.TXT/x", ENOTDIR, "", ""},
      {"A/..", EISDIR, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HeldFile held;
    EXPECT_EQ(HoldBeneath(root, root + "/" + c.path, held), c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(held.path.string(), c.folder);
    EXPECT_EQ(held.name, c.name);
    EXPECT_TRUE(held.folder);
  }
}

}  // namespace
}  // namespace corvane
