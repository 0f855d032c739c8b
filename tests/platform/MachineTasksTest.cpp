// Tasks of started programs: made in the global heap at the end of the task
// list with what Windows gives a new task, removed again, and their memory
// used again so that the heap never fills.

#include <gtest/gtest.h>

#include "platform/HostTempFolder.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/machine/kernel/MachineTasks.h"

namespace corvane::testing {
namespace {

std::vector<std::string> TaskNames(MachineKernel& kernel) {
  std::vector<std::string> names;
  for (auto tdb = static_cast<uint16_t>(kernel.GetCurrentTask() >> 16);
       tdb != 0 && names.size() < 64; tdb = kernel.ReadWord(tdb, TdbView::kNext).value_or(0)) {
    auto bytes = kernel.Bytes(tdb, 0, TdbView::kSize);
    names.push_back(bytes ? TdbView::At(*bytes, 0)->moduleName() : "?");
  }
  return names;
}

class MachineTasksTest : public ::testing::Test {
 protected:
  MachineTasksTest() {
    auto image = MachineImage::CreateInMemory();
    EXPECT_TRUE(image);
    image_.emplace(std::move(image).value());
    auto laid = LayDefaultMemory(*image_);
    EXPECT_TRUE(laid) << laid.error();
    layout_ = laid.value();
    kernel_.emplace(*image_);
  }
  std::optional<MachineImage> image_;
  DefaultMachineLayout layout_;
  std::optional<MachineKernel> kernel_;
};

TEST_F(MachineTasksTest, ANewTaskIsLastWithTheTopPdbsEnvironmentAndGoesWhole) {
  // The top PDB names another block now, as it does while Corvane runs.
  ASSERT_TRUE(kernel_->WriteWord(layout_.windows.topPdb, PspView::kEnvironment, 0x1234));
  const uint32_t selectorsBefore = image_->Selectors().AllocatedCount();
  auto task = AddTask(*image_, "NOTEPAD");
  ASSERT_TRUE(task) << task.error();
  EXPECT_EQ(TaskNames(*kernel_),
            (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE", "NOTEPAD"}));
  EXPECT_GE(task.value().tdb, 32);
  EXPECT_GE(task.value().pdb, 32);
  EXPECT_EQ(kernel_->ReadWord(task.value().tdb, TdbView::kPdb), task.value().pdb);
  EXPECT_EQ(kernel_->ReadWord(task.value().pdb, PspView::kEnvironment), 0x1234);
  EXPECT_EQ(kernel_->ReadWord(task.value().pdb, PspView::kParent), layout_.windows.topPdb);
  EXPECT_TRUE(HasTask(*image_, task.value().tdb));

  EXPECT_TRUE(RemoveTask(*image_, task.value().tdb));
  EXPECT_FALSE(HasTask(*image_, task.value().tdb));
  EXPECT_FALSE(RemoveTask(*image_, task.value().tdb));
  EXPECT_EQ(TaskNames(*kernel_), (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE"}));
  EXPECT_EQ(image_->Selectors().AllocatedCount(), selectorsBefore);
}

TEST_F(MachineTasksTest, RemovingTheFirstOrAMiddleTaskKeepsTheListLinked) {
  auto first = AddTask(*image_, "ONE");
  auto second = AddTask(*image_, "TWO");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(RemoveTask(*image_, first.value().tdb));
  EXPECT_EQ(TaskNames(*kernel_), (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE", "TWO"}));
  ASSERT_TRUE(RemoveTask(*image_, layout_.windows.tasks[0].tdb));  // the list's head
  EXPECT_EQ(TaskNames(*kernel_), (std::vector<std::string>{"CLOCK", "CORVANE", "TWO"}));
}

TEST_F(MachineTasksTest, StartsAndEndsWithoutEndDoNotFillTheHeap) {
  const uint32_t heapNext = image_->Header().heapNext();
  for (int i = 0; i < 300; ++i) {
    auto task = AddTask(*image_, "CC");
    ASSERT_TRUE(task) << "start " << i << ": " << task.error();
    ASSERT_TRUE(RemoveTask(*image_, task.value().tdb));
  }
  EXPECT_LE(image_->Header().heapNext(), heapNext + 0x200);
}

TEST_F(MachineTasksTest, AFullHeapRefusesTheTaskAndChangesNothing) {
  // Room for the TDB but not for the PDB.
  auto header = image_->Header();
  header.setHeapSize((header.heapNext() + 31) / 32 * 32 - header.heapBase() + 0x100);
  const uint32_t selectorsBefore = image_->Selectors().AllocatedCount();
  auto task = AddTask(*image_, "BIG");
  EXPECT_FALSE(task);
  EXPECT_EQ(image_->Selectors().AllocatedCount(), selectorsBefore);
  EXPECT_EQ(TaskNames(*kernel_), (std::vector<std::string>{"PROGMAN", "CLOCK", "CORVANE"}));
}

}  // namespace
}  // namespace corvane::testing
