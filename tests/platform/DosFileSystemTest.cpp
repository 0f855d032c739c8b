/*
 * Runs DosFileSystem over real host folders built by the fixture and checks how DOS paths become
 * host names, attributes, directories and error codes. Tests either call MakeDos for the fixture's
 * three drives or pass their own DriveMap, and compare the results with the host tree read through
 * std::filesystem. The last error is state kept between calls: a success does not clear it, so the
 * table loops set it to 0 before each query. Two tests put symbolic links into the drive folder
 * and check that reads, writes and new folders stay inside it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/DosDrivesFixture.h"
#include "platform/dos/DosErrors.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/TextFile.h"

namespace corvane {
namespace {

using DosFileSystemTest = testing::DosDrivesFixture;
using testing::HostTempFolder;

// Marks a table row whose query must fail. Attributes are non-negative bit masks, with 0 for a
// plain file, so -1 cannot be mistaken for a real answer.
constexpr int kFailed = -1;

// The check of a path and the open of its file are one step: a folder of the
// drive swapped for a link out of it, over and over while files are saved,
// read and made, never lets one of them reach outside.
TEST_F(DosFileSystemTest, AFolderSwappedForALinkMeanwhileNeverLeadsOutOfTheDrive) {
  temp_.WriteFile("outside/SECRET.TXT", "secret\r\n");
  const std::filesystem::path drive = temp_.path() / "drive_c";
  const std::filesystem::path race = drive / "RACE";
  const std::filesystem::path kept = drive / "KEPT";
  std::filesystem::create_directory(race);
  // Maps C alone, to the folder the second thread works in, so the race is the only thing that
  // changes the drive.
  DosFileSystem dos(DriveMap{{'C', drive}});

  std::atomic<bool> done = false;
  // Each round moves the real folder aside, puts a link to the outside folder in its place,
  // removes the link and moves the folder back. RACE is therefore by turns a folder, missing and a
  // link, and it is a folder again when the loop ends. The removal takes away the link itself and
  // leaves its target alone.
  std::thread swapper([&] {
    const std::filesystem::path outside = temp_.path() / "outside";
    while (!done) {
      std::filesystem::rename(race, kept);
      std::filesystem::create_symlink(outside, race);
      std::filesystem::remove(race);
      std::filesystem::rename(kept, race);
    }
  });
  int secretsRead = 0;
  for (int i = 0; i < 3000; ++i) {
    // Whether a call succeeds depends on which state of RACE it meets, so failure here is no
    // error. Only the effects outside the drive are judged, after the loop.
    if (auto writer = DosTextWriter::Create(dos, "C:\\RACE\\SAVED.PTH")) {
      writer->Write("C:\\DOS\n");
      writer->Commit();
    }
    if (DosTextReader::Open(dos, "C:\\RACE\\SECRET.TXT")) ++secretsRead;
    dos.MakeDirectory("C:\\RACE\\MADE");
  }
  // Must come before the join, as the thread loops until it sees the flag.
  done = true;
  swapper.join();
  EXPECT_EQ(secretsRead, 0);
  EXPECT_EQ(HostTempFolder::ReadFile(temp_.path() / "outside/SECRET.TXT"), "secret\r\n");
  // Lists the whole outside folder instead of asking for SAVED.PTH and MADE, so that a leftover
  // under another name, such as a temporary file, would show up too.
  std::vector<std::string> outsideNames;
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path() / "outside"))
    outsideNames.push_back(entry.path().filename().string());
  EXPECT_EQ(outsideNames, std::vector<std::string>{"SECRET.TXT"});
}

TEST_F(DosFileSystemTest, ResolvesDosPathsOntoHostNames) {
  struct Case {
    std::string_view dosPath;
    int attributes;  // kFailed: the query fails with lastError 2
  };
  // The name part is cut to eight characters and the extension to three before the lookup:
  // AUTOEXECUTE.BATCH becomes AUTOEXEC.BAT and is found, while WINDOWSXYZ becomes WINDOWSX, which
  // is not WINDOWS. The last row gives its length of 8 so that the zero byte stays inside the
  // path; as a plain literal it would end there and name the existing C:\DOS.
  const Case cases[] = {
      {"C:\\WINDOWS", ATTR_DIRECTORY},
      {"c:\\windows\\system", ATTR_DIRECTORY},
      {"C:/WINDOWS/SYSTEM/", ATTR_DIRECTORY},
      {"C:\\DOS\\..\\WINDOWS\\.\\FONTS", ATTR_DIRECTORY},
      {"C:\\UTILS", ATTR_DIRECTORY},  // host "Utils"
      {"c:\\utils\\", ATTR_DIRECTORY},
      {"C:\\README.TXT", 0},  // host "readme.txt"
      {"C:\\AUTOEXEC.BAT", 0},
      {"C:\\DOS.", ATTR_DIRECTORY},
      {"C:\\PROGRA~1", ATTR_DIRECTORY},                // host "Program Files"
      {"C:\\CONFIG~1", ATTR_DIRECTORY | ATTR_HIDDEN},  // host ".config"
      {"C:\\WINDOWS\\CACHE~1", ATTR_DIRECTORY | ATTR_HIDDEN},
      {"D:\\DATA", ATTR_DIRECTORY},
      {"C:\\Program Files", kFailed},  // DOS knows only the alias
      {"C:\\PROGRAMFILES", kFailed},   // cut to "PROGRAMF"
      {"C:\\AUTOEXECUTE.BATCH", 0},    // cut to "AUTOEXEC.BAT"
      {"C:\\WINDOWSXYZ\\SYSTEM", kFailed},
      {"C:\\.config", kFailed},
      {"C:\\NOTHERE", kFailed},
      {"c:\\nothere\\dos", kFailed},
      {"C:\\AUTOEXEC.BAT\\DOS", kFailed},
      {"C:\\..", kFailed},
      {"C:\\WIN*", kFailed},
      {"Q:\\DOS", kFailed},  // no such drive
      {"1:\\DOS", kFailed},
      {"E:\\DOS", kFailed},  // a drive whose folder is missing
      {"", kFailed},
      {std::string_view("C:\\DOS\0X", 8), kFailed},
  };
  DosFileSystem dos = MakeDos();
  for (const Case& c : cases) {
    // Without the reset, the error of an earlier failing row would still stand and could pass for
    // the error of this one.
    dos.setLastError(0);
    auto attributes = dos.GetFileAttributes(c.dosPath);
    if (c.attributes == kFailed) {
      EXPECT_FALSE(attributes) << c.dosPath;
      EXPECT_EQ(dos.lastError(), DOS_ENOENT) << c.dosPath;
    } else {
      // Has to stop the test when empty, because the next check dereferences the optional.
      ASSERT_TRUE(attributes) << c.dosPath;
      EXPECT_EQ(*attributes, c.attributes) << c.dosPath;
      EXPECT_EQ(dos.lastError(), 0) << c.dosPath;
    }
  }
}

TEST_F(DosFileSystemTest, RootsFailTheAttributeQueryButAnswerFreeSpace) {
  DosFileSystem dos = MakeDos();
  // These spellings come out at the root of C: no directory has been changed yet, so a bare "C:"
  // means the root, and "\" is taken on the current drive.
  for (std::string_view root : {"C:", "C:\\", "C:.", "c:/", "C:\\DOS\\..", "\\"}) {
    dos.setLastError(0);
    EXPECT_FALSE(dos.GetFileAttributes(root)) << root;
    EXPECT_EQ(dos.lastError(), DOS_ENOENT) << root;
  }
  // Drives count from 1 here, so 3 is C, and 0 stands for the current drive. CurrentDrive and
  // SelectDisk count from 0 instead, where C is 2.
  auto free = dos.GetDiskFree(3);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->bytesPerSector, 512u);
  EXPECT_GT(free->sectorsPerCluster, 0u);
  EXPECT_GT(free->totalClusters, 0u);
  EXPECT_LE(free->freeClusters, free->totalClusters);
  EXPECT_TRUE(dos.GetDiskFree(0));  // the current drive, C
}

// The run-time's _dos_getdiskfree reports an invalid drive as EINVAL.
TEST_F(DosFileSystemTest, FreeSpaceOfAMissingDriveFails) {
  DosFileSystem dos = MakeDos();
  // 27 and -1 lie outside the range 1 to 26 of the letters A to Z, so they check the bounds, while
  // 17 and 5 check letters in range that have no usable folder.
  for (int drive : {17 /* Q */, 5 /* E, its folder missing */, 27, -1}) {
    dos.setLastError(0);
    EXPECT_FALSE(dos.GetDiskFree(drive)) << drive;
    EXPECT_EQ(dos.lastError(), DOS_EINVAL) << drive;
    EXPECT_EQ(DosErrorText(dos.lastError()), "Invalid argument");
  }
}

