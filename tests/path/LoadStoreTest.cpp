// Loading the target variable into the list and storing it back.

#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

class LoadStoreTest : public PathTest {
 protected:
  // Replaces the list by one missing directory of the given text length.
  void ReplaceListByOneOfLength(std::size_t length) {
    ClearList(engine);
    std::string text = "C:\\";
    text.append(length - text.size(), 'X');
    PathAdd(engine, text);
    rig.frontend.transcript.clear();
  }
  std::size_t Boxes() const { return rig.frontend.boxes.size(); }
};

TEST_F(LoadStoreTest, LoadsEveryDirectoryQuietlyAndVerified) {
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  rig.Set(R"(PATH=C:\DOS;c:\nothere;c:\bin;C:\DOS)");
  state.checkInvalid = 1;
  EXPECT_EQ(LoadList(engine), 0);
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)", R"(C:\NOTHERE)", R"(c:\bin)", R"(C:\DOS)"}));
  EXPECT_EQ(rig.Node(1)->invalid, 1);
  EXPECT_EQ(rig.Node(3)->redundant, 1);
  EXPECT_EQ(Transcript(), "");
  EXPECT_EQ(state.batchQuiet, 0);
  EXPECT_EQ(state.loadMode, 0);
  const std::size_t entry = std::string_view(R"(PATH=C:\DOS;c:\nothere;c:\bin;C:\DOS)").size();
  EXPECT_EQ(state.maxLength, entry + rig.block.FreeSpace());
}

TEST_F(LoadStoreTest, LoadKeepsABatchQuietThatWasSet) {
  rig.Set(R"(PATH=C:\DOS)");
  state.batchQuiet = 1;
  LoadList(engine);
  EXPECT_EQ(state.batchQuiet, 1);
}

struct ValueCase {
  const char* name;
  const char* value;
  TextList loaded;
  const char* stored;  // nullptr: the variable goes
};

