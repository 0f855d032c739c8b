// Path list files: reading them into the list line by line, writing the list
// into one, and the default save file name.

#include <signal.h>
#include <sys/resource.h>

#include "command/PathListFile.h"
#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

class PathListFileTest : public PathTest {
 protected:
  // Reads a file holding these bytes (as C:\LIST.PTH) with PathAdd.
  uint16_t ReadBytes(std::string_view bytes, DirectoryOperation op = DirectoryOperation::Add) {
    drive.WriteFile("LIST.PTH", bytes);
    return ReadPathFile(engine, R"(C:\LIST.PTH)", op);
  }
  // The host names in the drive's root folder.
  std::vector<std::string> RootNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.root()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct LineCase {
  const char* name;
  std::string bytes;
  uint16_t result;
  TextList applied;
};

class PathListLineTest : public PathListFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(PathListLineTest, AppliesTheFirstWordOfEveryLine) {
  EXPECT_EQ(ReadBytes(GetParam().bytes), GetParam().result);
  EXPECT_EQ(Texts(), GetParam().applied);
  const bool bad = GetParam().result == ENV_BAD_FORMAT;
  EXPECT_EQ(Transcript().find("Cannot read this file. File format is bad.") != std::string::npos,
            bad);
}

const std::string kLong(297, 'L');  // with "C:\" a word of 300 characters

INSTANTIATE_TEST_SUITE_P(
    Lines, PathListLineTest,
    ::testing::Values(
        LineCase{"EmptyFile", "", ENV_DONE, {}},
        LineCase{"EmptyLinesOnly", "\r\n\r\n\n", ENV_DONE, {}},
        LineCase{"BlanksAround", "   c:\\dos   \r\n", ENV_DONE, {R"(C:\DOS)"}},
        LineCase{"SecondWordIgnored", "C:\\DOS C:\\BIN\r\n", ENV_DONE, {R"(C:\DOS)"}},
        LineCase{"SemicolonKept", "C:\\DOS;C:\\BIN\r\n", ENV_DONE, {R"(C:\DOS;C:\BIN)"}},
        LineCase{
            "LeadingTabs", "\t\t C:\\DOS\r\n\tC:\\BIN\r\n", ENV_DONE, {R"(C:\DOS)", R"(C:\BIN)"}},
        LineCase{"WhiteSpaceLineSkipped", " \t \v\f\r\nC:\\BIN\r\n", ENV_DONE, {R"(C:\BIN)"}},
        LineCase{"LineFeedsOnly", "C:\\DOS\nC:\\BIN\n", ENV_DONE, {R"(C:\DOS)", R"(C:\BIN)"}},
        LineCase{"NoFinalLineEnd", "C:\\DOS\r\nC:\\BIN", ENV_DONE, {R"(C:\DOS)", R"(C:\BIN)"}},
        LineCase{"EndOfFileMark",
                 "C:\\DOS\r\n\x1A"
                 "C:\\BIN\r\n",
                 ENV_DONE,
                 {R"(C:\DOS)"}},
        LineCase{"WildcardExpanded", "C:\\WINDOWS\\S*\r\n", ENV_DONE, {R"(C:\WINDOWS\SYSTEM)"}},
        // a tab inside the first word, or a byte of 0x80 or above, is bad;
        // the lines before stay applied, the bad one and those after do not
        LineCase{
            "TabInTheWord", "C:\\BIN\r\nC:\\D\tOS\r\nC:\\DOS\r\n", ENV_BAD_FORMAT, {R"(C:\BIN)"}},
        LineCase{
            "HighByte", "C:\\BIN\r\nC:\\\xE9T\xE9\r\nC:\\DOS\r\n", ENV_BAD_FORMAT, {R"(C:\BIN)"}},
        LineCase{"ControlByte", "C:\\B\x01IN\r\n", ENV_BAD_FORMAT, {}},
        LineCase{"HighByteAfterTheWordIsIgnored", "C:\\BIN \xE9\r\n", ENV_DONE, {R"(C:\BIN)"}},
        // a long line is read in pieces of 255, each cut after 250
        LineCase{"LongLineInPieces",
                 "C:\\" + kLong + "\r\n",
                 ENV_DONE,
                 {"C:\\" + kLong.substr(0, 247), kLong.substr(252)}},
        LineCase{"LineOf255",
                 "C:\\" + kLong.substr(0, 252) + "\r\nC:\\DOS\r\n",
                 ENV_DONE,
                 {"C:\\" + kLong.substr(0, 247), R"(C:\DOS)"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(PathListFileTest, RemovesTheDirectoriesOfAFile) {
  rig.Add({R"(C:\DOS)", R"(C:\BIN)", R"(C:\WINDOWS)"});
  EXPECT_EQ(ReadBytes("c:\\dos\r\nc:\\windows\r\n", DirectoryOperation::Remove), ENV_DONE);
  EXPECT_EQ(Texts(), (TextList{R"(C:\BIN)"}));
  EXPECT_EQ(Transcript(), "\r\nC:\\DOS removed from path.\r\nC:\\WINDOWS removed from path.");
}

TEST_F(PathListFileTest, AFileThatCannotBeOpenedIsReported) {
  EXPECT_EQ(ReadPathFile(engine, R"(C:\NOFILE.PTH)", DirectoryOperation::Add), ENV_CANNOT_OPEN);
  EXPECT_EQ(Transcript(), "\r\nERROR: Cannot read from C:\\NOFILE.PTH.\r\n");
  EXPECT_EQ(rig.frontend.beeps, std::vector<Beep>{Beep::Standard});
}

TEST_F(PathListFileTest, BatchQuietSilencesTheReadersErrors) {
  state.batchQuiet = 1;
  EXPECT_EQ(ReadPathFile(engine, R"(C:\NOFILE.PTH)", DirectoryOperation::Add), ENV_CANNOT_OPEN);
  EXPECT_EQ(ReadBytes("C:\\D\tOS\r\n"), ENV_BAD_FORMAT);
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(rig.frontend.beeps.empty());
}

TEST_F(PathListFileTest, ASavedFileReadsBackUpperCasedInTheSameOrder) {
  rig.Add({R"(c:\dos)", R"(C:\NOTHERE)", R"(C:\WINDOWS\SYSTEM)", R"(c:\dos)"});
  EXPECT_EQ(SavePathFile(engine, R"(C:\SAVED.PTH)"), 1);
  EXPECT_EQ(Transcript(), "") << "the save shows no message of its own";
  // written as the list holds it, each line ended by CR LF
  EXPECT_EQ(drive.ReadFile("SAVED.PTH"),
            "c:\\dos\r\nC:\\NOTHERE\r\nC:\\WINDOWS\\SYSTEM\r\nc:\\dos\r\n");
  ClearList(engine);
  EXPECT_EQ(ReadPathFile(engine, R"(C:\SAVED.PTH)", DirectoryOperation::Add), ENV_DONE);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\NOTHERE)", R"(C:\WINDOWS\SYSTEM)", R"(C:\DOS)"}));
}

TEST_F(PathListFileTest, SavingAnEmptyListMakesAnEmptyFile) {
  EXPECT_EQ(SavePathFile(engine, R"(C:\EMPTY.PTH)"), 1);
  EXPECT_EQ(drive.ReadFile("EMPTY.PTH"), "");
  EXPECT_EQ(ReadPathFile(engine, R"(C:\EMPTY.PTH)", DirectoryOperation::Add), ENV_DONE);
  EXPECT_EQ(Texts(), TextList{});
}

TEST_F(PathListFileTest, SavingReplacesAnOlderFile) {
  drive.WriteFile("SAVED.PTH", "C:\\OLD\r\nC:\\OLDER\r\n");
  rig.Add({R"(C:\DOS)"});
  EXPECT_EQ(SavePathFile(engine, R"(C:\SAVED.PTH)"), 1);
  EXPECT_EQ(drive.ReadFile("SAVED.PTH"), "C:\\DOS\r\n");
}

TEST_F(PathListFileTest, AFileThatCannotBeCreatedIsReportedWhateverTheFlags) {
  rig.Add({R"(C:\DOS)"});
  state.batchQuiet = 1;
  state.quiet = 1;
  EXPECT_EQ(SavePathFile(engine, R"(Q:\SAVED.PTH)"), 0);
  EXPECT_EQ(SavePathFile(engine, R"(C:\NOFOLDER\SAVED.PTH)"), 0);
  EXPECT_EQ(Transcript(),
            "\r\nPath Save Failed. Cannot write to Q:\\SAVED.PTH.\r\n"
            "\r\nPath Save Failed. Cannot write to C:\\NOFOLDER\\SAVED.PTH.\r\n");
  EXPECT_EQ(rig.frontend.beeps.size(), 2u);
}

// Lets this process write files of at most `bytes` bytes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(PathListFileTest, AFailedWriteIsReportedAndKeepsTheOlderFile) {
  const std::string older = "C:\\OLD\r\n";
  drive.WriteFile("SAVED.PTH", older);
  for (int i = 0; i < 200; ++i) PathAdd(engine, "C:\\D" + std::to_string(1000 + i));
  rig.frontend.transcript.clear();
  const std::vector<std::string> namesBefore = RootNames();
  uint16_t result = 1;
  {
    FileSizeLimit limit(64);
    result = SavePathFile(engine, R"(C:\SAVED.PTH)");
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Transcript(), "\r\nPath Save Failed. Cannot write to C:\\SAVED.PTH.\r\n");
  EXPECT_EQ(drive.ReadFile("SAVED.PTH"), older);
  EXPECT_EQ(RootNames(), namesBefore) << "no half-written file is left behind";
}

TEST_F(PathListFileTest, DefaultSaveNameIsRelative) {
  state.fileName = "C:\\OTHER.PTH";
  DefaultSaveName(engine);
  EXPECT_EQ(state.fileName, "DIRKEEP.svd");
  rig.Add({R"(C:\DOS)"});
  // the current directory of drive C is its root here
  EXPECT_EQ(SavePathFile(engine, state.fileName), 1);
  EXPECT_EQ(ReadPathFile(engine, state.fileName, DirectoryOperation::Add), ENV_DONE);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\DOS)"}));
}

}  // namespace
}  // namespace corvane::path_testing

namespace corvane::path_testing {
namespace {

// /proc/self/mem opens but fails on the first read: a read error part-way
// must not pass for the end of the file.
TEST_F(PathListFileTest, AReadErrorIsNoEndOfFile) {
  rig.dos = DosFileSystem(DriveMap{{'C', drive.root()}, {'P', "/proc/self"}});
  EXPECT_EQ(ReadPathFile(engine, R"(P:\MEM)", DirectoryOperation::Add), ENV_CANNOT_OPEN);
  EXPECT_NE(Transcript().find("\r\nERROR: Cannot read from P:\\MEM.\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corvane::path_testing
