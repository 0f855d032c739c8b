/*
 * Checks how an environment block is loaded from, cleaned by, saved to, replaced from and cleared
 * around .env files. A typical test fills the master block, writes a file on the host side of
 * drive C, calls one function with the context and compares the strings, the messages, the beeps
 * and the return code. The codes seen here are 0 for a run that reached the end, 4 for a badly
 * formed file and 7 for one that cannot be read. Tests that need another block size build their
 * own guarded block and context, but share the fixture's settings, front end and drives.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "setmode/SetMode.h"
#include "setmode/SetModeFixture.h"

namespace corvane {
namespace {

using StringList = std::vector<std::string>;

class EnvFileTest : public testing::SetModeTest {};

// One file and what a load of it must leave behind. The expected strings include COMSPEC, since
// the block holds it before the load.
struct LoadCase {
  const char* label;
  std::string file;
  // Stays 0 when entries are refused for bad syntax, since those do not stop the load; a forbidden
  // character gives 4.
  uint16_t code;
  StringList after;
  const char* transcript;
  std::size_t beeps;
};

class LoadEnvFileTest : public testing::SetModeTest,
                        public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadEnvFileTest, SetsTheFirstWordOfEveryLine) {
  const LoadCase& c = GetParam();
  Fill({"COMSPEC=C:\\COMMAND.COM"});
  WriteHostFile("TEST.ENV", c.file);
  EXPECT_EQ(LoadEnvFile(env_, "C:\\TEST.ENV"), c.code) << c.label;
  EXPECT_EQ(Strings(), c.after) << c.label;
  EXPECT_EQ(frontend_.transcript, c.transcript) << c.label;
  EXPECT_EQ(frontend_.beeps.size(), c.beeps) << c.label;
  // Loading a lower-case name such as windir must not switch this setting on.
  EXPECT_EQ(settings_.lowerCase, "OFF") << c.label;
}

// Messages start with a line feed and end without one. The bad format text has no line feed of its
// own, so it stands directly behind the last message, as in 'A=1Cannot read'.
const char* kTwoSet = "\nVariable Set : TEMP=C:\\TMP\nVariable Set : windir=C:\\WINDOWS";
const char* kBadFormat = "Cannot read this .env file. File format is bad.";

// An entry starts after leading white space and ends at the next blank, so '  TEMP=C:\TMP  junk'
// sets TEMP=C:\TMP. A tab is skipped in front of an entry but refused inside one. A line is
// checked before it is set: 'A=1', a lone CR and 'B=2' set nothing, while entries from earlier
// lines stay. The Ctrl-Z literal is split in two because B is a hex digit and would otherwise
// become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadEnvFileTest,
    ::testing::Values(
        LoadCase{"CR LF lines, blanks, junk behind the entry",
                 "  TEMP=C:\\TMP  junk\r\n   \r\nwindir=C:\\WINDOWS\r\n",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP", "windir=C:\\WINDOWS"},
                 kTwoSet,
                 0},
        LoadCase{"LF lines read the same",
                 "  TEMP=C:\\TMP  junk\n   \nwindir=C:\\WINDOWS\n",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP", "windir=C:\\WINDOWS"},
                 kTwoSet,
                 0},
        LoadCase{"no line end at the end",
                 "TEMP=C:\\TMP\nwindir=C:\\WINDOWS",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP", "windir=C:\\WINDOWS"},
                 kTwoSet,
                 0},
        LoadCase{"Ctrl-Z ends the file",
                 std::string("TEMP=C:\\TMP\r\n\x1a"
                             "B=2\r\n"),
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP"},
                 "\nVariable Set : TEMP=C:\\TMP",
                 0},
        LoadCase{"a tab in an entry stops the load",
                 "A=1\r\nB=\tx\r\nC=3\r\n",
                 4,
                 {"COMSPEC=C:\\COMMAND.COM", "A=1"},
                 "\nVariable Set : A=1Cannot read this .env file. File format is bad.",
                 1},
        LoadCase{
            "a lone CR in an entry", "A=1\rB=2\r\n", 4, {"COMSPEC=C:\\COMMAND.COM"}, kBadFormat, 1},
        LoadCase{
            "a byte above 7Eh", "A=caf\xe9\r\n", 4, {"COMSPEC=C:\\COMMAND.COM"}, kBadFormat, 1},
        LoadCase{"leading tab is white space",
                 "\t\vA=1\r\n",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "A=1"},
                 "\nVariable Set : A=1",
                 0},
        LoadCase{"an entry without '=' is bad syntax, the load goes on",
                 "JUNK\r\n=X\r\nA=1\r\n",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "A=1"},
                 "\r\nERROR: Bad Syntax !\r\n\r\nERROR: Bad Syntax !\r\n\nVariable Set : A=1",
                 2},
        LoadCase{"a line again replaces",
                 "A=1\r\nA=2\r\n",
                 0,
                 {"COMSPEC=C:\\COMMAND.COM", "A=2"},
                 "\nVariable Set : A=1\nVariable Set : A=2",
                 0},
        LoadCase{"empty file", "", 0, {"COMSPEC=C:\\COMMAND.COM"}, "", 0}));

TEST_F(EnvFileTest, AFileThatCannotBeOpenedIsReported) {
  Fill({"A=1"});
  // The raw bytes are compared as well, so a failed open may not even rewrite the block with equal
  // strings.
  std::string before = guarded_.Bytes();
  EXPECT_EQ(LoadEnvFile(env_, "C:\\NOFILE.ENV"), 7);
  EXPECT_EQ(RemoveEnvFileVariables(env_, "C:\\NOFILE.ENV"), 7);
  EXPECT_EQ(frontend_.transcript,
            "\nERROR: Cannot read from C:\\NOFILE.ENV.\n"
            "\nERROR: Cannot read from C:\\NOFILE.ENV.\n");
  EXPECT_EQ(frontend_.beeps, (std::vector<Beep>{Beep::Standard, Beep::Standard}));
  EXPECT_EQ(guarded_.Bytes(), before);
}

// /proc/self/mem opens but fails on the first read: a read error must not
// pass for the end of the file.
TEST_F(EnvFileTest, AReadErrorIsReportedAsAFileThatCannotBeRead) {
  // Reading mem at offset 0 asks for address 0 of the process, which is not mapped, so the read
  // fails although the open succeeded. The result is the same code 7 and message as for a missing
  // file.
  dos_ = DosFileSystem(DriveMap{{'C', root_ / "drive_c"}, {'P', "/proc/self"}});
  EXPECT_EQ(LoadEnvFile(env_, "P:\\MEM"), 7);
  EXPECT_EQ(frontend_.transcript, "\nERROR: Cannot read from P:\\MEM.\n");
}

TEST_F(EnvFileTest, ALineLongerThanTheBufferIsReadAsTwoLines) {
  // 2047 characters at a time: the entry of the first piece, then the rest
  // of the line as an entry of its own (without '=': bad syntax).
  std::string value(2100, 'x');
  WriteHostFile("LONG.ENV", "A=" + value + "\r\nB=2\r\n");
  testing::GuardedBlock big(testing::BlockBytes({}), 4096);
  EnvironmentBlock master = big.Block(settings_);
  EnvContext env{master, settings_, frontend_, dos_};
  EXPECT_EQ(LoadEnvFile(env, "C:\\LONG.ENV"), 0);
  // The line has 2102 characters. The first piece of 2047 holds 'A=' and 2045 of the x's; the
  // other 55 form the second piece, and B=2 is still read after it.
  EXPECT_EQ(master.Strings(), (StringList{"A=" + value.substr(0, 2045), "B=2"}));
  EXPECT_NE(frontend_.transcript.find("\r\nERROR: Bad Syntax !\r\n\nVariable Set : B=2"),
            std::string::npos);
  // Each message is cut to the 511 characters of the message buffer.
  EXPECT_EQ(frontend_.transcript.find("\r\n"), 511u);
  EXPECT_TRUE(big.CanariesIntact());
}

class SmallMasterTest : public testing::SetModeTest {
 protected:
  // With 24 bytes, A=1 takes 4 with its zero and LONG=12345678901234 takes 20, which leaves no
  // byte for the zero that closes the block. LONGER is one byte longer still, while B=2 fits
  // easily.
  SmallMasterTest() : SetModeTest(testing::BlockBytes({}), 24) {}
};

// Entries that do not fit are not listed as set; the warning comes once.
TEST_F(SmallMasterTest, EntriesWithoutRoomAreWarnedAboutOnce) {
  WriteHostFile("BIG.ENV", "A=1\r\nLONG=12345678901234\r\nLONGER=1234567890123\r\nB=2\r\n");
  // Lack of room does not stop the load or change its code: B=2 behind the two long entries is
  // still set.
  EXPECT_EQ(LoadEnvFile(env_, "BIG.ENV"), 0);
  EXPECT_EQ(Strings(), (StringList{"A=1", "B=2"}));
  EXPECT_EQ(frontend_.transcript, "\nVariable Set : A=1\nVariable Set : B=2");
  EXPECT_EQ(frontend_.boxes.size(), 1u);
  EXPECT_EQ(frontend_.beeps, std::vector<Beep>{Beep::Asterisk});
}

// Names match by case, so 'windir junk' removes windir and leaves WINDIR=X.
TEST_F(EnvFileTest, RemoveTakesEachWholeEntryAsAName) {
  Fill({"TEMP=C:\\TMP", "windir=C:\\WINDOWS", "WINDIR=X", "PATH=C:\\DOS", "KEEP=1"});
  WriteHostFile("OFF.ENV", "TEMP\r\nPATH=C:\\DOS\r\nwindir junk\r\nNONE\r\n");
  EXPECT_EQ(RemoveEnvFileVariables(env_, "C:\\OFF.ENV"), 0);
  // 'PATH=C:\DOS' names only a string beginning 'PATH=C:\DOS=': nothing.
  EXPECT_EQ(Strings(), (StringList{"WINDIR=X", "PATH=C:\\DOS", "KEEP=1"}));
  // The message follows the entry in the file, not the outcome: NONE and PATH=C:\DOS are listed
  // although no string went.
  EXPECT_EQ(frontend_.transcript,
            "\nVariable removed : TEMP\nVariable removed : PATH=C:\\DOS"
            "\nVariable removed : windir\nVariable removed : NONE");
  EXPECT_EQ(settings_.lowerCase, "OFF");
}

// Lines take effect one by one with no way back, so A is gone by the time the control character in
// the second line stops the run with 4.
TEST_F(EnvFileTest, RemoveStopsAtABadLine) {
  Fill({"A=1", "B=2"});
  WriteHostFile("BAD.ENV", "A\r\nB\x01\r\n");
  EXPECT_EQ(RemoveEnvFileVariables(env_, "C:\\BAD.ENV"), 4);
  EXPECT_EQ(Strings(), (StringList{"B=2"}));
  EXPECT_EQ(frontend_.transcript, std::string("\nVariable removed : A") + kBadFormat);
}

TEST_F(EnvFileTest, SaveWritesEveryStringAsALine) {
  Fill({"COMSPEC=C:\\COMMAND.COM", "windir=C:\\WINDOWS", "E="});
  SaveEnvFile(env_, "C:\\SAVED.ENV");
  EXPECT_EQ(ReadHostFile("SAVED.ENV"), "COMSPEC=C:\\COMMAND.COM\r\nwindir=C:\\WINDOWS\r\nE=\r\n");
  EXPECT_EQ(frontend_.transcript, "\nCurrent Environment Saved.");
  EXPECT_TRUE(frontend_.beeps.empty());

  // The saved file loads back to the same strings; removing with it removes
  // nothing, since every line holds its '='.
  std::vector<std::string> saved = Strings();
  // Must run while the block is still full, or there would be nothing it could wrongly remove.
  RemoveEnvFileVariables(env_, "C:\\SAVED.ENV");
  EXPECT_EQ(Strings(), saved);
  // Emptied first, so that the strings compared below can only come from the file.
  Fill({});
  LoadEnvFile(env_, "C:\\SAVED.ENV");
  EXPECT_EQ(Strings(), saved);
}

// Strings that a load would cut (at a blank, or at the line room) or refuse
// are still written as they are, and named afterwards.
TEST_F(EnvFileTest, SaveNamesTheVariablesThatWillNotLoadBackWhole) {
  // With 'L=' in front this makes 2047 characters, the most one read takes; the M string below is
  // one longer and would be split.
  const std::string longest(2047 - 2, 'y');  // a line of 2047 characters loads whole
  const std::string tooLong(2048 - 2, 'z');
  testing::GuardedBlock big(
      testing::BlockBytes({"A=x y", "B=ok", "T=a\tb", "H=\xE9", "L=" + longest, "M=" + tooLong}),
      8192);
  EnvironmentBlock master = big.Block(settings_);
  EnvContext env{master, settings_, frontend_, dos_};
  SaveEnvFile(env, "C:\\SAVED.ENV");
  EXPECT_EQ(ReadHostFile("SAVED.ENV"),
            "A=x y\r\nB=ok\r\nT=a\tb\r\nH=\xE9\r\nL=" + longest + "\r\nM=" + tooLong + "\r\n");
  // A is named for its blank, T for its tab, H for a byte above 7Eh and M for its length. B and L
  // load back whole and are not named. Four warnings share one beep.
  EXPECT_EQ(frontend_.transcript,
            "\nCurrent Environment Saved.\nWarning: A will not load back whole.\nWarning: T will "
            "not load back whole.\nWarning: H will not load back whole.\nWarning: M will not load "
            "back whole.");
  EXPECT_EQ(frontend_.beeps, std::vector<Beep>{Beep::Standard});
  EXPECT_TRUE(big.CanariesIntact());
}

// Clearing comes first, so COMSPEC moves to the front and the file's entries follow it in file
// order, with d kept in lower case.
TEST_F(EnvFileTest, ReplaceClearsAndLoadsAWholeFile) {
  Fill({"A=1", "COMSPEC=C:\\COMMAND.COM", "B=2"});
  WriteHostFile("NEW.ENV", "C=3\r\nd=4\r\n");
  EXPECT_EQ(ReplaceEnvironment(env_, "C:\\NEW.ENV"), 0);
  EXPECT_EQ(Strings(), (StringList{"COMSPEC=C:\\COMMAND.COM", "C=3", "d=4"}));
  EXPECT_EQ(frontend_.transcript,
            "\nCurrent Environment Cleared.\nVariable Set : C=3\nVariable Set : d=4");
}

TEST_F(EnvFileTest, SavingAnEmptyBlockWritesAnEmptyFile) {
  // An older file with content shows that saving nothing still replaces what was there.
  WriteHostFile("SAVED.ENV", "OLD=1\r\n");
  SaveEnvFile(env_, "C:\\SAVED.ENV");
  EXPECT_EQ(ReadHostFile("SAVED.ENV"), "");
  EXPECT_EQ(frontend_.transcript, "\nCurrent Environment Saved.");
}

TEST_F(EnvFileTest, AFileThatCannotBeCreatedIsReported) {
  Fill({"A=1"});
  SaveEnvFile(env_, "C:\\NODIR\\SAVED.ENV");
  EXPECT_EQ(frontend_.transcript,
            "\nEnvironment Save Failed. Cannot write to C:\\NODIR\\SAVED.ENV.\n");
  EXPECT_EQ(frontend_.beeps, std::vector<Beep>{Beep::Standard});
}

TEST_F(EnvFileTest, SavingOverADirectoryFailsAndSaysSo) {
  Fill({"A=1"});
  std::filesystem::create_directory(Host("SAVED.ENV"));
  SaveEnvFile(env_, "C:\\SAVED.ENV");
  EXPECT_EQ(frontend_.transcript, "\nEnvironment Save Failed. Cannot write to C:\\SAVED.ENV.\n");
  EXPECT_TRUE(std::filesystem::is_directory(Host("SAVED.ENV")));
}

// Holds the size of files this process may write below what a save needs,
// so that the writing itself fails.
class FileSizeLimit {
 public:
  // The old limit is read first because the destructor puts it back. SIGXFSZ must be ignored
  // before the limit drops: by default it ends the process, while ignored it lets the write fail
  // with an error. Only the soft limit is lowered, since an unprivileged process could not raise
  // the hard one again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // The limit goes back before the handler, so the signal's default action never meets the low
  // limit.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
  bool active_ = false;
};

TEST_F(EnvFileTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
  // The PATH line alone takes 110 bytes with its line end, well over the 64 allowed below.
  Fill({"PATH=C:\\" + std::string(100, 'D'), "B=" + std::string(100, 'b')});
  WriteHostFile("SAVED.ENV", "OLD=1\r\n");
  {
    // Kept to an inner block because the limit holds for the whole process, including test output
    // that goes to a file.
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.active());
    SaveEnvFile(env_, "C:\\SAVED.ENV");
  }
  EXPECT_EQ(frontend_.transcript, "\nEnvironment Save Failed. Cannot write to C:\\SAVED.ENV.\n");
  EXPECT_EQ(frontend_.beeps, std::vector<Beep>{Beep::Standard});
  EXPECT_EQ(ReadHostFile("SAVED.ENV"), "OLD=1\r\n");
  // No temporary file is left behind either.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "drive_c")) {
    (void)entry;
    ++files;
  }
  // The one entry is SAVED.ENV itself.
  EXPECT_EQ(files, 1u);
}

TEST_F(EnvFileTest, ClearKeepsOnlyComspecAndPutsItFirst) {
  Fill({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP"});
  ClearEnvironment(env_);
  EXPECT_EQ(Strings(), StringList{"COMSPEC=C:\\COMMAND.COM"});
  EXPECT_EQ(frontend_.transcript, "\nCurrent Environment Cleared.");
}

TEST_F(EnvFileTest, ClearWithoutComspecLeavesAnEmptyBlock) {
  // COMSPECX begins like COMSPEC but is another name, so it must go too.
  Fill({"PATH=C:\\DOS", "COMSPECX=1"});
  ClearEnvironment(env_);
  EXPECT_TRUE(Strings().empty());
  EXPECT_EQ(master_.FreeSpace(), master_.Capacity());
}

TEST_F(EnvFileTest, ALongComspecSurvivesWhole) {
  // 311 characters, placed between two strings that go, so the kept string has to be moved without
  // being cut.
  std::string comspec = "COMSPEC=C:\\" + std::string(300, 'C');
  testing::GuardedBlock big(testing::BlockBytes({"A=1", comspec, "B=2"}), 1024);
  EnvironmentBlock master = big.Block(settings_);
  EnvContext env{master, settings_, frontend_, dos_};
  ClearEnvironment(env);
  EXPECT_EQ(master.Strings(), StringList{comspec});
  EXPECT_TRUE(big.CanariesIntact());
}

// The two steps are independent: a load that fails does not bring back what the clear removed, so
// PATH stays lost.
TEST_F(EnvFileTest, ClearThenLoadOfAMissingFileLeavesComspec) {
  Fill({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"});
  ClearEnvironment(env_);
  EXPECT_EQ(LoadEnvFile(env_, "C:\\MISSING.ENV"), 7);
  EXPECT_EQ(Strings(), StringList{"COMSPEC=C:\\COMMAND.COM"});
  EXPECT_EQ(frontend_.transcript,
            "\nCurrent Environment Cleared.\nERROR: Cannot read from C:\\MISSING.ENV.\n");
}

}  // namespace
}  // namespace corvane
