// The Undo dialog's operations: Do Undo and Do Previous of an entry and
// Restore Original, on the interpreter and the master block.

#include "command/CommandFixture.h"
#include "command/UndoOperations.h"

namespace corvane::testing {
namespace {

using UndoOperations = CommandTest;

struct RoundTrip {
  const char* before;
  const char* line;
};

std::ostream& operator<<(std::ostream& out, const RoundTrip& c) {
  return out << c.line << " on " << c.before;
}

class UndoRoundTrip : public UndoOperations, public ::testing::WithParamInterface<RoundTrip> {};

// Do Undo of the newest entry gives the path back byte for byte, and records
// nothing.
TEST_P(UndoRoundTrip, PutsBackExactlyWhatWasThere) {
  const RoundTrip& c = GetParam();
  SetPath(c.before);
  Run(c.line);
  ASSERT_NE(PathValue(), c.before);
  const History recorded = HistoryEntries();
  EXPECT_TRUE(DoUndo(interpreter, 0));
  EXPECT_EQ(PathValue(), c.before);
  EXPECT_EQ(HistoryEntries(), recorded);
  EXPECT_FALSE(history.Replaying());
}

// A path as DOS programs leave it: lower case, an empty piece, a blank, an
// invalid and a redundant directory. A value comes back as it was.
constexpr const char* kUntidy = "C:\\DOS;c:\\gone;;C:\\MY DIR;C:\\DOS";
// Every command line writes its list back tidied (upper case, no empty
// pieces): the list edits put back what they changed in that list.
constexpr const char* kTidied = "C:\\DOS;C:\\GONE;C:\\MY DIR;C:\\DOS";

INSTANTIATE_TEST_SUITE_P(
    Entries, UndoRoundTrip,
    ::testing::Values(
        RoundTrip{kUntidy, "/C"}, RoundTrip{kUntidy, "/D"}, RoundTrip{kUntidy, "C:\\A"},
        RoundTrip{kUntidy, "/X"}, RoundTrip{kUntidy, "/XC"}, RoundTrip{kUntidy, "@MISSING.PTH"},
        RoundTrip{kTidied, "+C:\\A"}, RoundTrip{kTidied, "-C:\\DOS"},
        RoundTrip{kTidied, "-C:\\GONE;C:\\MY"}, RoundTrip{"C:\\A;C:\\X;C:\\B", "-C:\\X"},
        RoundTrip{"C:\\A;C:\\X;C:\\B;C:\\Y", "-C:\\A;C:\\B"},
        RoundTrip{"C:\\A;C:\\GONE", "-C:\\GONE"}, RoundTrip{"C:\\B;C:\\X;C:\\Y", "^C:\\A;C:\\C"},
        RoundTrip{"C:\\B;C:\\X;C:\\Y", "^+C:\\A,C:\\X"},
        RoundTrip{"C:\\B;C:\\X;C:\\Y", "^^C:\\A,C:\\X"},
        RoundTrip{"C:\\B;C:\\X;C:\\Y", "^-C:\\X,C:\\A"}, RoundTrip{"C:\\B;C:\\X", "+C:\\X"},
        RoundTrip{"C:\\A;C:\\;C:\\B", "-."}, RoundTrip{"C:\\A", "+."}, RoundTrip{"C:\\A", "^."}));

// Each argument of one line is an entry of its own; undone newest first they
// walk the list back through every state the line passed, also where an
// argument that is no list edit (/D) changed the list between two that are.
TEST_F(UndoOperations, TheEntriesOfOneLineUndoItBackStepByStep) {
  settings.redundant = "OFF";
  SetPath("C:\\A;C:\\B;C:\\A");
  Run("+C:\\X -C:\\B /D ^C:\\Y +C:\\C;C:\\B -C:\\A");
  ASSERT_EQ(PathValue(), "C:\\Y;C:\\X;C:\\C;C:\\B");
  const std::vector<std::string> states = {
      "C:\\Y;C:\\A;C:\\X;C:\\C;C:\\B", "C:\\Y;C:\\A;C:\\X", "C:\\A;C:\\X", "C:\\A;C:\\A;C:\\X",
      "C:\\A;C:\\B;C:\\A;C:\\X",       "C:\\A;C:\\B;C:\\A"};
  ASSERT_EQ(HistoryEntries().size(), states.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_TRUE(DoUndo(interpreter, static_cast<int>(i)));
    EXPECT_EQ(PathValue(), states[i]) << "after undoing entry " << i;
  }
}

TEST_F(UndoOperations, UndoingAnOlderEntryKeepsWhatCameAfter) {
  SetPath("C:\\A;C:\\B;C:\\C");
  Run("-C:\\B");
  Run("+C:\\X");
  EXPECT_TRUE(DoUndo(interpreter, 1));
  EXPECT_EQ(PathValue(), "C:\\A;C:\\B;C:\\C;C:\\X");
}

TEST_F(UndoOperations, TheUndoOfAnAddTakesOutOnlyWhatItAdded) {
  settings.invalid = "OFF";
  SetPath("C:\\A;C:\\B");
  Run("+C:\\A");
  ASSERT_EQ(PathValue(), "C:\\A;C:\\B;C:\\A");
  DoUndo(interpreter, 0);
  EXPECT_EQ(PathValue(), "C:\\A;C:\\B");
}

// Put back where it was recorded, an edit says what the commands of its
// text say; once the path has changed around it, its text runs as a
// command line, with that command's messages, and records nothing.
TEST_F(UndoOperations, AnUndoSaysWhatItsTextDoes) {
  struct Case {
    const char* before;
    std::vector<std::string> lines;
    int entry;
    const char* after;
    std::string said;
  };
  const Case cases[] = {
      {"C:\\A", {"+C:\\B"}, 0, "C:\\A", "\r\nC:\\B removed from path."},
      {"C:\\A;C:\\B;C:\\C", {"-C:\\B"}, 0, "C:\\A;C:\\B;C:\\C", "\r\nC:\\B inserted after C:\\A."},
      {"C:\\A;C:\\B",
       {"-C:\\B"},
       0,
       "C:\\A;C:\\B",
       "\r\nC:\\B added to path.\r\nC:\\B inserted after C:\\A."},
      {"C:\\A;C:\\B", {"-C:\\A"}, 0, "C:\\A;C:\\B", "\r\nC:\\A inserted in path."},
      {"C:\\A;C:\\B", {"^-C:\\B,C:\\C"}, 0, "C:\\A;C:\\B", "\r\nC:\\C replaced by C:\\B."},
      // Gone since: the command says it is not there.
      {"C:\\A",
       {"+C:\\B", "-C:\\B"},
       1,
       "C:\\A",
       "\r\nC:\\B not removed. -->ERROR: Could not find in path."},
      // Its anchor gone since: the text's insertion finds no place.
      {"C:\\A;C:\\B;C:\\C",
       {"-C:\\B", "-C:\\A"},
       1,
       "C:\\C",
       "\r\nERROR: Could not find C:\\A in path."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    SetPath(c.before);
    for (const std::string& line : c.lines) Run(line);
    const History recorded = HistoryEntries();
    DoUndo(interpreter, c.entry);
    EXPECT_EQ(PathValue(), c.after);
    EXPECT_EQ(frontend.transcript, c.said + Listing(c.after));
    EXPECT_EQ(HistoryEntries(), recorded);
  }
}

TEST_F(UndoOperations, DoPreviousRunsTheCommandAgainWithoutRecordingIt) {
  SetPath("C:\\A");
  Run("+C:\\B");
  Run("-C:\\B");
  EXPECT_TRUE(DoPrevious(interpreter, 1));
  EXPECT_EQ(PathValue(), "C:\\A;C:\\B");
  EXPECT_EQ(frontend.transcript, "\r\nC:\\B added to path." + Listing("C:\\A;C:\\B"));
  EXPECT_EQ(HistoryEntries().size(), 2u);
}

TEST_F(UndoOperations, EntriesActOnTheVariableTheirLineEdited) {
  SetBlock({"PATH=C:\\DOS", "LIB=C:\\A"});
  Run("/ENV=LIB +C:\\X");
  ASSERT_EQ(HistoryEntries()[0], (HistoryEntry{"/ENV=LIB +C:\\X", "/ENV=LIB -C:\\X"}));
  DoUndo(interpreter, 0);
  EXPECT_EQ(Value("LIB"), "C:\\A");
  DoPrevious(interpreter, 0);
  EXPECT_EQ(Value("LIB"), "C:\\A;C:\\X");

  Run("/ENV=LIB C:\\Y");
  ASSERT_EQ(HistoryEntries()[0], (HistoryEntry{"/ENV=LIB C:\\Y", "/ENV=LIB C:\\A;C:\\X"}));
  DoUndo(interpreter, 0);
  EXPECT_EQ(Value("LIB"), "C:\\A;C:\\X");
  EXPECT_EQ(frontend.transcript, "\r\nPath Replaced." + Listing("C:\\A;C:\\X", "LIB"));
  EXPECT_EQ(PathValue(), "C:\\DOS");
}

// "/X" removes PATH whatever the target, and the store then removes the
// target as well: both come back.
TEST_F(UndoOperations, TheUndoOfXOnAnotherTargetPutsBothBack) {
  SetBlock({"PATH=C:\\DOS", "LIB=C:\\A"});
  Run("/ENV=LIB /X");
  ASSERT_EQ(PathValue(), std::nullopt);
  ASSERT_EQ(Value("LIB"), std::nullopt);
  DoUndo(interpreter, 0);
  EXPECT_EQ(Value("LIB"), "C:\\A");
  EXPECT_EQ(PathValue(), "C:\\DOS");
}

TEST_F(UndoOperations, AValueWithoutRoomIsNotPutBack) {
  SetPath("C:\\DOS;C:\\" + std::string(200, 'G'));
  Run("/C");
  ASSERT_EQ(PathValue(), "C:\\DOS");
  // 100 bytes stay free: too few for the 200 the value grows by.
  std::string filler = "FILL=" + std::string(master.FreeSpace() - 100u, 'f');
  ASSERT_EQ(master.SetVariable(filler), ENV_DONE);
  DoUndo(interpreter, 0);
  EXPECT_EQ(PathValue(), "C:\\DOS");
  ASSERT_EQ(frontend.boxes.size(), 1u);
  EXPECT_EQ(frontend.boxes[0].caption, "Corvane v1.31");
}

TEST_F(UndoOperations, EntriesLongerThanTheCommandBufferRunWhole) {
  settings.invalid = "OFF";
  std::string list;
  for (int i = 0; i < 120; ++i)
    list += (i ? ";C:\\DIRECTORY" : "C:\\DIRECTORY") + std::to_string(i);
  ASSERT_GT(list.size(), 1023u);
  SetPath("C:\\A");
  Run("+" + list);
  Run("-" + list);
  DoPrevious(interpreter, 1);
  EXPECT_EQ(PathValue(), "C:\\A;" + list);
  Run("-C:\\A;" + list);
  ASSERT_GT(history.UndoCommand(0)->size(), 1023u);
  DoUndo(interpreter, 0);
  EXPECT_EQ(PathValue(), "C:\\A;" + list);
}

TEST_F(UndoOperations, WithoutAnEntryAnEmptyLineShowsThePath) {
  SetPath("C:\\A");
  EXPECT_FALSE(DoUndo(interpreter, 0));
  EXPECT_FALSE(DoPrevious(interpreter, 3));
  EXPECT_EQ(frontend.transcript, Listing("C:\\A"));
  EXPECT_TRUE(HistoryEntries().empty());
}

class RestoreOriginalTest : public UndoOperations {
 protected:
  std::vector<uint8_t> snapshotBytes = std::vector<uint8_t>(kCapacity, 0);
  EnvironmentBlock snapshot{std::span<uint8_t>(snapshotBytes), settings};
};

TEST_F(RestoreOriginalTest, PutsTheStartupPathBackAndCanBeUndone) {
  std::string text = std::string("PATH=") + kUntidy;
  ASSERT_EQ(snapshot.SetVariable(text), ENV_DONE);
  SetPath("C:\\X");
  Run("+C:\\A");
  RestoreOriginal(interpreter, snapshot);
  EXPECT_EQ(PathValue(), kUntidy);
  EXPECT_TRUE(frontend.transcript.starts_with("\r\nPath Replaced." + Listing(kUntidy)))
      << frontend.transcript;
  EXPECT_EQ(HistoryEntries().front(), (HistoryEntry{kUntidy, "C:\\X;C:\\A"}));
  DoUndo(interpreter, 0);
  EXPECT_EQ(PathValue(), "C:\\X;C:\\A");
  DoPrevious(interpreter, 0);
  EXPECT_EQ(PathValue(), kUntidy);
  EXPECT_EQ(HistoryEntries().size(), 2u);
}

TEST_F(RestoreOriginalTest, RemovesPathWhenTheStartupBlockHadNone) {
  std::string text = "TEMP=C:\\TEMP";
  ASSERT_EQ(snapshot.SetVariable(text), ENV_DONE);
  SetPath("C:\\X");
  RestoreOriginal(interpreter, snapshot);
  EXPECT_EQ(PathValue(), std::nullopt);
  EXPECT_EQ(frontend.transcript, NoVariable());
  EXPECT_EQ(HistoryEntries().front(), (HistoryEntry{"=", "C:\\X"}));
  DoUndo(interpreter, 0);
  EXPECT_EQ(PathValue(), "C:\\X");
}

}  // namespace
}  // namespace corvane::testing
