// Machine folders: the default machine, its place, and opening a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/HostTempFolder.h"
#include "platform/dos/DosPath.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestMcbChain.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/guest/GuestThhook.h"
#include "platform/machine/kernel/MachineKernel.h"

namespace corvane::testing {
namespace {

const std::vector<std::string> kShellStrings = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G",
                                                "PATH=C:\\WINDOWS;C:\\DOS", "TEMP=C:\\TEMP"};

struct LocationCase {
  const char* xdg;
  const char* home;
  std::optional<std::string> expected;
};

TEST(MachineFolderTest, DefaultLocationFollowsXdgDataHome) {
  const LocationCase cases[] = {
      {"/data", "/home/u", "/data/corvane/machines/default"},
      {nullptr, "/home/u", "/home/u/.local/share/corvane/machines/default"},
      {"", "/home/u", "/home/u/.local/share/corvane/machines/default"},
      {"relative/data", "/home/u", "/home/u/.local/share/corvane/machines/default"},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "not/absolute", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto location = DefaultMachineLocation(c.xdg, c.home);
    ASSERT_EQ(location.has_value(), c.expected.has_value()) << (c.xdg ? c.xdg : "(unset)");
    if (location) {
      EXPECT_EQ(location->string(), *c.expected);
    }
  }
}

TEST(MachineFolderTest, MakesTheDefaultMachineWithItsDriveAndFiles) {
  HostTempFolder temp;
  const auto folder = temp.path() / "machines" / "default";
  auto machine = CreateDefaultMachine(folder);
  ASSERT_TRUE(machine.ok()) << machine.error();
  const auto& m = machine.value();
  const auto driveC = folder / "drive_c";
  EXPECT_EQ(m.folder(), folder);
  ASSERT_EQ(m.drives().size(), 1u);
  EXPECT_EQ(m.drives().at('C'), driveC);
  EXPECT_TRUE(m.drives().at('C').is_absolute());
  EXPECT_EQ(m.windowsDirectory(), "C:\\WINDOWS");
  EXPECT_EQ(m.settingsFile().parent_path(), driveC / "WINDOWS");
  EXPECT_EQ(UpperAscii(m.settingsFile().filename().string()), "QUILLON.INI");
  EXPECT_FALSE(std::filesystem::exists(m.settingsFile()));  // start-up makes it

  for (const char* dir : {"WINDOWS", "WINDOWS/SYSTEM", "DOS", "PTH", "TEMP"}) {
    EXPECT_TRUE(std::filesystem::is_directory(driveC / dir)) << dir;
  }
  EXPECT_NE(HostTempFolder::ReadFile(driveC / "CONFIG.SYS")
                .find("SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:1024 /P\r\n"),
            std::string::npos);
  EXPECT_NE(HostTempFolder::ReadFile(folder / "machine.ini").find("C=drive_c"), std::string::npos);

  // autowin.pth: CR LF lines, each a directory of drive C.
  const std::string pth = HostTempFolder::ReadFile(driveC / "PTH" / "autowin.pth");
  ASSERT_FALSE(pth.empty());
  EXPECT_TRUE(pth.ends_with("\r\n"));
  DosFileSystem dos(m.drives());
  std::size_t start = 0, lines = 0;
  for (auto end = pth.find("\r\n"); end != std::string::npos; end = pth.find("\r\n", start)) {
    const std::string dir = pth.substr(start, end - start);
    const auto host = dos.HostPath(dir);
    EXPECT_TRUE(host && std::filesystem::is_directory(*host)) << dir;
    start = end + 2;
    ++lines;
  }
  EXPECT_GE(lines, 2u);

  // No half-made folder is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path())) {
    EXPECT_EQ(entry.path(), folder);
  }
}

