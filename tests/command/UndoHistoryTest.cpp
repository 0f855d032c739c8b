#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "command/HistoryList.h"
#include "command/MemoryHistoryList.h"
#include "command/UndoHistory.h"
#include "env/EnvironmentBlock.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

class UndoHistoryTest : public ::testing::Test {
 protected:
  // The block holds exactly these bytes: the strings, each with its zero,
  // and the closing empty string; its area is exactly that long, so that a
  // read past the end marker leaves the allocation.
  void MakeBlock(const std::vector<std::string>& strings, std::size_t spare = 0) {
    std::size_t size = 1 + spare;
    for (const std::string& text : strings) size += text.size() + 1;
    bytes = std::make_unique<uint8_t[]>(size);
    std::memset(bytes.get(), 0, size);
    std::size_t at = 0;
    for (const std::string& text : strings) {
      std::memcpy(bytes.get() + at, text.data(), text.size());
      at += text.size() + 1;
    }
    block.emplace(std::span<uint8_t>(bytes.get(), size), settings);
    history.emplace(*block, settings);
  }

  Entries All() const { return All(*history); }
  static Entries All(const UndoHistory& lists) {
    Entries entries;
    for (int i = 0; lists.PreviousCommand(i); ++i) {
      entries.emplace_back(*lists.PreviousCommand(i), lists.UndoCommand(i).value_or("<none>"));
    }
    return entries;
  }

  SettingsStore settings;
  std::unique_ptr<uint8_t[]> bytes;
  std::optional<EnvironmentBlock> block;
  std::optional<UndoHistory> history;
};

struct InverseCase {
  const char* text;
  char letter;
  const char* inverse;
};

class LetterInverse : public UndoHistoryTest, public ::testing::WithParamInterface<InverseCase> {};

TEST_P(LetterInverse, ReplacesOnlyTheFirstCharacter) {
  MakeBlock({"PATH=C:\\DOS"});
  history->RecordCommand(GetParam().text, GetParam().letter);
  EXPECT_EQ(All(), (Entries{{GetParam().text, GetParam().inverse}}));
}

INSTANTIATE_TEST_SUITE_P(
    Letters, LetterInverse,
    ::testing::Values(InverseCase{"+C:\\TOOLS", '-', "-C:\\TOOLS"},
                      InverseCase{"-C:\\TOOLS", '+', "+C:\\TOOLS"},
                      InverseCase{"^C:\\TOOLS", '-', "-C:\\TOOLS"},
                      // The insert forms with two directories.
                      InverseCase{"^+C:\\NEW,C:\\OLD", '-', "-C:\\NEW"},
                      InverseCase{"^^,C:\\NEW,C:\\OLD", '-', "-C:\\NEW"},
                      InverseCase{"^-C:\\OLD,C:\\NEW", '-', "^-C:\\NEW,C:\\OLD"},
                      InverseCase{"^+C:\\NEW", '-', "-+C:\\NEW"}, InverseCase{"+", '-', "-"}));

TEST_F(UndoHistoryTest, LongCommandTextGetsItsWholeInverse) {
  MakeBlock({"PATH=C:\\DOS"});
  std::string text = "+";
  for (int i = 0; i < 40; ++i) text += "C:\\DIR" + std::to_string(i) + ";";
  ASSERT_GT(text.size(), 127u);
  history->RecordCommand(text, '-');
  std::string expected = text;
  expected[0] = '-';
  EXPECT_EQ(history->PreviousCommand(0), text);
  EXPECT_EQ(history->UndoCommand(0), expected);
}

TEST_F(UndoHistoryTest, RInverseIsTheValueOfPathNotOfALookalike) {
  MakeBlock(
      {"PATHX=C:\\WRONG", "COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\DOS", "TEMP=C:\\TEMP"});
  history->RecordCommand("/D", 'R');
  EXPECT_EQ(All(), (Entries{{"/D", "C:\\DOS;C:\\DOS"}}));
}

TEST_F(UndoHistoryTest, RInverseOfALongPathIsWhole) {
  std::string value;
  for (int i = 0; i < 80; ++i) value += "C:\\DIRECTORY" + std::to_string(i) + ";";
  value.pop_back();
  ASSERT_GT(value.size(), 600u);
  MakeBlock({"PATH=" + value});
  history->RecordCommand("/C", 'R');
  EXPECT_EQ(history->UndoCommand(0), value);
}

// The end marker is the last byte of the area: nothing behind it may be read
// (the sanitizer build catches a read past the allocation).
TEST_F(UndoHistoryTest, RInverseWithoutPathReadsNothingOutsideTheBlock) {
  MakeBlock({"COMSPEC=C:\\COMMAND.COM", "PATHX=C:\\WRONG"});
  history->RecordCommand("C:\\DOS", 'R');
  EXPECT_EQ(All(), (Entries{{"C:\\DOS", std::string(kNoPathInverse)}}));
}

TEST_F(UndoHistoryTest, RInverseOfAnEmptyBlock) {
  MakeBlock({}, 1);
  history->RecordCommand("/X", 'R');
  EXPECT_EQ(history->UndoCommand(0), std::string(kNoPathInverse));
}

TEST_F(UndoHistoryTest, EntriesOfAnotherTargetCarryIt) {
  MakeBlock({"PATH=C:\\DOS", "LIB=C:\\L"});
  history->RecordCommand("+C:\\X", '-', "LIB");
  history->RecordCommand("/C", 'R', "LIB");
  EXPECT_EQ(All(),
            (Entries{{"/ENV=LIB /C", "/ENV=LIB C:\\L"}, {"/ENV=LIB +C:\\X", "/ENV=LIB -C:\\X"}}));
}