TEST_F(DosFileSystemTest, AliasesResolveBackToTheirHostNames) {
  DosFileSystem dos = MakeDos();
  EXPECT_EQ(dos.HostPath("C:\\PROGRA~1"), temp_.path() / "drive_c/Program Files");
  EXPECT_EQ(dos.HostPath("c:\\config~1"), temp_.path() / "drive_c/.config");
  EXPECT_EQ(dos.HostPath("C:\\UTILS"), temp_.path() / "drive_c/Utils");
  EXPECT_EQ(dos.HostPath("C:\\README.TXT"), temp_.path() / "drive_c/readme.txt");
  // Every name a search gives resolves back to an entry with the same attributes.
  FindState state;
  FindEntry entry;
  int found = 0;
  // The count goes up in the step of the loop, after FindNext, so the last entry is counted too
  // even though FindNext then returns false.
  for (bool more = dos.FindFirst("C:\\*.*", ATTR_DIRECTORY | ATTR_HIDDEN, state, entry); more;
       more = dos.FindNext(state, entry), ++found) {
    auto attributes = dos.GetFileAttributes("C:\\" + entry.name);
    ASSERT_TRUE(attributes) << entry.name;
    EXPECT_EQ(*attributes, entry.attributes) << entry.name;
  }
  // Seven folders and two files lie directly in drive_c. The hidden .config is among them because
  // the search asks for hidden entries.
  EXPECT_EQ(found, 9);
}