TEST(MachineFolderTest, DefaultMemoryIsAnMsDos6AndWindows31Pc) {
  auto made = MachineImage::CreateInMemory();
  ASSERT_TRUE(made.ok());
  auto& image = made.value();
  const auto laid = LayDefaultMemory(image);
  ASSERT_TRUE(laid.ok()) << laid.error();
  const auto& layout = laid.value();
  const auto linear = image.Linear();

  const auto chain = GuestMcbChain::Read(linear);
  ASSERT_TRUE(chain.problem().empty()) << chain.problem();
  const auto& blocks = chain.blocks();
  ASSERT_GE(blocks.size(), 8u);
  EXPECT_EQ(blocks.front().paragraph, layout.dosMcb);
  EXPECT_EQ(blocks.front().signature, kMcbMiddle);
  EXPECT_EQ(blocks.front().owner, kMcbOwnerDos);
  EXPECT_EQ(blocks.back().signature, kMcbLast);
  EXPECT_EQ(blocks.back().kind, McbKind::Free);
  EXPECT_EQ(blocks.back().paragraph + 1u + blocks.back().size, 0xA000u);  // 640 KB

  auto environment = [&](uint16_t segment) {
    return GuestEnvironment::Read(linear.subspan(segment * 16u, 0x10000)).value();
  };
  // The first shell: /E:1024, its environment behind its PSP.
  const auto shellEnvMcb = McbView::At(linear, layout.shell.environment - 1u);
  EXPECT_EQ(shellEnvMcb->size(), 0x40);
  EXPECT_EQ(shellEnvMcb->owner(), layout.shell.psp);
  EXPECT_GT(layout.shell.environment, layout.shell.psp);
  EXPECT_EQ(McbView::At(linear, layout.shell.pspMcb)->name(), "COMMAND");
  EXPECT_EQ(environment(layout.shell.environment).strings(), kShellStrings);
  EXPECT_EQ(PspView::At(linear, layout.shell.psp * 16u)->parent(), layout.shell.psp);

  // The drivers and WIN.COM, each with a copy of the shell's strings and its path.
  const std::pair<ProgramBlocks, const char*> programs[] = {
      {layout.smartdrv, "C:\\DOS\\SMARTDRV.EXE"},
      {layout.mouse, "C:\\DOS\\MOUSE.COM"},
      {layout.win, "C:\\WINDOWS\\WIN.COM"},
      {layout.win386, "C:\\WINDOWS\\SYSTEM\\WIN386.EXE"}};
  for (const auto& [blocks, path] : programs) {
    const auto env = environment(blocks.environment);
    EXPECT_EQ(env.strings(), kShellStrings) << path;
    EXPECT_EQ(env.programPath(), path);
    EXPECT_EQ(PspView::At(linear, blocks.psp * 16u)->environment(), blocks.environment);
  }
  // WIN386's path stands behind a count word of 1.
  const auto win386 = environment(layout.win386.environment);
  EXPECT_EQ(Read16le(linear, layout.win386.environment * 16u + win386.stringsEnd()), 1);
  EXPECT_EQ(McbView::At(linear, layout.win386.pspMcb)->name(), "WIN386");

  // Windows: its environment, the top PDB, THHOOK and the tasks.
  MachineKernel kernel(image);
  const auto& w = layout.windows;
  auto windowsEnv = kShellStrings;
  windowsEnv.push_back("windir=C:\\WINDOWS");
  EXPECT_EQ(GuestEnvironment::Read(kernel.BytesUpTo(w.windowsEnvironment, 0, 0x10000))->strings(),
            windowsEnv);
  EXPECT_GE(*kernel.GetSelectorBase(w.windowsEnvironment), 0x100000u);
  EXPECT_EQ(kernel.ReadWord(w.topPdb, PspView::kEnvironment), w.windowsEnvironment);
  EXPECT_EQ(kernel.ReadWord(w.kernelData, w.thhookOffset + ThhookView::kTopPdb), w.topPdb);
  std::vector<std::string> names;
  for (uint16_t t = static_cast<uint16_t>(kernel.GetCurrentTask() >> 16); t != 0;
       t = *kernel.ReadWord(t, TdbView::kNext)) {
    const auto tdb = TdbView::At(*kernel.Bytes(t, 0, TdbView::kSize), 0);
    EXPECT_EQ(tdb->signature(), kTdbSignature);
    EXPECT_EQ(kernel.ReadWord(tdb->pdb(), PspView::kEnvironment), w.windowsEnvironment);
    names.push_back(tdb->moduleName());
    ASSERT_LT(names.size(), 10u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE"}));
}

TEST(MachineFolderTest, OptionsGiveTheShellsEnvironmentSizeAndStrings) {
  HostTempFolder temp;
  DefaultMachineOptions options;
  options.shellEnvironmentSize = 2000;  // rounded up to 2000 / 16 = 125 paragraphs
  SetShellString(options.shellEnvironment, "PROMPT=$P$G$G");
  SetShellString(options.shellEnvironment, "LANG=EN");
  auto machine = CreateDefaultMachine(temp.path() / "m", options);
  ASSERT_TRUE(machine.ok()) << machine.error();
  const auto chain = GuestMcbChain::Read(machine.value().image().Linear());
  const auto env = std::find_if(chain.blocks().begin(), chain.blocks().end(),
                                [](const McbEntry& b) { return b.kind == McbKind::Environment; });
  ASSERT_NE(env, chain.blocks().end());
  EXPECT_EQ(env->size, 125);
  const auto strings = GuestEnvironment::Read(machine.value().image().Linear().subspan(
                                                  (env->paragraph + 1u) * 16, 2000))
                           ->strings();
  EXPECT_EQ(strings,
            (std::vector<std::string>{"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G$G",
                                      "PATH=C:\\WINDOWS;C:\\DOS", "TEMP=C:\\TEMP", "LANG=EN"}));
  const auto drive = temp.path() / "m" / "drive_c";
  EXPECT_NE(HostTempFolder::ReadFile(drive / "CONFIG.SYS").find("/E:2000 /P"), std::string::npos);
  const auto autoexec = HostTempFolder::ReadFile(drive / "AUTOEXEC.BAT");
  EXPECT_NE(autoexec.find("PROMPT $P$G$G\r\n"), std::string::npos);
  EXPECT_NE(autoexec.find("SET LANG=EN\r\n"), std::string::npos);
}

TEST(MachineFolderTest, RefusesBadOptionsWithoutMakingAFolder) {
  HostTempFolder temp;
  const std::pair<uint16_t, std::vector<std::string>> cases[] = {
      {100, kShellStrings}, {40000, kShellStrings}, {1024, {"NOVALUE"}},
      {1024, {"=C:\\"}},    {1024, {""}},           {160, {"PATH=" + std::string(200, 'x')}},
  };
  for (const auto& [size, strings] : cases) {
    DefaultMachineOptions options{size, strings};
    EXPECT_FALSE(CheckDefaultMachineOptions(options)) << size;
    EXPECT_FALSE(CreateDefaultMachine(temp.path() / "m", options).ok());
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "m"));
  }
}

