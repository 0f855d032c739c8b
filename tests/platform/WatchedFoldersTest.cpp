#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HostTempFolder.h"
#include "platform/dos/FolderListingCache.h"
#include "platform/dos/FolderWatcher.h"
#include "platform/dos/HostDirectory.h"
#include "platform/dos/WatchedFolders.h"

namespace corvane {
namespace {

using testing::HostTempFolder;
namespace fs = std::filesystem;

// The host path components resolve to below drive, relative to it; empty
// when they resolve to nothing.
std::string Resolve(FolderListingCache& cache, const fs::path& drive,
                    const std::vector<std::string>& components) {
  ResolvedHost resolved;
  if (ResolveHostPath(drive.string(), components, resolved, cache) != 0) return "";
  return fs::path(resolved.path).lexically_relative(drive).string();
}

class WatchedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!watched_.works() || !watched_.WatchRoot(temp_.path().string()))
      GTEST_SKIP() << "the host does not notice changes of folders here";
  }

  HostTempFolder temp_;
  WatchedFolders watched_;
};

TEST_F(WatchedFoldersTest, AListingReadInTheTickOfItsFolderIsKeptWhileWatched) {
  temp_.MakeFolder("Apps/Tool");
  struct ::stat info {};
  ASSERT_EQ(::stat((temp_.path() / "Apps").c_str(), &info), 0);
  // Stamped, such a listing would be read again every time.
  FolderListingCache cache([&] { return info.st_mtim; });
  ASSERT_EQ(Resolve(cache, temp_.path(), {"APPS", "TOOL"}), "Apps/Tool");
  const std::size_t read = cache.listingsRead();
  EXPECT_EQ(Resolve(cache, temp_.path(), {"APPS", "TOOL"}), "Apps/Tool");
  EXPECT_EQ(Resolve(cache, temp_.path(), {"APPS", "KIT"}), "");
  EXPECT_EQ(cache.listingsRead(), read);
}

TEST_F(WatchedFoldersTest, ADriveReachedThroughALinkGoesByStampsAndSeesTheLinkMoved) {
  temp_.MakeFolder("one/Apps/Tool");
  temp_.MakeFolder("two/Apps/Kit");
  const fs::path drive = temp_.path() / "c";
  fs::create_directory_symlink("one", drive);
  EXPECT_EQ(watched_.WatchRoot(drive.string()), nullptr);
  FolderListingCache cache;
  EXPECT_EQ(Resolve(cache, drive, {"APPS", "TOOL"}), "Apps/Tool");
  fs::remove(drive);
  fs::create_directory_symlink("two", drive);
  EXPECT_EQ(Resolve(cache, drive, {"APPS", "TOOL"}), "");
  EXPECT_EQ(Resolve(cache, drive, {"APPS", "KIT"}), "Apps/Kit");
}

TEST_F(WatchedFoldersTest, AFileSystemTheKernelMayNotSeeWholeIsNotWatched) {
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
  FolderWatcher watcher;
  EXPECT_EQ(watcher.Add("/proc/self", true), -1);
  EXPECT_EQ(errno, EXDEV);
}

TEST_F(WatchedFoldersTest, LostTrackDropsEverything) {
  unsigned long queued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued == 0 || queued > 100000) GTEST_SKIP() << "the queue is too long to fill";
  const std::string root = temp_.path().string();
  WatchedFolders::Folder* folder = watched_.WatchRoot(root);
  ASSERT_NE(folder, nullptr);
  const std::size_t watching = watched_.size();
  ASSERT_NE(watching, 0u);
  // Each file made and removed is two notices the queue cannot merge.
  for (unsigned long i = 0; i <= queued / 2; ++i) {
    const fs::path file = temp_.path() / ("f" + std::to_string(i));
    std::ofstream{file};
    fs::remove(file);
  }
  watched_.TakeNotices();
  EXPECT_EQ(watched_.size(), 0u);
  EXPECT_NE(watched_.WatchRoot(root), nullptr);
}

TEST_F(WatchedFoldersTest, StaysBoundedPastItsLimitAndKeepsTheWayToWhatItWatches) {
  constexpr std::size_t kLimit = 16;
  WatchedFolders watched(kLimit);
  WatchedFolders::Folder* root = watched.WatchRoot(temp_.path().string());
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "D" + std::to_string(i);
    temp_.MakeFolder(name + "/Sub");
    WatchedFolders::Folder* folder = watched.WatchChild(*root, name);
    ASSERT_NE(folder, nullptr) << name;
    ASSERT_NE(watched.WatchChild(*folder, "Sub"), nullptr) << name;
    EXPECT_LE(watched.size(), kLimit);
    // What made room was no folder on the way to the one just watched.
    ASSERT_NE(watched.Listing(*root), nullptr);
    ASSERT_NE(watched.Listing(*folder), nullptr);
    EXPECT_EQ(watched.Listing(*folder)->size(), 1u);
  }
}

}  // namespace
}  // namespace corvane