// Symbolic links in a drive folder lead where they point; a DOS path must
// still never reach a host file outside the drive's folder.
TEST_F(DosFileSystemTest, LinksLeadingOutOfTheDriveResolveToNothing) {
  temp_.WriteFile("outside/SECRET.TXT", "secret");
  temp_.MakeFolder("outside/SUB");
  auto drive = temp_.path() / "drive_c";
  std::filesystem::create_symlink(temp_.path() / "outside", drive / "OUT");
  std::filesystem::create_symlink(temp_.path() / "outside", drive / "out2");
  // A relative target starts from the folder holding the link, so this leads from drive_c to its
  // sibling outside.
  std::filesystem::create_symlink("../outside/SECRET.TXT", drive / "SECRET.TXT");
  std::filesystem::create_symlink("..", drive / "UP");
  std::filesystem::create_symlink(temp_.path() / "drive_d/DATA", drive / "DDATA");
  std::filesystem::create_symlink("DOS", drive / "INSIDE");
  // Climbs with ".." as well, but only from PTH to drive_c, so it stays in the drive and must keep
  // working. A check that refused links merely for containing ".." would break this row.
  std::filesystem::create_symlink("../AUTOEXEC.BAT", drive / "PTH/AUTOEXEC.LNK");
  // Here the drive folder itself is the link. What counts as outside is measured from the folder
  // it leads to, so F:\DATA is still inside.
  std::filesystem::create_symlink(temp_.path() / "drive_d", temp_.path() / "linked_d");
  DosFileSystem dos(DriveMap{{'C', drive}, {'F', temp_.path() / "linked_d"}});

  struct Case {
    std::string_view dosPath;
    int attributes;
  };
  const Case cases[] = {
      {"C:\\OUT", kFailed},
      {"C:\\OUT\\SECRET.TXT", kFailed},
      {"C:\\OUT2\\SUB", kFailed},
      {"C:\\SECRET.TXT", kFailed},
      {"C:\\UP\\OUTSIDE", kFailed},
      {"C:\\UP", kFailed},
      {"C:\\DDATA", kFailed},  // another drive's folder is outside this one
      {"C:\\INSIDE", ATTR_DIRECTORY},
      {"C:\\PTH\\AUTOEXEC.LNK", 0},
      {"C:\\UP\\DRIVE_C\\DOS", kFailed},  // out and back in: the way leaves the drive
      {"F:\\DATA", ATTR_DIRECTORY},       // a drive folder reached through a link
  };
  for (const Case& c : cases) {
    dos.setLastError(0);
    auto attributes = dos.GetFileAttributes(c.dosPath);
    if (c.attributes == kFailed) {
      EXPECT_FALSE(attributes) << c.dosPath;
      EXPECT_EQ(dos.lastError(), DOS_ENOENT) << c.dosPath;
    } else {
      // Compares the optional itself with the number. An empty one is unequal to it, so this fails
      // cleanly without an ASSERT before it.
      EXPECT_EQ(attributes, c.attributes) << c.dosPath;
    }
  }

  // Nothing outside is found, read, written, made or entered.
  FindState state;
  FindEntry entry;
  std::vector<std::string> found;
  for (bool more = dos.FindFirst("C:\\*.*", ATTR_DIRECTORY, state, entry); more;
       more = dos.FindNext(state, entry))
    found.push_back(entry.name);
  // The order is that of the host names by byte value, not of the DOS names: PTH comes before
  // "Program Files" because "T" sorts before "r", and readme.txt comes last for its small letter.
  // The links leading out are left out, as is the hidden .config, which this search did not ask
  // for.
  EXPECT_EQ(found, (std::vector<std::string>{"AUTOEXEC.BAT", "DOS", "INSIDE", "PTH", "PROGRA~1",
                                             "TEMP", "UTILS", "WINDOWS", "README.TXT"}));
  EXPECT_FALSE(DosTextReader::Open(dos, "C:\\SECRET.TXT"));
  EXPECT_FALSE(DosTextWriter::Create(dos, "C:\\SECRET.TXT"));
  EXPECT_FALSE(DosTextWriter::Create(dos, "C:\\OUT\\NEW.TXT"));
  EXPECT_FALSE(dos.MakeDirectory("C:\\OUT\\NEW"));
  EXPECT_FALSE(dos.ChangeDirectory("C:\\OUT"));
  // Shows that the refused Create did not empty or replace the link's target on its way to
  // failing.
  EXPECT_EQ(HostTempFolder::ReadFile(temp_.path() / "outside/SECRET.TXT"), "secret");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "outside/NEW.TXT"));
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "outside/NEW"));
}

