// The '&' forms: the SET-mode file commands inside a path command line.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using Strings = std::vector<std::string>;

class EnvForms : public CommandTest {
 protected:
  void SetUp() override {
    SetBlock({"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP", "PATH=C:\\X"});
    drive.WriteFile("VARS.ENV", "TMP=C:\\TMP\r\nlib=C:\\LIB\r\n");
    drive.WriteFile("NAMES.ENV", "TEMP\r\n");
  }
};

TEST_F(EnvForms, SaveWritesTheBlockFromTheFifthCharacter) {
  for (const char* line : {"&/S=saved.env", "&/SXSAVED.ENV"}) {
    Run(line);
    EXPECT_EQ(drive.ReadFile("SAVED.ENV"),
              "COMSPEC=C:\\COMMAND.COM\r\nTEMP=C:\\TEMP\r\nPATH=C:\\X\r\n")
        << line;
    EXPECT_EQ(frontend.transcript, "\nCurrent Environment Saved." + Listing("C:\\X")) << line;
  }
  EXPECT_TRUE(HistoryEntries().empty());
}

TEST_F(EnvForms, SaveWithoutAFileNameIsRefused) {
  const std::size_t entries = drive.EntryCount();
  for (const char* line : {"&/S", "&/S="}) {
    frontend.beeps.clear();
    Run(line);
    EXPECT_EQ(frontend.transcript,
              "\r\nERROR: No file specified to save the environment to." + Listing("C:\\X"))
        << line;
    EXPECT_EQ(StandardBeeps(), 1u);
    EXPECT_EQ(drive.EntryCount(), entries) << "no file written";
  }
}

TEST_F(EnvForms, ClearKeepsComspecAndTheLineStillStoresItsList) {
  Run("&/X");
  EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\X"}));
  EXPECT_EQ(frontend.transcript, "\nCurrent Environment Cleared." + Listing("C:\\X"));
}

TEST_F(EnvForms, LoadSetsTheVariablesOfTheFile) {
  Run("&+@vars.env");
  EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP", "TMP=C:\\TMP",
                                       "lib=C:\\LIB", "PATH=C:\\X"}));
  EXPECT_EQ(frontend.transcript,
            "\nVariable Set : TMP=C:\\TMP\nVariable Set : lib=C:\\LIB" + Listing("C:\\X"));
}

TEST_F(EnvForms, RemoveTakesOutTheNamedVariables) {
  Run("&-@NAMES.ENV");
  EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\X"}));
  EXPECT_EQ(frontend.transcript, "\nVariable removed : TEMP" + Listing("C:\\X"));
}

TEST_F(EnvForms, ReplaceClearsThenLoads) {
  Run("&@VARS.ENV");
  EXPECT_EQ(master.Strings(),
            (Strings{"COMSPEC=C:\\COMMAND.COM", "TMP=C:\\TMP", "lib=C:\\LIB", "PATH=C:\\X"}));
}

TEST_F(EnvForms, ReplaceFromAMissingFileLeavesTheBlockCleared) {
  Run("&@MISSING.ENV");
  EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\X"}));
  EXPECT_EQ(frontend.transcript,
            "\nCurrent Environment Cleared.\nERROR: Cannot read from "
            "MISSING.ENV.\n" +
                Listing("C:\\X"));
}

TEST_F(EnvForms, OtherFormsAreInvalidSwitches) {
  Run("& &+ &- &Q &/Y");
  EXPECT_EQ(frontend.transcript,
            "\r\nInvalid Switch &.\r\nInvalid Switch &+.\r\nInvalid Switch &-."
            "\r\nInvalid Switch &Q.\r\nInvalid Switch &/Y." +
                Listing("C:\\X"));
  EXPECT_EQ(StandardBeeps(), 5u);
  EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP", "PATH=C:\\X"}));
  EXPECT_TRUE(HistoryEntries().empty());
}

}  // namespace
}  // namespace corvane::testing