TEST(MachineFolderTest, MakesTheMachineOnFirstUseAndOpensItAfterwards) {
  HostTempFolder temp;
  const auto folder = temp.path() / "default";
  {
    auto machine = OpenOrCreateMachine(folder);
    ASSERT_TRUE(machine.ok()) << machine.error();
    machine.value().image().Linear()[0x600] = 0x77;
  }
  auto again = OpenOrCreateMachine(folder);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value().image().Linear()[0x600], 0x77);

  // An empty folder is made into a machine too; one with other files is not.
  std::filesystem::create_directory(temp.path() / "empty");
  EXPECT_TRUE(OpenOrCreateMachine(temp.path() / "empty").ok());
  temp.WriteFile("busy/notes.txt", "mine");
  EXPECT_FALSE(CreateDefaultMachine(temp.path() / "busy").ok());
  EXPECT_EQ(HostTempFolder::ReadFile(temp.path() / "busy/notes.txt"), "mine");
}

TEST(MachineFolderTest, OpensARelativeFolderWithAbsoluteDrives) {
  HostTempFolder temp;
  ASSERT_TRUE(CreateDefaultMachine(temp.path() / "m").ok());
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  auto machine = MachineFolder::Open("m");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(machine.ok()) << machine.error();
  EXPECT_EQ(machine.value().drives().at('C'), temp.path() / "m" / "drive_c");
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(MachineFolderTest, ANewMachineIsItsOwnersOnlyWhateverTheUmask) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  const mode_t umask = ::umask(0);
  auto machine = CreateDefaultMachine(folder);
  ::umask(umask);
  ASSERT_TRUE(machine.ok()) << machine.error();
  EXPECT_TRUE(machine.value().notes().empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    EXPECT_EQ(ModeOf(entry.path()), entry.is_directory() ? 0700u : 0600u) << entry.path();
  }
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(MachineFolderTest, AMachineOfAnEarlierBuildIsMadePrivateOnceWithANote) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  ::chmod(folder.c_str(), 0755);  // as the umask made it then
  ::chmod((folder / "memory.img").c_str(), 0644);
  auto opened = MachineFolder::Open(folder);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_EQ(opened.value().notes().size(), 1u);
  EXPECT_NE(opened.value().notes()[0].find("made private"), std::string::npos);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder / "memory.img"), 0600u);
  auto again = MachineFolder::Open(folder);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again.value().notes().empty());
  // A look changes nothing.
  ::chmod(folder.c_str(), 0755);
  auto looked = MachineFolder::Open(folder, MachineAccess::ReadOnly);
  ASSERT_TRUE(looked.ok()) << looked.error();
  EXPECT_TRUE(looked.value().notes().empty());
  EXPECT_EQ(ModeOf(folder), 0755u);
}

