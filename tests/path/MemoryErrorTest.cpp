// An exhausted heap at every allocation of an operation: the memory error is
// reported once, nothing freed is touched (the sanitizer build sees that), and
// the list and the variable are left as they were or fully changed.

#include <functional>

#include "path/FailingAllocation.h"
#include "path/PathFixture.h"

namespace corvane::path_testing {
namespace {

constexpr std::string_view kMemoryError = "\r\nCorvane: Memory allocation error!";
constexpr long kAllocationLimit = 5000;  // far more than any operation here makes

struct MemoryCase {
  const char* name;
  std::function<void(PathRig&)> setUp;
  std::function<void(PathRig&)> operation;
  // whether a list (after a failure, or after success) is acceptable
  std::function<bool(const TextList& before, const TextList& after, bool failed)> acceptable;
};

bool UnchangedOr(const TextList& before, const TextList& after, const TextList& done) {
  return after == before || after == done;
}

// The list is the old one followed by a first part of `added`.
bool OldThenPrefixOf(const TextList& before, const TextList& after, const TextList& added) {
  if (after.size() < before.size() || after.size() > before.size() + added.size()) return false;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != (i < before.size() ? before[i] : added[i - before.size()])) return false;
  return true;
}

const std::string kSystem = R"(C:\WINDOWS\SYSTEM)";
const std::string kMissing = R"(C:\NOTHERE\LONGNAME)";

class MemoryErrorTest : public ::testing::TestWithParam<MemoryCase> {
 protected:
  MemoryErrorTest() { MakeStandardDrive(drive); }
  TempFolder drive;
};

TEST_P(MemoryErrorTest, EveryFailedAllocationLeavesAConsistentList) {
  const MemoryCase& c = GetParam();
  long failures = 0;
  for (long skip = 0; skip < kAllocationLimit; ++skip) {
    PathRig rig(drive.root());
    c.setUp(rig);
    rig.frontend.transcript.clear();
    const TextList before = rig.Texts();
    bool failed = false;
    {
      FailingAllocation failing(skip);
      c.operation(rig);
      failed = failing.Failed();
    }
    const TextList after = rig.Texts();
    EXPECT_TRUE(c.acceptable(before, after, failed)) << "allocation " << skip;
    EXPECT_TRUE(rig.area.CanariesIntact());
    if (!failed) {
      EXPECT_EQ(rig.engine.memoryErrors, 0u);
      EXPECT_GT(failures, 0) << "the operation allocates nothing: the test sees no fault";
      return;
    }
    ++failures;
    EXPECT_EQ(rig.engine.memoryErrors, 1u) << "allocation " << skip;
    EXPECT_NE(rig.frontend.transcript.find(kMemoryError), std::string::npos)
        << "allocation " << skip;
  }
  FAIL() << "the operation never completed";
}

void Standard(PathRig& rig) {
  rig.Add({R"(C:\DOS)", kSystem, R"(C:\BIN)"});
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MemoryErrorTest,
    ::testing::Values(
        MemoryCase{"AddOneDirectory", Standard, [](PathRig& rig) { PathAdd(rig.engine, kSystem); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {R"(C:\DOS)", kSystem, R"(C:\BIN)", kSystem});
                   }},
        MemoryCase{"RefuseAMissingDirectory",
                   [](PathRig& rig) {
                     Standard(rig);
                     rig.engine.state.checkInvalid = 1;
                   },
                   [](PathRig& rig) { PathAdd(rig.engine, kMissing); },
                   [](const TextList& b, const TextList& a, bool) { return a == b; }},
        MemoryCase{"ExpandAWildcard", Standard,
                   [](PathRig& rig) { PathAdd(rig.engine, R"(C:\WINDOWS\*)"); },
                   [](const TextList& b, const TextList& a, bool failed) {
                     const TextList added{R"(C:\WINDOWS\.)", R"(C:\WINDOWS\..)", kSystem};
                     return failed ? OldThenPrefixOf(b, a, added)
                                   : a.size() == b.size() + 3 && OldThenPrefixOf(b, a, added);
                   }},
        MemoryCase{"InsertBeforeTheFirst", Standard,
                   [](PathRig& rig) { PathInsertBefore(rig.engine, kMissing, R"(C:\DOS)"); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {kMissing, R"(C:\DOS)", kSystem, R"(C:\BIN)"});
                   }},
        MemoryCase{"InsertBeforeTheLast", Standard,
                   [](PathRig& rig) { PathInsertBefore(rig.engine, kMissing, R"(C:\BIN)"); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {R"(C:\DOS)", kSystem, kMissing, R"(C:\BIN)"});
                   }},
        MemoryCase{"InsertAfterTheLast", Standard,
                   [](PathRig& rig) { PathInsertAfter(rig.engine, kMissing, R"(C:\BIN)"); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {R"(C:\DOS)", kSystem, R"(C:\BIN)", kMissing});
                   }},
        MemoryCase{"InsertAfterTheFirst", Standard,
                   [](PathRig& rig) { PathInsertAfter(rig.engine, kMissing, R"(C:\DOS)"); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {R"(C:\DOS)", kMissing, kSystem, R"(C:\BIN)"});
                   }},
        MemoryCase{"Replace", Standard,
                   [](PathRig& rig) { PathReplace(rig.engine, kMissing, kSystem); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {R"(C:\DOS)", kMissing, R"(C:\BIN)"});
                   }},
        MemoryCase{"RemoveByPattern",
                   [](PathRig& rig) {
                     rig.Add({kSystem, R"(C:\DOS)", kSystem});
                   },
                   [](PathRig& rig) { PathRemove(rig.engine, R"(C:\WIN*)"); },
                   [](const TextList& b, const TextList& a, bool failed) {
                     // the copies go one by one
                     return (failed && a == TextList{R"(C:\DOS)", kSystem}) ||
                            UnchangedOr(b, a, {R"(C:\DOS)"});
                   }},
        MemoryCase{"RemoveRedundant",
                   [](PathRig& rig) {
                     rig.Add({kSystem, R"(C:\DOS)", kSystem});
                     MarkRedundant(rig.engine);
                   },
                   [](PathRig& rig) { RemoveRedundant(rig.engine); },
                   [](const TextList& b, const TextList& a, bool) {
                     return UnchangedOr(b, a, {kSystem, R"(C:\DOS)"});
                   }},
        MemoryCase{"ReportsAndFigures", Standard,
                   [](PathRig& rig) {
                     rig.engine.state.checkInvalid = 1;
                     ShowPathColumns(rig.engine);
                     ShowPathLines(rig.engine);
                     ShowStatusFigures(rig.engine);
                   },
                   [](const TextList& b, const TextList& a, bool) { return a == b; }}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