TEST_F(DosFileSystemTest, ExactSpellingWinsOverCaseVariants) {
  temp_.MakeFolder("drive_c/Dos");  // a case variant of "DOS"
  temp_.WriteFile("drive_c/Dos/ONLY.TXT", "");
  DosFileSystem dos = MakeDos();
  // Both folders match without regard to case. The one spelled in capitals is the exact match and
  // keeps the plain name, so the other can be reached only by its alias DOS~1. The test needs a
  // host file system that tells case apart.
  EXPECT_EQ(dos.HostPath("c:\\dos"), temp_.path() / "drive_c/DOS");
  EXPECT_EQ(dos.HostPath("C:\\DOS~1\\ONLY.TXT"), temp_.path() / "drive_c/Dos/ONLY.TXT");
}

TEST_F(DosFileSystemTest, ReadOnlyWhenTheHostFileIsNotWritable) {
  auto file = temp_.WriteFile("drive_c/LOCKED.TXT", "x");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  DosFileSystem dos = MakeDos();
  EXPECT_EQ(dos.GetFileAttributes("C:\\LOCKED.TXT"), ATTR_READONLY);
}

TEST_F(DosFileSystemTest, RefusedAccessIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  auto folder = temp_.MakeFolder("drive_c/SHUT");
  temp_.WriteFile("drive_c/SHUT/INNER.TXT", "");
  // With no permission bits the folder still exists but cannot be searched. The query must report
  // that as refused access and not as a missing file.
  std::filesystem::permissions(folder, std::filesystem::perms::none);
  DosFileSystem dos = MakeDos();
  EXPECT_FALSE(dos.GetFileAttributes("C:\\SHUT\\INNER.TXT"));
  EXPECT_EQ(dos.lastError(), DOS_EACCES);
}

TEST_F(DosFileSystemTest, ASuccessfulCallLeavesTheLastError) {
  DosFileSystem dos = MakeDos();
  EXPECT_FALSE(dos.GetFileAttributes("C:\\NOTHERE"));
  ASSERT_EQ(dos.lastError(), DOS_ENOENT);
  EXPECT_TRUE(dos.GetFileAttributes("C:\\DOS"));
  EXPECT_TRUE(dos.GetDiskFree(3));
  EXPECT_TRUE(dos.ChangeDirectory("C:\\DOS"));
  // Three successes later the error of the first query still stands, much as errno does in C.
  // Callers should look at it only after a failed call.
  EXPECT_EQ(dos.lastError(), DOS_ENOENT);
}