TEST(MachineFolderTest, WhatAKilledMakerLeftIsRemovedByTheNextOne) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const auto halfMade = temp.MakeFolder(".m.new-" + std::to_string(gone) + "-0/drive_c");
  // Another live process's, not ours: our own maker numbers its folders from 0 up.
  const auto alive = temp.MakeFolder(".m.new-" + std::to_string(::getppid()) + "-7");
  const auto other = temp.MakeFolder(".n.new-" + std::to_string(gone) + "-0");
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  EXPECT_FALSE(std::filesystem::exists(halfMade.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(alive));  // its maker may still be at work
  EXPECT_TRUE(std::filesystem::exists(other));  // another machine's
}

TEST(MachineFolderTest, AnOrdinaryStartListsNoFolderBesideTheMachine) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const auto halfMade = temp.MakeFolder(".m.new-" + std::to_string(gone) + "-0");
  // A parent that cannot be listed does not stop a start either.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0300), 0);
  auto machine = MachineFolder::Open(folder);
  ::chmod(temp.path().c_str(), 0700);
  ASSERT_TRUE(machine.ok()) << machine.error();
  EXPECT_TRUE(std::filesystem::exists(halfMade)) << "the start looked beside the machine";
}

TEST(MachineFolderTest, AnotherUsersMachineIniIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  ASSERT_EQ(::chown((folder / "machine.ini").c_str(), 4242, 4242), 0);
  auto machine = MachineFolder::Open(folder);
  ASSERT_FALSE(machine.ok());
  EXPECT_NE(machine.error().find("belongs to another user"), std::string::npos) << machine.error();
}

TEST(MachineFolderTest, DrivesOutsideTheFolderOnlyFromTheOwnersOwnMachineIni) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  const auto elsewhere = temp.MakeFolder("elsewhere");
  temp.WriteFile("m/machine.ini", "[Drives]\nC=drive_c\nD=" + elsewhere.string() + "\n");
  auto mine = MachineFolder::Open(folder);
  ASSERT_TRUE(mine.ok()) << mine.error();
  EXPECT_EQ(mine.value().drives().at('D'), elsewhere);
  if (::geteuid() == 0) GTEST_SKIP() << "root's own files are root's";
  ASSERT_EQ(::chown((folder / "machine.ini").c_str(), 0, 0), 0);
  auto roots = MachineFolder::Open(folder);
  ASSERT_FALSE(roots.ok());
  EXPECT_NE(roots.error().find("outside the machine folder"), std::string::npos);
}

struct FolderDamage {
  const char* name;
  void (*apply)(const HostTempFolder& temp, const std::filesystem::path& folder);
  const char* file;     // the file the message names, relative to the folder ("" the folder)
  const char* problem;  // a piece of the message
};