// Load and store: a load cut short must never be written back, so the
// variable holds either its old value or the whole new one.
TEST(MemoryErrorLoadStoreTest, TheVariableIsNeverWrittenFromAPartialList) {
  TempFolder drive;
  MakeStandardDrive(drive);
  const std::string old = "c:\\nothere\\longname;C:\\WINDOWS\\SYSTEM;c:\\missing\\longername";
  const std::string stored = "C:\\NOTHERE\\LONGNAME;C:\\WINDOWS\\SYSTEM;C:\\MISSING\\LONGERNAME";
  long failures = 0;
  for (long skip = 0; skip < kAllocationLimit; ++skip) {
    PathRig rig(drive.root());
    rig.Set("PATH=" + old);
    bool failed = false;
    {
      FailingAllocation failing(skip);
      LoadList(rig.engine);
      StoreList(rig.engine);
      failed = failing.Failed();
    }
    const std::string value = rig.Value("PATH");
    EXPECT_TRUE(value == old || value == stored) << "allocation " << skip << ": " << value;
    EXPECT_EQ(rig.engine.state.dirList, nullptr);
    EXPECT_EQ(rig.engine.state.batchQuiet, 0);
    EXPECT_EQ(rig.engine.state.loadMode, 0);
    EXPECT_FALSE(rig.engine.loadIncomplete);
    EXPECT_TRUE(rig.area.CanariesIntact());
    if (!failed) {
      EXPECT_EQ(value, stored);
      EXPECT_GT(failures, 0);
      return;
    }
    ++failures;
  }
  FAIL() << "load and store never completed";
}

TEST(MemoryErrorMarkTest, RedundancyIsMarkedEvenWithoutMemoryForTheSeenSet) {
  TempFolder drive;
  MakeStandardDrive(drive);
  for (long skip = 0; skip < 8; ++skip) {
    PathRig rig(drive.root());
    rig.Add({kSystem, R"(C:\DOS)", R"(c:\windows\system)", kMissing, kMissing});
    {
      FailingAllocation failing(skip);
      MarkRedundant(rig.engine);
    }
    std::vector<uint16_t> marks;
    for (std::size_t i = 0; i < 5; ++i) marks.push_back(rig.Node(i)->redundant);
    EXPECT_EQ(marks, (std::vector<uint16_t>{0, 0, 1, 0, 1})) << "allocation " << skip;
  }
}

}  // namespace
}  // namespace corvane::path_testing