class LoadStoreValueTest : public LoadStoreTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(LoadStoreValueTest, LoadsWithoutEmptyEntriesAndStoresThemBack) {
  rig.Set(std::string("PATH=") + GetParam().value);
  ASSERT_EQ(LoadList(engine), 0);
  EXPECT_EQ(Texts(), GetParam().loaded);
  StoreList(engine);
  EXPECT_EQ(rig.Value("PATH"), GetParam().stored ? GetParam().stored : "<absent>");
  EXPECT_EQ(state.dirList, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LoadStoreValueTest,
    ::testing::Values(
        ValueCase{"Plain", R"(C:\DOS;C:\BIN)", {R"(C:\DOS)", R"(C:\BIN)"}, R"(C:\DOS;C:\BIN)"},
        ValueCase{"StraySemicolons",
                  R"(;C:\DOS;;C:\BIN;)",
                  {R"(C:\DOS)", R"(C:\BIN)"},
                  R"(C:\DOS;C:\BIN)"},
        ValueCase{
            "EqualsInTheValue", R"(C:\A=B;C:\DOS)", {R"(C:\A=B)", R"(C:\DOS)"}, R"(C:\A=B;C:\DOS)"},
        ValueCase{"MissingUpperCased",
                  R"(c:\nothere;c:\dos)",
                  {R"(C:\NOTHERE)", R"(c:\dos)"},
                  R"(C:\NOTHERE;c:\dos)"},
        ValueCase{"WildcardExpanded",
                  R"(C:\WINDOWS\S*)",
                  {R"(C:\WINDOWS\SYSTEM)"},
                  R"(C:\WINDOWS\SYSTEM)"},
        ValueCase{"Empty", "", {}, nullptr}, ValueCase{"SemicolonsOnly", ";;;", {}, nullptr}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(LoadStoreTest, StoringAnEmptyListRemovesTheVariableAndSaysSo) {
  rig.Set(R"(PATH=;)");
  LoadList(engine);
  StoreList(engine);
  EXPECT_EQ(rig.Value("PATH"), "<absent>");
  EXPECT_EQ(Transcript(), "\r\nNo PATH\r\n");
  EXPECT_EQ(rig.frontend.statusOrder.size(), 5u);
}

TEST_F(LoadStoreTest, StoringTheSameTextStillRewritesTheVariable) {
  rig.Set(R"(PATH=C:\DOS)");
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  LoadList(engine);
  StoreList(engine);
  EXPECT_EQ(rig.block.Strings(),
            (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", R"(PATH=C:\DOS)"}));
}

struct RoomCase {
  const char* name;
  int belowMaxLength;  // the stored text has maxLength - this many characters
  bool stored;
};

class StoreRoomTest : public LoadStoreTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(StoreRoomTest, StoresUpToMaxLengthMinusTwo) {
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  rig.Set(R"(PATH=C:\DOS)");
  ASSERT_EQ(LoadList(engine), 0);
  const std::size_t textLength = state.maxLength - GetParam().belowMaxLength;
  ReplaceListByOneOfLength(textLength - std::string_view("PATH=").size());
  const std::vector<std::string> before = rig.block.Strings();
  StoreList(engine);
  if (GetParam().stored) {
    EXPECT_EQ(rig.Value("PATH").size() + 5, textLength);
    EXPECT_EQ(Boxes(), 0u);
  } else {
    EXPECT_EQ(rig.block.Strings(), before);
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(rig.frontend.transcript, "") << "no listing after a refusal";
  }
  EXPECT_EQ(rig.frontend.statusOrder.size(), 5u);
  EXPECT_EQ(state.dirList, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Limits, StoreRoomTest,
                         ::testing::Values(RoomCase{"MaxLengthMinusTwo", 2, true},
                                           RoomCase{"MaxLengthMinusOne", 1, false},
                                           RoomCase{"MaxLength", 0, false}),
                         [](const ::testing::TestParamInfo<RoomCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LoadStoreTest, AtMaxLengthMinusOneTheRefusalIsSetVariablesOwn) {
  // Room made in the block after the load is seen by SetVariable, which
  // measures afresh, but not by the store's first test, which uses maxLength.
  rig.Set(R"(PATH=C:\DOS)");
  rig.Set("COMSPEC=C:\\COMMAND.COM");
  ASSERT_EQ(LoadList(engine), 0);
  const std::size_t maxLength = state.maxLength;
  std::string comspec = "COMSPEC";
  rig.block.RemoveVariable(comspec);  // another program frees room

  ReplaceListByOneOfLength(maxLength - 1 - 5);
  state.maxLength = static_cast<uint16_t>(maxLength);
  StoreList(engine);
  EXPECT_EQ(rig.Value("PATH").size() + 5, maxLength - 1);
  EXPECT_EQ(Boxes(), 0u);

  rig.Set(R"(PATH=C:\DOS)");
  ReplaceListByOneOfLength(maxLength - 5);
  state.maxLength = static_cast<uint16_t>(maxLength);
  StoreList(engine);
  EXPECT_EQ(rig.Value("PATH"), R"(C:\DOS)");
  EXPECT_EQ(Boxes(), 1u);
}

TEST_F(LoadStoreTest, ARefusalShowsTheNoRoomWarning) {
  rig.Set(R"(PATH=C:\DOS)");
  LoadList(engine);
  ReplaceListByOneOfLength(state.maxLength);
  StoreList(engine);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(rig.frontend.boxes[0].caption, "Corvane v1.31");
  EXPECT_EQ(rig.Value("PATH"), R"(C:\DOS)");
}

struct StyleCase {
  int16_t pathStyle;
  const char* listing;
};

class StoreListingTest : public LoadStoreTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StoreListingTest, ShowsTheListingThePathStyleSelects) {
  rig.Set(R"(PATH=C:\DOS;C:\BIN)");
  state.pathStyle = GetParam().pathStyle;
  LoadList(engine);
  StoreList(engine);
  EXPECT_EQ(Transcript(), GetParam().listing);
  EXPECT_EQ(rig.frontend.statusOrder, (std::vector<int>{107, 105, 106, 103, 104}));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StoreListingTest,
    ::testing::Values(StyleCase{0, "\r\nThe PATH is:\r\n\r\nC:\\DOS;C:\\BIN\r\n"},
                      StyleCase{1, "\r\nThe current path is:\r\n\r\nC:\\DOS\tC:\\BIN\t\r\n"},
                      StyleCase{2, "\r\nThe current path is:\r\n\r\nC:\\DOS\r\nC:\\BIN\r\n"},
                      StyleCase{3, ""}));

TEST_F(LoadStoreTest, TheStatusFiguresCountTheListBeforeItIsCleared) {
  rig.Set(R"(PATH=C:\DOS;C:\BIN)");
  LoadList(engine);
  StoreList(engine);
  EXPECT_EQ(rig.frontend.status[ID_NUMDIRS], 2);
}

TEST_F(LoadStoreTest, QuietStoresWithoutListingOrFigures) {
  rig.Set(R"(PATH=C:\DOS)");
  LoadList(engine);
  PathAdd(engine, R"(C:\BIN)");
  rig.frontend.transcript.clear();
  state.quiet = 1;
  StoreList(engine);
  EXPECT_EQ(rig.Value("PATH"), R"(C:\DOS;C:\BIN)");
  EXPECT_EQ(Transcript(), "");
  EXPECT_TRUE(rig.frontend.statusOrder.empty());
}

TEST_F(LoadStoreTest, BadSyntaxLeavesTheListAndShowsNoFigures) {
  rig.Set(R"(PATH=C:\DOS)");
  state.targetName = "";
  EXPECT_EQ(LoadList(engine), 1);
  PathAdd(engine, R"(C:\DOS)");
  rig.frontend.transcript.clear();
  StoreList(engine);
  EXPECT_EQ(Transcript(), "\r\nERROR: Bad Syntax !\r\n");
  EXPECT_EQ(rig.frontend.beeps, std::vector<Beep>{Beep::Standard});
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
  EXPECT_TRUE(rig.frontend.statusOrder.empty());
  EXPECT_EQ(rig.Value("PATH"), R"(C:\DOS)");
}

TEST_F(LoadStoreTest, LoadFindsTheTargetByItsUpperCasedName) {
  rig.Set(R"(INCLUDE=C:\DOS)");
  state.targetName = "include";
  EXPECT_EQ(LoadList(engine), 0);
  EXPECT_EQ(state.targetName, "INCLUDE");
  EXPECT_EQ(Texts(), (TextList{R"(C:\DOS)"}));
}

// A variable named anew may take all the room there is, exactly as far as
// SetVariable's own test lets it.
struct NewVariableCase {
  const char* name;
  bool emptyBlock;
  int spare;  // FreeSpace minus the length of the NAME=value text
  bool stored;
};

class NewVariableTest : public LoadStoreTest,
                        public ::testing::WithParamInterface<NewVariableCase> {};

TEST_P(NewVariableTest, CanBeCreatedWhileTheBlockHasRoom) {
  PathRig small(drive.root(), 64);
  if (!GetParam().emptyBlock) small.Set("COMSPEC=C:\\COMMAND.COM");
  // A load from an earlier command line found a short variable.
  small.engine.state.maxLength = 4;
  small.engine.state.targetName = "INCLUDE";
  EXPECT_EQ(LoadList(small.engine), 1);
  EXPECT_EQ(small.engine.state.maxLength, small.block.FreeSpace());
  const std::size_t textLength = small.block.FreeSpace() - GetParam().spare;
  std::string text = "C:\\";
  text.append(textLength - std::string_view("INCLUDE=").size() - text.size(), 'X');
  PathAdd(small.engine, text);
  StoreList(small.engine);
  EXPECT_EQ(small.Value("INCLUDE"), GetParam().stored ? text : "<absent>");
  EXPECT_EQ(small.frontend.boxes.size(), GetParam().stored ? 0u : 1u);
  EXPECT_TRUE(small.area.CanariesIntact());
}

INSTANTIATE_TEST_SUITE_P(Room, NewVariableTest,
                         ::testing::Values(NewVariableCase{"ThreeSpareFits", false, 3, true},
                                           NewVariableCase{"TwoSpareDoesNot", false, 2, false},
                                           NewVariableCase{"TwoSpareInAnEmptyBlock", true, 2, true},
                                           NewVariableCase{"OneSpareInAnEmptyBlock", true, 1,
                                                           false}),
                         [](const ::testing::TestParamInfo<NewVariableCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvane::path_testing
