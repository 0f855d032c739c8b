#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/HostTempFolder.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/FolderListingCache.h"
#include "platform/dos/HostDirectory.h"
#include "platform/dos/WatchedFolders.h"

namespace corvane {
namespace {

using testing::HostTempFolder;
namespace fs = std::filesystem;
using Watching = FolderListingCache::Watching;

struct ::timespec Later() {
  struct ::timespec now = HostClockNow();
  now.tv_sec += 3600;
  return now;
}

// A drive whose host names are mixed-case, so every lookup needs the
// folders' listings; it lies two folders deep, so that a change can move the
// way to it too.
fs::path MakeDrive(const HostTempFolder& temp) {
  for (const char* folder : {"Apps/Tool/Bin", "Apps/Long Name", "Docs"})
    temp.MakeFolder(std::string("up/c/") + folder);
  return temp.path() / "up/c";
}

// The DOS error number a DOS path (upper-case components, '\' between them)
// resolves with below the drive, and the host path relative to the drive.
int ResolveWithError(FolderListingCache& cache, const fs::path& drive, const std::string& dosPath,
                     std::string& host) {
  std::vector<std::string> components;
  for (std::size_t start = 0; start <= dosPath.size();) {
    std::size_t end = std::min(dosPath.find('\\', start), dosPath.size());
    components.push_back(dosPath.substr(start, end - start));
    start = end + 1;
  }
  ResolvedHost resolved;
  int error = ResolveHostPath(drive.string(), components, resolved, cache);
  host = error == 0 ? fs::path(resolved.path).lexically_relative(drive).string() : "";
  return error;
}

// The host path, empty when the DOS path resolves to nothing.
std::string Resolve(FolderListingCache& cache, const fs::path& drive, const std::string& dosPath) {
  std::string host;
  ResolveWithError(cache, drive, dosPath, host);
  return host;
}

// Whether the host notices changes of folders in the temporary folder.
bool HostWatches(const HostTempFolder& temp) {
  WatchedFolders watched;
  return watched.works() && watched.WatchRoot(temp.path().string()) != nullptr;
}

// Several command lines over one cache, whichever way it knows a folder
// unchanged.
class FolderListingCacheTest : public ::testing::TestWithParam<Watching> {
 protected:
  FolderListingCacheTest() : drive_(MakeDrive(temp_)) {}
  void SetUp() override {
    if (GetParam() == Watching::WhereTheHostAllows && !HostWatches(temp_))
      GTEST_SKIP() << "the host does not notice changes of folders here";
  }

  std::string Resolve(FolderListingCache& cache, const std::string& dosPath) {
    return corvane::Resolve(cache, drive_, dosPath);
  }
  fs::path Host(const std::string& relative) const { return drive_ / relative; }

  HostTempFolder temp_;
  fs::path drive_;
};

INSTANTIATE_TEST_SUITE_P(Either, FolderListingCacheTest,
                         ::testing::Values(Watching::Never, Watching::WhereTheHostAllows),
                         [](const auto& info) {
                           return info.param == Watching::Never ? "Stamped" : "Watched";
                         });

TEST_P(FolderListingCacheTest, ASettledListingIsReusedWhileItsFolderIsUnchanged) {
  FolderListingCache cache(Later, GetParam());
  ASSERT_EQ(Resolve(cache, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  const std::size_t read = cache.listingsRead();
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(Resolve(cache, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  EXPECT_EQ(Resolve(cache, "APPS\\NOTHERE"), "");
  EXPECT_EQ(Resolve(cache, "APPS\\LONGNA~1"), "Apps/Long Name");
  EXPECT_EQ(cache.listingsRead(), read);
}

TEST_P(FolderListingCacheTest, ChangesBetweenCommandLinesAreSeen) {
  struct Case {
    std::string what;
    std::string dosPath;
    // The drive, and a folder outside it.
    std::function<void(const fs::path&, const fs::path&)> change;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"renamed", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path&) { fs::rename(c / "Apps/Tool", c / "Apps/Kit"); },
       "Apps/Tool/Bin", ""},
      {"renamed to", "APPS\\KIT",
       [](const fs::path& c, const fs::path&) { fs::rename(c / "Apps/Tool", c / "Apps/Kit"); }, "",
       "Apps/Kit"},
      {"created", "APPS\\NEW",
       [](const fs::path& c, const fs::path&) { fs::create_directory(c / "Apps/New"); }, "",
       "Apps/New"},
      {"removed", "DOCS", [](const fs::path& c, const fs::path&) { fs::remove(c / "Docs"); },
       "Docs", ""},
      // The same name, another folder: its own listing no longer holds.
      {"replaced", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path&) {
         fs::remove_all(c / "Apps/Tool");
         fs::create_directories(c / "Apps/Tool/Bin2");
       },
       "Apps/Tool/Bin", ""},
      // A folder in the middle of the chain moved away and another put in
      // its place, which holds a folder of the same name one level down.
      {"renamed in the middle", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path&) {
         fs::rename(c / "Apps", c / "Old");
         fs::create_directories(c / "Apps/Tool/BIN");
       },
       "Apps/Tool/Bin", "Apps/Tool/BIN"},
      // An earlier name in sorted order takes the alias over.
      {"alias moved", "APPS\\LONGNA~1",
       [](const fs::path& c, const fs::path&) { fs::create_directory(c / "Apps/Long Nama"); },
       "Apps/Long Name", "Apps/Long Nama"},
      // An exact spelling wins over the case variant the listing gave.
      {"exact spelling", "APPS\\TOOL",
       [](const fs::path& c, const fs::path&) { fs::create_directory(c / "Apps/TOOL"); },
       "Apps/Tool", "Apps/TOOL"},
      {"upper-case twin on the way", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path&) { fs::create_directory(c / "APPS"); },
       "Apps/Tool/Bin", ""},
      // A folder swapped for a link that leaves the drive, to a folder that
      // holds what the path names.
      {"link out of the drive", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path& outside) {
         fs::create_directories(outside / "Bin");
         fs::rename(c / "Apps/Tool", c / "Apps/Gone");
         fs::create_directory_symlink(outside, c / "Apps/Tool");
       },
       "Apps/Tool/Bin", ""},
      {"link within the drive", "APPS\\TOOL\\BIN",
       [](const fs::path& c, const fs::path&) {
         fs::create_directory(c / "Docs/Bin");
         fs::remove_all(c / "Apps/Tool");
         fs::create_directory_symlink("../Docs", c / "Apps/Tool");
       },
       "Apps/Tool/Bin", "Apps/Tool/Bin"},
      // The way to the drive changes: the same host paths lead elsewhere,
      // where an upper-case twin is now preferred.
      {"drive's folder replaced", "APPS\\TOOL",
       [](const fs::path& c, const fs::path&) {
         fs::rename(c, c.parent_path() / "old");
         fs::create_directories(c / "Apps/Tool");
         fs::create_directory(c / "APPS");
       },
       "Apps/Tool", ""},
      {"folder above the drive replaced", "DOCS",
       [](const fs::path& c, const fs::path&) {
         fs::rename(c.parent_path(), c.parent_path().parent_path() / "old");
         fs::create_directories(c / "Docs");
         fs::create_directory(c / "DOCS");
       },
       "Docs", "DOCS"},
  };
  for (const Case& c : cases) {
    HostTempFolder temp;
    HostTempFolder outside;
    const fs::path drive = MakeDrive(temp);
    FolderListingCache cache(Later, GetParam());
    EXPECT_EQ(corvane::Resolve(cache, drive, c.dosPath), c.before) << c.what;
    // Once more, as the next command line would, from what is kept.
    EXPECT_EQ(corvane::Resolve(cache, drive, c.dosPath), c.before) << c.what;
    c.change(drive, outside.path());
    EXPECT_EQ(corvane::Resolve(cache, drive, c.dosPath), c.after) << c.what;
  }
}

