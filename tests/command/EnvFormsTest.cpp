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
  struct Case {
    const char* line;
    std::string message;
  };
  // Only the form without a fourth character has its own message; an empty
  // name fails as SaveEnvFile of it does.
  for (const Case& c : {Case{"&/S", "\r\nERROR: No file specified to save the environment to."},
                        Case{"&/S=", "\nEnvironment Save Failed. Cannot write to .\n"}}) {
    frontend.beeps.clear();
    Run(c.line);
    EXPECT_EQ(frontend.transcript, c.message + Listing("C:\\X")) << c.line;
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

TEST_F(EnvForms, ReplaceFromAFileThatCannotBeLoadedWholeChangesNothing) {
  drive.WriteFile("BAD.ENV", "TMP=C:\\TMP\r\nA=\tB\r\n");
  drive.WriteFile("JUNK.ENV", "TMP=C:\\TMP\r\nJUNK\r\n");
  std::string huge = "TMP=C:\\TMP\r\n";
  for (const char* name : {"BIG1=", "BIG2=", "BIG3="})
    huge += name + std::string(1500, 'x') + "\r\n";
  drive.WriteFile("HUGE.ENV", huge);
  struct Case {
    const char* line;
    std::string message;
  };
  for (const Case& c :
       {Case{"&@MISSING.ENV", "\nERROR: Cannot read from MISSING.ENV.\n"},
        Case{"&@BAD.ENV", "Cannot read this .env file. File format is bad."},
        Case{"&@JUNK.ENV", "\r\nERROR: Bad Syntax !\r\n"}, Case{"&@HUGE.ENV", ""}}) {
    frontend.boxes.clear();
    Run(c.line);
    EXPECT_EQ(master.Strings(), (Strings{"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP", "PATH=C:\\X"}))
        << c.line;
    EXPECT_EQ(frontend.transcript,
              c.message + "\nThe environment was left as it was." + Listing("C:\\X"))
        << c.line;
    EXPECT_EQ(frontend.boxes.size(), c.message.empty() ? 1u : 0u) << "no-room box: " << c.line;
  }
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