TEST_F(UndoHistoryTest, RInverseOfAnEmptyPathValueIsEmpty) {
  MakeBlock({"PATH="});
  history->RecordCommand("/X", 'R');
  EXPECT_EQ(history->UndoCommand(0), "");
}

TEST_F(UndoHistoryTest, KeepsTheNewestPairsUpToTheLimit) {
  MakeBlock({"PATH=C:\\DOS"});
  settings.undoLimit = 3;
  for (int i = 1; i <= 5; ++i) history->RecordCommand("+C:\\D" + std::to_string(i), '-');
  EXPECT_EQ(All(),
            (Entries{{"+C:\\D5", "-C:\\D5"}, {"+C:\\D4", "-C:\\D4"}, {"+C:\\D3", "-C:\\D3"}}));
}

TEST_F(UndoHistoryTest, ASmallerLimitTrimsAtTheNextRecording) {
  MakeBlock({"PATH=C:\\DOS"});
  for (int i = 1; i <= 5; ++i) history->RecordCommand("+C:\\D" + std::to_string(i), '-');
  settings.undoLimit = 2;
  EXPECT_EQ(All().size(), 5u);
  history->RecordCommand("-C:\\D6", '+');
  EXPECT_EQ(All(), (Entries{{"-C:\\D6", "+C:\\D6"}, {"+C:\\D5", "-C:\\D5"}}));
  settings.undoLimit = 4;
  history->RecordCommand("-C:\\D7", '+');
  EXPECT_EQ(All().size(), 3u);
}

TEST_F(UndoHistoryTest, NothingIsRecordedWhileReplaying) {
  MakeBlock({"PATH=C:\\DOS"});
  history->RecordCommand("+C:\\A", '-');
  history->SetReplaying(true);
  EXPECT_TRUE(history->Replaying());
  history->RecordCommand("+C:\\B", '-');
  history->RecordCommand("/D", 'R');
  history->SetReplaying(false);
  EXPECT_FALSE(history->Replaying());
  history->RecordCommand("+C:\\C", '-');
  EXPECT_EQ(All(), (Entries{{"+C:\\C", "-C:\\C"}, {"+C:\\A", "-C:\\A"}}));
}

TEST_F(UndoHistoryTest, ReadingPastTheEndFails) {
  MakeBlock({"PATH=C:\\DOS"});
  EXPECT_FALSE(history->PreviousCommand(0));
  EXPECT_FALSE(history->UndoCommand(0));
  history->RecordCommand("+C:\\A", '-');
  EXPECT_TRUE(history->PreviousCommand(0));
  EXPECT_FALSE(history->PreviousCommand(1));
  EXPECT_FALSE(history->UndoCommand(1));
  EXPECT_FALSE(history->PreviousCommand(-1));
  EXPECT_FALSE(history->UndoCommand(-1));
}

// Storage that behaves as a list box: every operation is logged.
class LoggingList : public HistoryList {
 public:
  explicit LoggingList(std::vector<std::string>& log, std::string name) : log_(log), name_(name) {}
  void InsertTop(std::string_view text) override {
    log_.push_back(name_ + " insert " + std::string(text));
    entries_.insert(entries_.begin(), std::string(text));
  }
  bool Delete(int index) override {
    log_.push_back(name_ + " delete " + std::to_string(index));
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
    entries_.erase(entries_.begin() + index);
    return true;
  }
  std::optional<std::string> Read(int index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return std::nullopt;
    return entries_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  std::vector<std::string> entries_;
};

TEST_F(UndoHistoryTest, KeepsItsListsInTheGivenStorageInTheOrderOfTheListBoxes) {
  MakeBlock({"PATH=C:\\DOS"});
  settings.undoLimit = 1;
  std::vector<std::string> log;
  UndoHistory boxes(*block, settings, std::make_unique<LoggingList>(log, "102"),
                    std::make_unique<LoggingList>(log, "700"));
  boxes.RecordCommand("+C:\\A", '-');
  boxes.RecordCommand("/D", 'R');
  EXPECT_EQ(log, (std::vector<std::string>{"102 insert +C:\\A", "700 insert -C:\\A", "700 delete 1",
                                           "102 delete 1", "102 insert /D", "700 insert C:\\DOS",
                                           "700 delete 1", "700 delete 1", "102 delete 1",
                                           "102 delete 1"}));
  EXPECT_EQ(boxes.PreviousCommand(0), "/D");
  EXPECT_EQ(boxes.UndoCommand(0), "C:\\DOS");
  EXPECT_FALSE(boxes.PreviousCommand(1));
}

// A list in memory whose heap runs out on demand.
class ExhaustibleList : public MemoryHistoryList {
 public:
  explicit ExhaustibleList(const bool& exhausted) : exhausted_(exhausted) {}
  void InsertTop(std::string_view text) override {
    if (exhausted_) throw std::bad_alloc();
    MemoryHistoryList::InsertTop(text);
  }

 private:
  const bool& exhausted_;
};

// The heap runs out while the inverse is inserted: the command leaves its
// list again, so that every older command keeps its own inverse.
TEST_F(UndoHistoryTest, AnExhaustedHeapNeverSeparatesACommandFromItsInverse) {
  MakeBlock({"PATH=C:\\DOS"});
  bool exhausted = false;
  UndoHistory lists(*block, settings, std::make_unique<MemoryHistoryList>(),
                    std::make_unique<ExhaustibleList>(exhausted));
  lists.RecordCommand("+C:\\A", '-');
  exhausted = true;
  EXPECT_THROW(lists.RecordCommand("-C:\\B", '+'), std::bad_alloc);
  exhausted = false;
  lists.RecordCommand("/D", 'R');
  EXPECT_EQ(All(lists), (Entries{{"/D", "C:\\DOS"}, {"+C:\\A", "-C:\\A"}}));
}

}  // namespace
}  // namespace corvane
