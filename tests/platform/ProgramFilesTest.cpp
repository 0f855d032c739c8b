// Where the program's help file and modules are found: from the running
// program's own folder, beside it first, then in its install's places.

#include <gtest/gtest.h>

#include "platform/io/ProgramFiles.h"
#include "support/TempFolder.h"

namespace corvane {
namespace {

constexpr std::string_view kHelp = "Corvane.hlp";
constexpr std::string_view kModule = "corvane-window.so";

// A prefix with bin/ and the files a case puts around it.
struct Layout {
  std::string name;
  std::vector<std::string> files;  // relative to the prefix
  std::vector<std::string> folders;
};

TEST(ProgramFilesTest, TheFileBesideTheProgramWinsThenTheInstalledOne) {
  testing::TempFolder prefix;
  const std::filesystem::path bin = prefix.root() / "bin";
  const std::filesystem::path installedHelp = prefix.root() / "share/corvane" / kHelp;
  const std::filesystem::path installedModule =
      ProgramFilePlaces(bin, ProgramFileKind::Module, kModule)[1];
  // The module's installed place is LIBDIR/corvane of the same prefix.
  ASSERT_EQ(installedModule.parent_path().filename(), "corvane");
  ASSERT_EQ(
      std::mismatch(prefix.root().begin(), prefix.root().end(), installedModule.begin()).first,
      prefix.root().end());
  const std::string moduleFromPrefix =
      installedModule.lexically_relative(prefix.root()).generic_string();

  struct Case {
    Layout layout;
    std::optional<std::filesystem::path> help;  // none: not found
    std::optional<std::filesystem::path> module;
  };
  const Case cases[] = {
      {{"build tree", {"bin/Corvane.hlp", "bin/corvane-window.so"}, {}},
       bin / kHelp,
       bin / kModule},
      {{"installed", {"share/corvane/Corvane.hlp", moduleFromPrefix}, {}},
       installedHelp,
       installedModule},
      {{"both", {"bin/Corvane.hlp", "share/corvane/Corvane.hlp", moduleFromPrefix}, {}},
       bin / kHelp,
       installedModule},
      // A folder of the name is no file; the other kind's folder is not looked in.
      {{"wrong places", {"share/corvane/corvane-window.so"}, {"bin/Corvane.hlp"}},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(prefix.root());
    std::filesystem::create_directories(bin);
    for (const std::string& file : c.layout.files) {
      std::filesystem::create_directories((prefix.root() / file).parent_path());
      prefix.WriteFile(file, "x");
    }
    for (const std::string& folder : c.layout.folders)
      std::filesystem::create_directories(prefix.root() / folder);

    const ProgramFileSearch help = FindProgramFileIn(bin, ProgramFileKind::Data, kHelp);
    const ProgramFileSearch module = FindProgramFileIn(bin, ProgramFileKind::Module, kModule);
    EXPECT_EQ(help.found, c.help.has_value()) << c.layout.name;
    EXPECT_EQ(module.found, c.module.has_value()) << c.layout.name;
    EXPECT_EQ(help.path, c.help.value_or(bin / kHelp)) << c.layout.name;
    EXPECT_EQ(module.path, c.module.value_or(bin / kModule)) << c.layout.name;
    const std::vector<std::filesystem::path> helpPlaces = {bin / kHelp, installedHelp};
    EXPECT_EQ(help.looked, helpPlaces) << c.layout.name;
  }
}

TEST(ProgramFilesTest, AMissingFileIsReportedWithEveryPlaceLookedAt) {
  testing::TempFolder prefix;
  const ProgramFileSearch search =
      FindProgramFileIn(prefix.root() / "bin", ProgramFileKind::Data, kHelp);
  ASSERT_FALSE(search.found);
  EXPECT_EQ(ProgramFileMissingText(kHelp, search),
            "Corvane.hlp is in none of the places looked at: " +
                (prefix.root() / "bin/Corvane.hlp").string() + ", " +
                (prefix.root() / "share/corvane/Corvane.hlp").string());
}

TEST(ProgramFilesTest, TheRunningProgramIsFoundByItsRealPlace) {
  // This test program lies in the build folder, whatever its argv[0] or
  // the current folder.
  EXPECT_EQ(std::filesystem::canonical(RunningProgramFolder()),
            std::filesystem::canonical(CORVANE_BINARY_DIR));
}

}  // namespace
}  // namespace corvane