TEST(MachineFolderCodePageTest, TheCodePageIsWindows1252UnlessMachineIniNamesAnother) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  auto plain = MachineFolder::Open(folder, MachineAccess::ReadOnly);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value().codePage(), CodePage::Ansi);
  temp.WriteFile("m/machine.ini", "[Drives]\nC=drive_c\n[Windows]\nCodePage=850\n");
  auto oem = MachineFolder::Open(folder, MachineAccess::ReadOnly);
  ASSERT_TRUE(oem.ok()) << oem.error();
  EXPECT_EQ(oem.value().codePage(), CodePage::Oem850);
}

class MachineFolderDamageTest : public ::testing::TestWithParam<FolderDamage> {};

TEST_P(MachineFolderDamageTest, RefusesTheFolderNamingTheFileAndTheProblem) {
  HostTempFolder temp;
  const auto folder = temp.path() / "m";
  ASSERT_TRUE(CreateDefaultMachine(folder).ok());
  GetParam().apply(temp, folder);
  auto machine = MachineFolder::Open(folder);
  ASSERT_FALSE(machine.ok());
  const auto named = *GetParam().file ? folder / GetParam().file : folder;
  EXPECT_NE(machine.error().find(named.string()), std::string::npos) << machine.error();
  EXPECT_NE(machine.error().find(GetParam().problem), std::string::npos) << machine.error();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MachineFolderDamageTest,
    ::testing::Values(
        FolderDamage{"NoIni",
                     [](const auto&, const auto& f) { std::filesystem::remove(f / "machine.ini"); },
                     "machine.ini", "no machine here"},
        FolderDamage{"IniWritableByOthers",
                     [](const auto&, const auto& f) {
                       std::filesystem::permissions(f / "machine.ini",
                                                    std::filesystem::perms::others_write,
                                                    std::filesystem::perm_options::add);
                     },
                     "machine.ini", "chmod go-w"},
        FolderDamage{"FolderWritableByOthers",
                     [](const auto&, const auto& f) {
                       std::filesystem::permissions(f, std::filesystem::perms::group_write,
                                                    std::filesystem::perm_options::add);
                     },
                     "", "may be written by other users"},
        FolderDamage{
            "NoDrives",
            [](const auto& t, const auto&) { t.WriteFile("m/machine.ini", "[Other]\nX=1\n"); },
            "machine.ini", "no drive"},
        FolderDamage{"DriveMissing",
                     [](const auto&, const auto& f) { std::filesystem::remove_all(f / "drive_c"); },
                     "machine.ini", "drive C"},
        FolderDamage{"WindowsMissing",
                     [](const auto&, const auto& f) {
                       std::filesystem::remove_all(f / "drive_c" / "WINDOWS");
                     },
                     "machine.ini", "C:\\WINDOWS does not exist"},
        FolderDamage{"WindowsIsAFile",
                     [](const auto& t, const auto& f) {
                       std::filesystem::remove_all(f / "drive_c" / "WINDOWS");
                       t.WriteFile("m/drive_c/WINDOWS", "");
                     },
                     "machine.ini", "C:\\WINDOWS does not exist"},
        FolderDamage{"WindowsOnNoDrive",
                     [](const auto& t, const auto&) {
                       t.WriteFile("m/machine.ini",
                                   "[Drives]\nC=drive_c\n[Windows]\nDirectory=D:\\WIN\n");
                     },
                     "machine.ini", "D:\\WIN"},
        FolderDamage{"UnknownCodePage",
                     [](const auto& t, const auto&) {
                       t.WriteFile("m/machine.ini",
                                   "[Drives]\nC=drive_c\n[Windows]\nCodePage=866\n");
                     },
                     "machine.ini", "code page 866"},
        FolderDamage{"ImageMissing",
                     [](const auto&, const auto& f) { std::filesystem::remove(f / "memory.img"); },
                     "memory.img", "cannot be opened"},
        FolderDamage{"ImageTruncated",
                     [](const auto&, const auto& f) {
                       std::filesystem::resize_file(f / "memory.img", 300000);
                     },
                     "memory.img", "truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
