#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/HostTempFolder.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/FolderListingCache.h"
#include "platform/dos/HostDirectory.h"

namespace corvane {
namespace {

using testing::HostTempFolder;
namespace fs = std::filesystem;

struct ::timespec Later() {
  struct ::timespec now = HostClockNow();
  now.tv_sec += 3600;
  return now;
}

// A drive whose host names are mixed-case, so every lookup needs the
// folders' listings.
void MakeDrive(const HostTempFolder& drive) {
  for (const char* folder : {"Apps/Tool/Bin", "Apps/Long Name", "Docs"}) drive.MakeFolder(folder);
}

// The host path a DOS path (upper-case components, '\' between them)
// resolves to below the drive, relative to it; empty when it resolves to
// nothing.
std::string Resolve(FolderListingCache& cache, const HostTempFolder& drive,
                    const std::string& dosPath) {
  std::vector<std::string> components;
  for (std::size_t start = 0; start <= dosPath.size();) {
    std::size_t end = std::min(dosPath.find('\\', start), dosPath.size());
    components.push_back(dosPath.substr(start, end - start));
    start = end + 1;
  }
  ResolvedHost resolved;
  if (ResolveHostPath(drive.path().string(), components, resolved, cache) != 0) return "";
  return fs::path(resolved.path).lexically_relative(drive.path()).string();
}

// Several command lines over one cache.
class FolderListingCacheTest : public ::testing::Test {
 protected:
  FolderListingCacheTest() { MakeDrive(temp_); }

  std::string Resolve(FolderListingCache& cache, const std::string& dosPath) {
    return corvane::Resolve(cache, temp_, dosPath);
  }
  fs::path Host(const std::string& relative) const { return temp_.path() / relative; }

  HostTempFolder temp_;
};

TEST_F(FolderListingCacheTest, ASettledListingIsReusedWhileItsFolderIsUnchanged) {
  FolderListingCache cache(Later);
  ASSERT_EQ(Resolve(cache, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  const std::size_t read = cache.listingsRead();
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(Resolve(cache, "APPS\\TOOL\\BIN"), "Apps/Tool/Bin");
  EXPECT_EQ(Resolve(cache, "APPS\\NOTHERE"), "");
  EXPECT_EQ(Resolve(cache, "APPS\\LONGNA~1"), "Apps/Long Name");
  EXPECT_EQ(cache.listingsRead(), read);
}

TEST_F(FolderListingCacheTest, AListingReadInTheTickOfTheLastChangeIsNeverReused) {
  struct ::stat info {};
  ASSERT_EQ(::stat(Host("Apps").c_str(), &info), 0);
  // The clock stands where the folder was last changed: a change now would
  // carry the same timestamps, so the listing proves nothing.
  FolderListingCache cache([&] { return info.st_mtim; });
  ASSERT_EQ(Resolve(cache, "APPS\\TOOL"), "Apps/Tool");
  const std::size_t read = cache.listingsRead();
  ASSERT_EQ(Resolve(cache, "APPS\\TOOL"), "Apps/Tool");
  EXPECT_EQ(cache.listingsRead(), read + 2);  // the drive's folder and Apps, again
}

TEST_F(FolderListingCacheTest, ChangesBetweenCommandLinesAreSeen) {
  struct Case {
    std::string what;
    std::string dosPath;
    std::function<void(const HostTempFolder&)> change;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"renamed", "APPS\\TOOL\\BIN",
       [](const HostTempFolder& t) { fs::rename(t.path() / "Apps/Tool", t.path() / "Apps/Kit"); },
       "Apps/Tool/Bin", ""},
      {"renamed to", "APPS\\KIT",
       [](const HostTempFolder& t) { fs::rename(t.path() / "Apps/Tool", t.path() / "Apps/Kit"); },
       "", "Apps/Kit"},
      {"created", "APPS\\NEW", [](const HostTempFolder& t) { t.MakeFolder("Apps/New"); }, "",
       "Apps/New"},
      {"removed", "DOCS", [](const HostTempFolder& t) { fs::remove(t.path() / "Docs"); }, "Docs",
       ""},
      // The same name, another folder: its own listing no longer holds.
      {"replaced", "APPS\\TOOL\\BIN",
       [](const HostTempFolder& t) {
         fs::remove_all(t.path() / "Apps/Tool");
         t.MakeFolder("Apps/Tool/Bin2");
       },
       "Apps/Tool/Bin", ""},
      // An earlier name in sorted order takes the alias over.
      {"alias moved", "APPS\\LONGNA~1",
       [](const HostTempFolder& t) { t.MakeFolder("Apps/Long Nama"); }, "Apps/Long Name",
       "Apps/Long Nama"},
      // An exact spelling wins over the case variant the listing gave.
      {"exact spelling", "APPS\\TOOL", [](const HostTempFolder& t) { t.MakeFolder("Apps/TOOL"); },
       "Apps/Tool", "Apps/TOOL"},
  };
  for (const Case& c : cases) {
    HostTempFolder drive;
    MakeDrive(drive);
    FolderListingCache cache(Later);
    EXPECT_EQ(corvane::Resolve(cache, drive, c.dosPath), c.before) << c.what;
    c.change(drive);
    EXPECT_EQ(corvane::Resolve(cache, drive, c.dosPath), c.after) << c.what;
  }
}

TEST_F(FolderListingCacheTest, TheDriveSeesAFolderMadeRightAfterALookup) {
  DosFileSystem dos(DriveMap{{'C', temp_.path()}});
  EXPECT_FALSE(dos.GetFileAttributes("C:\\APPS\\NEW"));
  temp_.MakeFolder("Apps/New");
  EXPECT_EQ(dos.GetFileAttributes("C:\\APPS\\NEW"), ATTR_DIRECTORY);
  fs::remove(Host("Apps/New"));
  EXPECT_FALSE(dos.GetFileAttributes("C:\\APPS\\NEW"));
  EXPECT_EQ(dos.lastError(), DOS_ENOENT);
}

}  // namespace
}  // namespace corvane