TEST_P(FolderListingCacheTest, AFolderClosedToSearchesIsSeen) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  FolderListingCache cache(Later, GetParam());
  std::string host;
  ASSERT_EQ(ResolveWithError(cache, drive_, "APPS\\NOTHERE", host), DOS_ENOENT);
  fs::permissions(Host("Apps"), fs::perms::owner_read);
  EXPECT_EQ(ResolveWithError(cache, drive_, "APPS\\NOTHERE", host), DOS_EACCES);
  fs::permissions(Host("Apps"), fs::perms::owner_all);
  EXPECT_EQ(ResolveWithError(cache, drive_, "APPS\\TOOL", host), 0);
  EXPECT_EQ(host, "Apps/Tool");
}

TEST_P(FolderListingCacheTest, TheDriveSeesAFolderMadeRightAfterALookup) {
  DosFileSystem dos(DriveMap{{'C', drive_}});
  EXPECT_FALSE(dos.GetFileAttributes("C:\\APPS\\NEW"));
  fs::create_directory(Host("Apps/New"));
  EXPECT_EQ(dos.GetFileAttributes("C:\\APPS\\NEW"), ATTR_DIRECTORY);
  fs::remove(Host("Apps/New"));
  EXPECT_FALSE(dos.GetFileAttributes("C:\\APPS\\NEW"));
  EXPECT_EQ(dos.lastError(), DOS_ENOENT);
}

TEST(FolderListingCacheStampsTest, AListingReadInTheTickOfTheLastChangeIsNeverReused) {
  HostTempFolder temp;
  const fs::path drive = MakeDrive(temp);
  struct ::stat info {};
  ASSERT_EQ(::stat((drive / "Apps").c_str(), &info), 0);
  // The clock stands where the folder was last changed: a change now would
  // carry the same timestamps, so the listing proves nothing.
  FolderListingCache cache([&] { return info.st_mtim; }, Watching::Never);
  ASSERT_EQ(Resolve(cache, drive, "APPS\\TOOL"), "Apps/Tool");
  const std::size_t read = cache.listingsRead();
  ASSERT_EQ(Resolve(cache, drive, "APPS\\TOOL"), "Apps/Tool");
  EXPECT_EQ(cache.listingsRead(), read + 2);  // the drive's folder and Apps, again
}

TEST(FolderListingCacheDeferredTest, WatchesOnlyOnceTheDelayHasPassed) {
  HostTempFolder temp;
  if (!HostWatches(temp)) GTEST_SKIP() << "the host does not notice changes of folders here";
  const fs::path drive = MakeDrive(temp);
  struct ::timespec now = Later();
  FolderListingCache cache([&] { return now; }, Watching::Deferred);
  // Before the delay: stamped, and right all the same.
  ASSERT_EQ(Resolve(cache, drive, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  EXPECT_EQ(cache.Watched(), nullptr);
  now.tv_nsec += FolderListingCache::kWatchDelayNanoseconds - 1;
  EXPECT_EQ(cache.Watched(), nullptr);
  now.tv_sec += 1;
  ASSERT_NE(cache.Watched(), nullptr);
  EXPECT_EQ(Resolve(cache, drive, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  EXPECT_GT(cache.Watched()->size(), 0u);
  EXPECT_EQ(Resolve(cache, drive, "APPS\\NOTHERE"), "");
}

}  // namespace
}  // namespace corvane