TEST_F(DosFileSystemTest, ChangeDirectorySetsTheDirectoryOfTheNamedDrive) {
  DosFileSystem dos = MakeDos();
  EXPECT_EQ(dos.CurrentDrive(), 2);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  ASSERT_TRUE(dos.ChangeDirectory("d:\\data"));
  EXPECT_EQ(dos.CurrentDrive(), 2);  // the current drive stays
  // CurrentDirectory takes 4 for D, counting from 1, while SelectDisk below takes 3 for the same
  // drive.
  EXPECT_EQ(dos.CurrentDirectory(4), "D:\\DATA");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  // A drive letter without a backslash is relative to that drive's own directory, even though C is
  // current.
  EXPECT_EQ(dos.FullDosPath("d:x.pth"), "D:\\DATA\\X.PTH");

  ASSERT_TRUE(dos.ChangeDirectory("\\WINDOWS"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\WINDOWS");
  EXPECT_EQ(dos.GetFileAttributes("system"), ATTR_DIRECTORY);  // relative to C:\WINDOWS
  EXPECT_EQ(dos.GetFileAttributes("c:..\\dos"), ATTR_DIRECTORY);
  ASSERT_TRUE(dos.ChangeDirectory("..\\progra~1"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\PROGRA~1");
  EXPECT_EQ(dos.HostPath("."), temp_.path() / "drive_c/Program Files");

  dos.SelectDisk(3);
  EXPECT_EQ(dos.CurrentDrive(), 3);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\DATA");
  EXPECT_EQ(dos.FullDosPath("x.pth"), "D:\\DATA\\X.PTH");
}

TEST_F(DosFileSystemTest, AFailedChangeOfDirectoryKeepsTheOldOne) {
  DosFileSystem dos = MakeDos();
  ASSERT_TRUE(dos.ChangeDirectory("C:\\DOS"));
  // An empty path is refused here, whereas FullDosPath takes it as the current directory. A path
  // that climbs above the root fails instead of stopping at the root.
  for (std::string_view target : {"C:\\NOTHERE", "C:\\AUTOEXEC.BAT", "Q:\\", "C:\\..\\..", ""}) {
    dos.setLastError(0);
    EXPECT_FALSE(dos.ChangeDirectory(target)) << target;
    EXPECT_EQ(dos.lastError(), DOS_ENOENT) << target;
    EXPECT_EQ(dos.CurrentDirectory(), "C:\\DOS") << target;
  }
  EXPECT_TRUE(dos.ChangeDirectory("C:\\"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

TEST_F(DosFileSystemTest, SelectDiskIgnoresNumbersThatNameNoDrive) {
  DosFileSystem dos = MakeDos();
  // Numbers run from 0 for A to 25 for Z. The last value is what a small letter gives when 65, the
  // code of "A", is taken off: 100 - 65 = 35, which is out of range.
  for (int drive : {-1, 0 /* A */, 16 /* Q */, 26, 'd' - 65}) {
    dos.SelectDisk(drive);
    EXPECT_EQ(dos.CurrentDrive(), 2) << drive;
  }
  dos.SelectDisk(3);
  EXPECT_EQ(dos.CurrentDrive(), 3);
}

TEST_F(DosFileSystemTest, CurrentDirectoryOfAMissingDriveIsNone) {
  DosFileSystem dos = MakeDos();
  EXPECT_FALSE(dos.CurrentDirectory(1));
  EXPECT_FALSE(dos.CurrentDirectory(27));
  EXPECT_FALSE(dos.FullDosPath("Q:\\X"));
  EXPECT_TRUE(dos.HasDrive('c'));
  EXPECT_FALSE(dos.HasDrive('Q'));
}

TEST_F(DosFileSystemTest, TheFirstMappedDriveIsCurrentWithoutC) {
  // The small letter in the map is deliberate: the drive must answer to "D" and count as number 3
  // all the same.
  DosFileSystem dos(DriveMap{{'d', temp_.path() / "drive_d"}});
  EXPECT_EQ(dos.CurrentDrive(), 3);
  EXPECT_TRUE(dos.HasDrive('D'));
  EXPECT_EQ(dos.GetFileAttributes("\\DATA"), ATTR_DIRECTORY);
}

TEST_F(DosFileSystemTest, FullDosPathIsLexical) {
  DosFileSystem dos = MakeDos();
  ASSERT_TRUE(dos.ChangeDirectory("C:\\PTH"));
  struct Case {
    std::string_view dosPath;
    std::optional<std::string> full;
  };
  // BIN and NEW do not exist on the drive, yet they get full paths, since only the text is worked
  // on. "C:" and the empty path both give the directory set above, and D is still at its root.
  const Case cases[] = {
      {"x.pth", "C:\\PTH\\X.PTH"}, {"C:", "C:\\PTH"},        {"", "C:\\PTH"},
      {"..\\bin\\", "C:\\BIN"},    {"\\", "C:\\"},           {"c:/dos/../new/", "C:\\NEW"},
      {"d:file", "D:\\FILE"},      {"C:\\..", std::nullopt}, {"Q:\\X", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dos.FullDosPath(c.dosPath), c.full) << c.dosPath;
}

TEST_F(DosFileSystemTest, HostPathForCreateTakesAMissingLastName) {
  DosFileSystem dos = MakeDos();
  // A new last name is turned into capitals and cut to 8.3 form, but a file that is already there
  // keeps its host spelling, as the next check shows. Otherwise saving README.TXT would put a
  // second file beside readme.txt.
  EXPECT_EQ(dos.HostPath("C:\\PTH\\new.pth", true), temp_.path() / "drive_c/PTH/NEW.PTH");
  EXPECT_EQ(dos.HostPath("C:\\readme.txt", true), temp_.path() / "drive_c/readme.txt");
  EXPECT_EQ(dos.HostPath("C:\\PTH\\longfilename.path", true),
            temp_.path() / "drive_c/PTH/LONGFILE.PAT");
  EXPECT_FALSE(dos.HostPath("C:\\PTH\\new.pth"));
  // Creation allows just the last name to be missing. Its folder must exist and be a folder, and
  // the name must be valid: "+" and a second dot are refused, not dropped.
  for (std::string_view bad : {"C:\\MISSING\\NEW.PTH", "C:\\PTH\\A+B.PTH", "C:\\PTH\\A.B.C",
                               "C:\\AUTOEXEC.BAT\\X", "Q:\\X"}) {
    dos.setLastError(0);
    EXPECT_FALSE(dos.HostPath(bad, true)) << bad;
    EXPECT_EQ(dos.lastError(), DOS_ENOENT) << bad;
  }
}

TEST_F(DosFileSystemTest, MakeDirectoryMakesOneLevel) {
  DosFileSystem dos = MakeDos();
  ASSERT_TRUE(dos.MakeDirectory("c:\\newdir"));
  EXPECT_TRUE(std::filesystem::is_directory(temp_.path() / "drive_c/NEWDIR"));
  EXPECT_EQ(dos.GetFileAttributes("C:\\NEWDIR"), ATTR_DIRECTORY);
  // Makes the next path relative, so SUB has to land in NEWDIR and not in the root.
  ASSERT_TRUE(dos.ChangeDirectory("C:\\NEWDIR"));
  EXPECT_TRUE(dos.MakeDirectory("SUB"));
  EXPECT_TRUE(std::filesystem::is_directory(temp_.path() / "drive_c/NEWDIR/SUB"));
  ASSERT_TRUE(dos.MakeDirectory("C:\\LONGDIRNAME"));  // cut, as DOS cuts it
  EXPECT_TRUE(std::filesystem::is_directory(temp_.path() / "drive_c/LONGDIRN"));

  struct Case {
    std::string_view dosPath;
    int error;
  };
  // A name that is taken gives DOS_EACCES, and a missing parent, a bad name or a missing drive
  // gives DOS_ENOENT. LONGDIRNAMES is cut to LONGDIRN, which was made above, so it counts as
  // taken.
  const Case cases[] = {
      {"C:\\NEWDIR", DOS_EACCES},  // exists: refused as DOS refuses it
      {"C:\\utils", DOS_EACCES},        {"C:\\README.TXT", DOS_EACCES}, {"C:\\", DOS_EACCES},
      {"C:\\NO\\SUB", DOS_ENOENT},      {"C:\\A+B", DOS_ENOENT},        {"Q:\\X", DOS_ENOENT},
      {"C:\\LONGDIRNAMES", DOS_EACCES},  // the same name once cut
  };
  for (const Case& c : cases) {
    dos.setLastError(0);
    EXPECT_FALSE(dos.MakeDirectory(c.dosPath)) << c.dosPath;
    EXPECT_EQ(dos.lastError(), c.error) << c.dosPath;
  }
}

}  // namespace
}  // namespace corvane
