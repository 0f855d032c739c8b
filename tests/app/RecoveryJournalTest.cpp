// The recovery journal: its file, its checks against the machine, and how
// long a run keeps it. A start after a run that was killed while switched is
// tested on the program itself (BatchProgramTest).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "app/ExitCodes.h"
#include "app/ProgramOptions.h"
#include "app/RecoveryJournal.h"
#include "env/JournalCheck.h"
#include "env/TaskEnvSwitch.h"
#include "platform/dos/PendingSaves.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/SelectorTable.h"
#include "support/RecordingFrontend.h"
#include "ui/batch/BatchFrontend.h"

namespace corvane::testing {
namespace {

// A view and not a copy, so the string must live as long as the span is used. A temporary will do
// within a single expression, as in Decode(AsBytes(Encode(record))).
std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool HasRecoveryBox(const BatchFrontend& frontend) {
  // The whole text is compared, so boxes with other messages do not count.
  return std::any_of(
      frontend.boxes().begin(), frontend.boxes().end(),
      [](const BatchFrontend::BoxRecord& box) { return box.text == kRecoveredText; });
}

// The bytes a journal of the first build had: format version 1, a header
// of 20h bytes without copy number and sequence.
std::string FirstBuildJournal(const JournalRecord& record) {
  std::string bytes = JournalFormat::Encode(record);
  // The newer fields lie behind the old header. Cutting them out moves the snapshot and the
  // checksum up to where the old format has them.
  bytes.erase(JournalFormat::kHeaderSizeV1,
              JournalFormat::kHeaderSize - JournalFormat::kHeaderSizeV1);
  // Offset 08h holds the format version, 0Ah the header size and 1Eh the copy number. The values
  // fit in the low byte, so one byte each is enough.
  bytes[0x08] = 1;
  bytes[0x0A] = static_cast<char>(JournalFormat::kHeaderSizeV1);
  bytes[0x1E] = 0;
  // The checksum takes the last four bytes and covers everything before them, so it is made after
  // the other changes. Its low byte comes first: 12345678h is stored as 78 56 34 12.
  const std::size_t at = bytes.size() - 4;
  const uint32_t crc = JournalFormat::Checksum(AsBytes(bytes).first(at));
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

// Most tests call the journal directly on the machine's memory, and the last ones start a whole
// Application on the same folder. RunUntilDeath leaves the memory as a killed run would, but
// writes no journal; a test that needs one writes it itself.
class RecoveryJournalTest : public ::testing::Test {
 protected:
  const MasterEnvLocation& location() const { return machine.location(); }
  std::span<uint8_t> Linear() { return machine.machine().image().Linear(); }
  // A copy of the whole memory. Compared later it shows that nothing was changed, and copied back
  // it gives the next case a fresh start.
  std::vector<uint8_t> LinearCopy() {
    std::span<uint8_t> linear = Linear();
    return {linear.begin(), linear.end()};
  }

  // What a run on this machine writes before it changes anything.
  JournalRecord RunRecord() {
    // The snapshot is taken from the master block as it is now, so a test that wants the state
    // before the run must call this before RunUntilDeath.
    auto capacity = static_cast<uint32_t>(location().capacity);
    auto master = machine.kernel().Bytes(location().masterSelector, 0, capacity);
    EXPECT_TRUE(master);
    MachineResult<JournalRecord> record =
        RecoveryJournal::Describe(machine.kernel(), location(), *master);
    // ASSERT cannot be used in a function that returns a value. A failure is therefore recorded
    // without stopping, and an empty record is returned.
    EXPECT_TRUE(record) << (record ? "" : record.error());
    return record ? record.value() : JournalRecord{};
  }

  // What a run does up to the moment it dies: adopt, switch on, an edit.
  void RunUntilDeath() {
    auto capacity = static_cast<uint32_t>(location().capacity);
    auto master = *machine.kernel().Bytes(location().masterSelector, 0, capacity);
    // The capacity is the upper limit; whatever the master block holds behind the copied part
    // stays as it was.
    auto windows = machine.kernel().BytesUpTo(location().windowsEnvSelector, 0, capacity);
    std::copy(windows.begin(), windows.end(), master.begin());
    RecordingFrontend frontend;
    SwitchEnvironmentOn(machine.kernel(), frontend, location());
    // Makes sure that the switch really took place, since the refusals tested on this state would
    // otherwise show little.
    machine.ExpectSwitchedOn();
    // Flips one bit, which for a letter changes its case: P, 50h, becomes p, 70h. The master block
    // now differs from a snapshot taken earlier, so a recovery has something to put back.
    master[0] ^= 0x20;
  }

  // The message of a recovery that must be refused.
  std::string Refusal(RecordingFrontend& frontend) {
    StartupResult<RecoveryJournal::Recovery> recovery =
        journal.Recover(machine.kernel(), machine.machine().image(), frontend);
    EXPECT_FALSE(recovery) << "the journal was not refused";
    // After an unexpected success the empty text also makes the caller's search for a message part
    // fail.
    return recovery ? std::string() : recovery.error();
  }

  std::unique_ptr<Application> MakeApplication(BatchFrontend& frontend) {
    // The application gets the folder that the fixture's journal uses, so journal sees the files
    // the application writes. The front end must outlive the application.
    return std::make_unique<Application>(frontend,
                                         ApplicationOptions{machine.folder(), {}, "corvane"});
  }

  AppMachine machine;
  // Declared after machine because it is built from the machine's folder, and members are
  // initialised in the order of their declaration.
  RecoveryJournal journal{machine.folder()};
};

TEST_F(RecoveryJournalTest, ARecordGoesThroughTheFileUnchanged) {
  JournalRecord record = RunRecord();
  EXPECT_EQ(record.capacity, static_cast<uint16_t>(location().capacity));
  EXPECT_EQ(record.masterSegment, location().masterSegment);
  EXPECT_EQ(record.topPdb, location().topPdb);
  EXPECT_EQ(record.windowsEnvSelector, location().windowsEnvSelector);
  EXPECT_EQ(record.snapshot, machine.State().masterBytes);
  // WIN386's word is kept as its linear address, not as this run's selector.
  ASSERT_TRUE(record.win386EnvAddress);
  // Reading the word through its linear address gives the same value that the location found.
  EXPECT_EQ(Read16le(Linear(), *record.win386EnvAddress), location().win386SavedEnv);
  EXPECT_EQ(record.win386SavedEnv, location().win386SavedEnv);
  // Nothing has been switched yet, so a record must also fit the machine as it was before the run.
  EXPECT_TRUE(CheckJournalFits(machine.kernel(), record));

  std::string bytes = JournalFormat::Encode(record);
  // Header, snapshot and four bytes of checksum: a master block of 1024 bytes adds 1028 to the
  // header.
  EXPECT_EQ(bytes.size(), JournalFormat::kHeaderSize + record.capacity + 4);
  EXPECT_EQ(bytes.substr(0, 8), kJournalMagic);

  // The first write goes to the first slot alone.
  ASSERT_TRUE(journal.Write(record));
  // Encode without further arguments gives copy 1 with sequence 1, which is what the first write
  // into an empty folder stores.
  EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), bytes);
  EXPECT_FALSE(std::filesystem::exists(journal.store().copyFile()));
  MachineResult<std::optional<JournalCopy>> read = journal.store().Read();
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read.value());
  EXPECT_EQ(read.value()->record, record);
  // Written again, the other slot gets the newer number.
  ASSERT_TRUE(journal.Write(record));
  EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), bytes);
  EXPECT_EQ(AppMachine::ReadHostFile(journal.store().copyFile()),
            JournalFormat::Encode(record, 2, 2));

  // A machine whose chain ended without WIN386's PSP.
  JournalRecord noWin386 = record;
  // Address and word go together: a word without an address would be refused when the record is
  // decoded.
  noWin386.win386EnvAddress.reset();
  noWin386.win386SavedEnv = 0;
  MachineResult<JournalCopy> decoded =
      JournalFormat::Decode(AsBytes(JournalFormat::Encode(noWin386)));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded.value().record, noWin386);

  EXPECT_TRUE(journal.Remove());
  EXPECT_FALSE(std::filesystem::exists(journal.store().copyFile()));
  // Having no journal is a successful read with an empty value, not an error.
  read = journal.store().Read();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value());
  EXPECT_TRUE(journal.Remove());  // nothing there is no failure
  // The slots found empty are not looked at again by the next write, but
  // what that write left is seen by the one after it.
  ASSERT_TRUE(journal.Write(record));
  ASSERT_TRUE(journal.Write(record));
  EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), bytes);
  EXPECT_EQ(AppMachine::ReadHostFile(journal.store().copyFile()),
            JournalFormat::Encode(record, 2, 2));
  EXPECT_TRUE(journal.Remove());
}

// A write costs one file: it goes to the older slot (damaged, else empty,
// else the lower sequence) and leaves the other as it was, so that a write
// cut short still leaves the last good copy there. What the other slot holds
// of another record is replaced too: it must never pass for the way back.
TEST_F(RecoveryJournalTest, AWriteGoesToTheOlderSlotAlone) {
  const JournalRecord record = RunRecord();
  JournalRecord earlier = record;
  // One changed bit in the snapshot is enough to make it another record.
  earlier.snapshot[0] ^= 0x01;  // what another run found
  const std::string damaged = "CORVJRNL but cut short";
  const std::string none;
  struct Case {
    std::string name;
    std::string first, second;            // before the write, "" for none
    std::string firstAfter, secondAfter;  // after it
  };
  // A new copy gets the highest readable sequence plus one. With 4 in the first slot and 3 in the
  // second, the second is replaced and gets 5. A damaged slot is the first choice and has no say
  // in the number. A first-build journal has no sequence and counts as 0, so the new copy gets 1.
  // In the last two cases the other slot holds a different record, so it is rewritten as well,
  // with the same number.
  const Case cases[] = {
      {"both empty", none, none, JournalFormat::Encode(record, 1, 1), none},
      {"the second empty", JournalFormat::Encode(record, 1, 4), none,
       JournalFormat::Encode(record, 1, 4), JournalFormat::Encode(record, 2, 5)},
      {"the second older", JournalFormat::Encode(record, 1, 4), JournalFormat::Encode(record, 2, 3),
       JournalFormat::Encode(record, 1, 4), JournalFormat::Encode(record, 2, 5)},
      {"the first older", JournalFormat::Encode(record, 1, 6), JournalFormat::Encode(record, 2, 7),
       JournalFormat::Encode(record, 1, 8), JournalFormat::Encode(record, 2, 7)},
      {"the first damaged", damaged, JournalFormat::Encode(record, 2, 2),
       JournalFormat::Encode(record, 1, 3), JournalFormat::Encode(record, 2, 2)},
      {"the second damaged, the first empty", none, damaged, none,
       JournalFormat::Encode(record, 2, 1)},
      {"another record left in the other slot", none, JournalFormat::Encode(earlier, 2, 2),
       JournalFormat::Encode(record, 1, 3), JournalFormat::Encode(record, 2, 3)},
      {"a journal of the first build", FirstBuildJournal(earlier), none,
       JournalFormat::Encode(record, 1, 1), JournalFormat::Encode(record, 2, 1)},
  };
  // The file is removed first, so that an empty string means no file and not an empty one; shown
  // below uses the same convention.
  auto put = [](const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::remove(file);
    if (!bytes.empty()) AppMachine::WriteHostFile(file, bytes);
  };
  auto shown = [](const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? AppMachine::ReadHostFile(file) : std::string();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(journal.file(), c.first);
    put(journal.store().copyFile(), c.second);
    ASSERT_TRUE(journal.Write(record));
    EXPECT_EQ(shown(journal.file()), c.firstAfter);
    EXPECT_EQ(shown(journal.store().copyFile()), c.secondAfter);
    // Whichever slot was written, reading must give the new record.
    MachineResult<std::optional<JournalCopy>> read = journal.store().Read();
    ASSERT_TRUE(read && read.value());
    EXPECT_EQ(read.value()->record, record);
  }
  // A write of the older slot that fails leaves the other's copy the way back.
  put(journal.file(), JournalFormat::Encode(earlier, 1, 4));
  put(journal.store().copyFile(), none);
  // The empty second slot is next in turn. A directory in its place makes the write fail even for
  // root, whom file permissions would not stop.
  std::filesystem::create_directory(journal.store().copyFile());
  EXPECT_FALSE(journal.Write(record));
  EXPECT_EQ(shown(journal.file()), JournalFormat::Encode(earlier, 1, 4));
  MachineResult<std::optional<JournalCopy>> read = journal.store().Read();
  ASSERT_TRUE(read && read.value());
  // The earlier record is still read, because the other slot is not touched before the write of
  // the older one has succeeded.
  EXPECT_EQ(read.value()->record, earlier);
  std::filesystem::remove(journal.store().copyFile());
}

// A write's temporary file is not noted among the pending saves; what a
// killed run left of one is found by its name at the next start.
TEST_F(RecoveryJournalTest, WhatAKilledWriteLeftIsFoundByItsName) {
  const std::filesystem::path folder = journal.file().parent_path();
  ASSERT_TRUE(journal.Write(RunRecord()));
  // The folder may be missing or empty; both mean that the finished write left no note there.
  EXPECT_FALSE(std::filesystem::exists(folder / kPendingSavesFolder) &&
               !std::filesystem::is_empty(folder / kPendingSavesFolder));
  // Output still in the buffers would otherwise exist twice after the fork.
  fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running destructors or exit handlers, so it cannot clean up the
  // machine that the parent still uses.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child keeps its process id. After this the id belongs to no
  // running process, as that of a killed run would.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getpid());
  // The number behind the journal's name is the id of the process that wrote the file; the second
  // name carries the copy number 2 before it.
  const std::vector<std::string> gone = {".corvane.journal." + dead + ".17.0.tmp",
                                         ".corvane.journal.2." + dead + ".17.3.tmp"};
  // These stay: one belongs to a process that is still running, one has a number too few, one
  // belongs to another file, and one has no process id at all.
  const std::vector<std::string> kept = {".corvane.journal." + live + ".17.0.tmp",
                                         ".corvane.journal." + dead + ".17.tmp",
                                         ".settings." + dead + ".17.0.tmp", "corvane.journal.tmp"};
  for (const auto& names : {gone, kept})
    for (const std::string& name : names) AppMachine::WriteHostFile(folder / name, "half");
  // The return value counts the files removed, here two.
  EXPECT_EQ(journal.store().RemoveTemporaries(), gone.size());
  for (const std::string& name : gone) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

// A link in a copy's place is neither read nor written through, and a FIFO
// is not waited on.
TEST_F(RecoveryJournalTest, TheJournalIsNeverReachedThroughALinkNorWaitedOn) {
  const JournalRecord record = RunRecord();
  const std::filesystem::path elsewhere = machine.root() / "elsewhere";
  // The link leads to a valid journal, so a Read that followed it would succeed. The failure must
  // come from the link itself.
  AppMachine::WriteHostFile(elsewhere, JournalFormat::Encode(record));
  std::filesystem::create_symlink(elsewhere, journal.file());
  EXPECT_FALSE(journal.store().Read());
  EXPECT_FALSE(journal.Write(record));
  EXPECT_TRUE(std::filesystem::is_symlink(journal.file()));
  // The write has neither replaced the link nor changed the file behind it.
  EXPECT_EQ(AppMachine::ReadHostFile(elsewhere), JournalFormat::Encode(record));
  std::filesystem::remove(journal.file());
  ASSERT_TRUE(journal.Write(record));

  std::filesystem::remove(journal.store().copyFile());
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a plain open would hang the test.
  ASSERT_EQ(::mkfifo(journal.store().copyFile().c_str(), 0600), 0);
  MachineResult<std::optional<JournalCopy>> read = journal.store().Read();
  ASSERT_TRUE(read) << read.error();
  // The good copy in the first slot is still found, so something odd in the second does not make
  // the read fail.
  EXPECT_TRUE(read.value());
  // The second slot is the one to be written now, and the write gives up instead of replacing the
  // FIFO or choosing the first slot.
  EXPECT_FALSE(journal.Write(record));
  EXPECT_TRUE(std::filesystem::is_fifo(journal.store().copyFile()));
}

TEST_F(RecoveryJournalTest, AJournalThatCannotBeWrittenSaysWhere) {
  // None of the folders on this path exists, and a write has to fail rather than make them.
  RecoveryJournal nowhere(machine.root() / "no" / "such" / "folder");
  MachineResult<MachineDone> written = nowhere.Write(RunRecord());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("Cannot write the recovery journal"), std::string::npos);
  EXPECT_NE(written.error().find(nowhere.file().string()), std::string::npos);
}

TEST_F(RecoveryJournalTest, DamagedFilesAreRefusedAndLeftInPlace) {
  const std::string good = JournalFormat::Encode(RunRecord());
  // The checksum made again, so that the check behind it is reached.
  auto resealed = [](std::string bytes) {
    std::size_t at = bytes.size() - 4;
    uint32_t crc = JournalFormat::Checksum(AsBytes(bytes).first(at));
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Changes one byte of the good journal and makes the checksum match again. For example, 30h at
  // offset 0Ah gives the message that the header size is 48.
  auto patched = [&](std::size_t offset, uint8_t value) {
    std::string bytes = good;
    bytes[offset] = static_cast<char>(value);
    return resealed(bytes);
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string part;
  };
  // Neither of these two is sealed again: one differs in the snapshot and the other in the stored
  // checksum, and both must fail the comparison.
  std::string flipped = good;
  flipped[JournalFormat::kHeaderSize + 5] ^= 0x01;
  std::string badChecksum = good;
  badChecksum.back() ^= 0x80;
  // The cases also fix the order of the checks. The foreign file and the wrong lengths are not
  // sealed again, yet the messages name the magic and the length, so these are looked at before
  // the checksum.
  const Case cases[] = {
      {"empty", "", "too short"},
      {"a header of the first format only", good.substr(0, JournalFormat::kHeaderSizeV1),
       "too short"},
      {"header only", good.substr(0, JournalFormat::kHeaderSize), "header announces"},
      {"cut short", good.substr(0, good.size() - 1), "header announces"},
      {"one byte more", good + "x", "header announces"},
      {"foreign file", "CORVMACH" + good.substr(8), "magic"},
      {"later format", patched(0x08, 3), "format version is 3"},
      {"other header size", patched(0x0A, 0x30), "header size is 48"},
      {"no copy of two", patched(0x1E, 3), "copy 3"},
      {"a snapshot byte flipped", flipped, "checksum"},
      {"the checksum flipped", badChecksum, "checksum"},
      {"unknown flag", patched(0x16, 0x03), "flags"},
      {"WIN386 word without its flag", patched(0x16, 0x00), "without its flag"},
  };
  // The machine is left switched, so a recovery that wrongly went ahead would have work to do and
  // would show in the memory.
  RunUntilDeath();
  const std::vector<uint8_t> before = LinearCopy();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bytes are decoded directly first and then go through the file and Recover, whose message
    // must contain the same reason.
    MachineResult<JournalCopy> decoded = JournalFormat::Decode(AsBytes(c.bytes));
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find(c.part), std::string::npos) << decoded.error();

    AppMachine::WriteHostFile(journal.file(), c.bytes);
    RecordingFrontend frontend;
    const std::string error = Refusal(frontend);
    EXPECT_NE(error.find(journal.file().string() + " cannot be used: "), std::string::npos)
        << error;
    EXPECT_NE(error.find(c.part), std::string::npos) << error;
    EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), c.bytes);
    EXPECT_TRUE(LinearCopy() == before) << "the machine was changed";
    // Recover shows no box for a refusal; it returns the text, and the application shows it.
    EXPECT_TRUE(frontend.boxes.empty());
  }
  // Files that cannot be a journal, and one that cannot be read at all.
  RecordingFrontend frontend;
  AppMachine::WriteHostFile(journal.file(), good + std::string(JournalFormat::kMaxFileSize, 'x'));
  std::string error = Refusal(frontend);
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  std::filesystem::remove(journal.file());
  // A directory exists under the name but cannot be read as a file, so the message carries the
  // system's own reason.
  std::filesystem::create_directory(journal.file());
  error = Refusal(frontend);
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(journal.file()));
  EXPECT_TRUE(LinearCopy() == before) << "the machine was changed";
}

TEST_F(RecoveryJournalTest, JournalsThatDoNotFitTheMachineAreRefused) {
  const JournalRecord good = RunRecord();
  RunUntilDeath();
  // The shell's PSP, whose environment the master block is.
  const uint16_t shell = McbView::At(Linear(), location().masterSegment - 1u)->owner();
  const uint16_t stranger = SelectorTable::SelectorOf(8000);  // a free entry of the table
  // Sets the environment word in the top PDB. A case that changes the record's selector uses it to
  // keep the two in agreement, so that the check of this word passes and a later one has to
  // refuse.
  auto setTopPdbWord = [&](uint16_t value) {
    ASSERT_TRUE(machine.kernel().WriteWord(location().topPdb, PspView::kEnvironment, value));
  };
  using Change = std::function<void(JournalRecord&)>;
  // A change gets the record to alter, but it may alter the machine's memory instead or as well.
  struct Case {
    std::string name;
    Change change;
    std::string part;
  };
  // The segment cases differ in how they miss: FFF0h lies below the first megabyte's end, but only
  // 256 bytes below it, so a block of 1024 bytes runs past it. A segment one too high looks for
  // the control block inside the master block.
  const Case cases[] = {
      {"capacity not in paragraphs",
       [](JournalRecord& r) {
         // 1000 is not a multiple of 16. The snapshot is resized along with the capacity so that
         // the record stays consistent in itself and can be encoded.
         r.capacity = 1000;
         r.snapshot.resize(1000);
       },
       "no master block's size"},
      {"capacity other than the MCB's",
       [](JournalRecord& r) {
         // 512 is 32 whole paragraphs and passes as a size, so it takes the comparison with the
         // memory control block to refuse it.
         r.capacity = 512;
         r.snapshot.resize(512);
       },
       "holds 1024 bytes, the journal says 512"},
      {"segment 0", [](JournalRecord& r) { r.masterSegment = 0; }, "outside the first megabyte"},
      {"segment past the first megabyte", [](JournalRecord& r) { r.masterSegment = 0xFFF0; },
       "outside the first megabyte"},
      {"no MCB before the block", [](JournalRecord& r) { ++r.masterSegment; },
       "no memory control block"},
      {"the block is no longer its owner's environment",
       [&](JournalRecord&) { Write16le(Linear(), shell * 16u + PspView::kEnvironment, 0x1234); },
       "no longer the environment"},
      {"WIN386's word not at a PSP's offset", [](JournalRecord& r) { *r.win386EnvAddress += 2; },
       "no PSP's environment word"},
      {"WIN386's word in a block that is no PSP",
       [](JournalRecord& r) {
         // This is the master block's own start plus the offset of a PSP's environment word. The
         // offset is right, so the block itself has to be recognised as no PSP.
         r.win386EnvAddress = (r.masterSegment - 1u) * 16u + McbView::kSize + PspView::kEnvironment;
       },
       "no program's PSP"},
      {"WIN386's word holds neither value",
       [&](JournalRecord& r) { Write16le(Linear(), *r.win386EnvAddress, 0x4321); },
       "WIN386's environment word holds 4321"},
      {"another top PDB", [](JournalRecord& r) { r.topPdb = r.windowsEnvSelector; },
       "Windows' top PDB is"},
      {"the top PDB names a stranger", [&](JournalRecord&) { setTopPdbWord(stranger); },
       "the top PDB's environment word holds"},
      {"no master selector", [](JournalRecord& r) { r.masterSelector = 0; },
       "no selector of a run"},
      {"Windows' environment not in the table",
       [&](JournalRecord& r) {
         r.windowsEnvSelector = stranger;
         // Without this the record and the top PDB would disagree, and the case would stop at the
         // previous check.
         setTopPdbWord(stranger);
       },
       "not in the descriptor table"},
      // A journal written by a run that started on a machine already left
      // switched: what it took for Windows' environment is the master block.
      {"Windows' environment is the master block",
       [&](JournalRecord& r) {
         r.windowsEnvSelector = location().masterSelector;
         r.masterSelector = stranger;
       },
       "names the master block itself"},
  };
  const std::vector<uint8_t> dead = LinearCopy();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some changes alter the memory and not the record, so every case starts again from the dead
    // run's state.
    std::copy(dead.begin(), dead.end(), Linear().begin());
    JournalRecord record = good;
    c.change(record);
    const Result<Done> fits = CheckJournalFits(machine.kernel(), record);
    ASSERT_FALSE(fits);
    EXPECT_NE(fits.error().find(c.part), std::string::npos) << fits.error();

    // Write does not check whether a record fits the machine. It also replaces what the previous
    // case left in the other slot, so Recover cannot find that one.
    ASSERT_TRUE(journal.Write(record));
    const std::string bytes = AppMachine::ReadHostFile(journal.file());
    // Taken after the change, since the altered memory belongs to the case and Recover must leave
    // it exactly so.
    const std::vector<uint8_t> before = LinearCopy();
    RecordingFrontend frontend;
    const std::string error = Refusal(frontend);
    EXPECT_NE(error.find(c.part), std::string::npos) << error;
    EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), bytes);
    EXPECT_TRUE(LinearCopy() == before) << "the machine was changed";
  }
  // The journal as written fits the dead run's machine.
  std::copy(dead.begin(), dead.end(), Linear().begin());
  // Shows that the refusals above came from the changes and not from the state the dead run left.
  EXPECT_TRUE(CheckJournalFits(machine.kernel(), good));
}

// Each copy on its own: damage to one leaves the way back in the other, the
// newer good one wins, and a journal of the first build is still read.
TEST_F(RecoveryJournalTest, TheNewerGoodCopyPutsTheDeadRunBack) {
  const JournalRecord good = RunRecord();
  JournalRecord foreign = good;
  // Such a record decodes without an error, so its copy counts as a good one when the newer of the
  // two is chosen.
  ++foreign.masterSegment;  // fits no block of this machine
  const std::string damaged = "CORVJRNL but cut short";
  struct Case {
    std::string name;
    std::string first;   // bytes of the first copy, "" for none
    std::string second;  // of the second
    bool recovered;
  };
  // Damage makes Recover turn to the other copy, but a copy that merely does not fit does not.
  // With a good copy at sequence 4 and one that does not fit at 5, the newer one is taken and the
  // start is refused.
  const Case cases[] = {
      {"the first copy damaged", damaged, JournalFormat::Encode(good, 2, 1), true},
      {"the second copy damaged", JournalFormat::Encode(good, 1, 1), damaged, true},
      {"the second copy gone", JournalFormat::Encode(good, 1, 1), "", true},
      {"the newer copy is the good one", JournalFormat::Encode(foreign, 1, 4),
       JournalFormat::Encode(good, 2, 5), true},
      {"the newer copy does not fit", JournalFormat::Encode(good, 1, 4),
       JournalFormat::Encode(foreign, 2, 5), false},
      {"a journal of the first build", FirstBuildJournal(good), "", true},
      {"both copies damaged", damaged, damaged, false},
  };
  // The state before the run. Each case goes back to it and dies anew, because a successful
  // recovery has changed the memory.
  const std::vector<uint8_t> start = LinearCopy();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(start.begin(), start.end(), Linear().begin());
    RunUntilDeath();
    // The second copy of the case before must not survive into a case that has none; the first is
    // overwritten in every case.
    std::filesystem::remove(journal.store().copyFile());
    AppMachine::WriteHostFile(journal.file(), c.first);
    if (!c.second.empty()) AppMachine::WriteHostFile(journal.store().copyFile(), c.second);
    const std::vector<uint8_t> dead = LinearCopy();
    RecordingFrontend frontend;
    StartupResult<RecoveryJournal::Recovery> recovery =
        journal.Recover(machine.kernel(), machine.machine().image(), frontend);
    ASSERT_EQ(static_cast<bool>(recovery), c.recovered) << (recovery ? "" : recovery.error());
    if (c.recovered) {
      EXPECT_EQ(recovery.value(), RecoveryJournal::Recovery::Recovered);
      machine.ExpectSwitchedOff();
      // The whole block must be as it was before the run, including the byte that RunUntilDeath
      // flipped.
      EXPECT_EQ(machine.State().masterBytes, good.snapshot);
    } else {
      EXPECT_TRUE(LinearCopy() == dead) << "the machine was changed";
    }
  }
}

// Whatever is wrong, the way back is never thrown away: the message names
// the reboot of the machine, never the removal of the journal.
TEST_F(RecoveryJournalTest, RefusalsNameTheRebootAndNeverARemoval) {
  RunUntilDeath();
  // The message must contain the full command with this machine's folder, ready to be typed.
  const std::string reboot = "corvane-machine reboot --machine " + machine.folder().string();
  AppMachine::WriteHostFile(journal.file(), "not a journal");
  RecordingFrontend frontend;
  const std::string damaged = Refusal(frontend);
  std::filesystem::remove(journal.file());
  // The damaged journal is gone now, so this refusal rests on the state of the memory alone.
  const std::string missing = Refusal(frontend);
  for (const std::string& text : {damaged, missing}) {
    EXPECT_NE(text.find(reboot), std::string::npos) << text;
    EXPECT_EQ(text.find("remove"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was changed"), std::string::npos) << text;
  }
  // No journal at all: the run's own selector in the top PDB shows it.
  EXPECT_NE(missing.find("left switched"), std::string::npos) << missing;
  EXPECT_NE(missing.find("Windows' top PDB names selector"), std::string::npos) << missing;
}

TEST_F(RecoveryJournalTest, AMachineLeftSwitchedWithoutAJournalIsNotStarted) {
  RunUntilDeath();
  const std::vector<uint8_t> before = LinearCopy();
  BatchFrontend frontend;
  auto app = MakeApplication(frontend);
  EXPECT_EQ(app->Start(), Application::StartOutcome::Failed);
  ASSERT_EQ(frontend.boxes().size(), 1u);
  EXPECT_NE(frontend.boxes()[0].text.find("corvane-machine reboot"), std::string::npos);
  // The application is destroyed before the comparison, so that whatever its destructor does to
  // the memory would be seen too.
  app.reset();
  EXPECT_TRUE(LinearCopy() == before) << "the machine was changed";
}

TEST_F(RecoveryJournalTest, ARefusedJournalEndsTheStartBeforeAnythingIsChanged) {
  std::string bytes = JournalFormat::Encode(RunRecord());
  // A changed bit in the stored checksum is enough to have the journal refused.
  bytes.back() ^= 0x01;
  RunUntilDeath();
  AppMachine::WriteHostFile(journal.file(), bytes);
  const std::vector<uint8_t> before = LinearCopy();

  BatchFrontend frontend;
  auto app = MakeApplication(frontend);
  EXPECT_EQ(app->Start(), Application::StartOutcome::Failed);
  EXPECT_EQ(app->ExitCode(), kExitStartupFailed);
  // The refusal is shown once, and StartupError must give the same text as the box.
  ASSERT_EQ(frontend.boxes().size(), 1u);
  EXPECT_EQ(frontend.boxes()[0].caption, "Corvane");
  EXPECT_NE(frontend.boxes()[0].text.find(journal.file().string() + " cannot be used"),
            std::string::npos)
      << frontend.boxes()[0].text;
  EXPECT_EQ(app->StartupError(), frontend.boxes()[0].text);
  app.reset();
  EXPECT_EQ(AppMachine::ReadHostFile(journal.file()), bytes);
  EXPECT_TRUE(LinearCopy() == before) << "the machine was changed";
}

TEST_F(RecoveryJournalTest, ARunKeepsItsJournalOnlyWhileItIsSwitched) {
  // How the run ends is a function, so that all the cases share the start, the edit and the checks
  // afterwards.
  struct Case {
    std::string name;
    std::string restoreOnExit;
    std::function<void(Application&)> end;
  };
  // All ends but the last must have removed the journal by the time they return. The last one does
  // nothing and leaves that to the application's destructor.
  const Case cases[] = {
      {"quit", "1", [](Application& app) { app.QuitWithoutQuestion(); }},
      {"end of the session, restored", "1", [](Application& app) { app.EndSession(false); }},
      {"end of the session, edits kept", "0", [](Application& app) { app.EndSession(false); }},
      {"end of the session refused", "0", [](Application& app) { app.EndSession(true); }},
      {"gone without an end", "1", [](Application&) {}},
  };
  const std::vector<uint8_t> start = LinearCopy();
  const std::vector<uint8_t> startMaster = machine.State().masterBytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before the application is made, so that this run can take it up.
    machine.WriteSetting("RestoreOnExit", c.restoreOnExit);
    std::vector<std::string> left;
    {
      BatchFrontend frontend;
      auto app = MakeApplication(frontend);
      ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
      EXPECT_FALSE(HasRecoveryBox(frontend));
      MachineResult<std::optional<JournalCopy>> read = journal.store().Read();
      ASSERT_TRUE(read && read.value()) << "no journal while switched";
      // The snapshot is the master block from before the start, not what the run made of it.
      EXPECT_EQ(read.value()->record.snapshot, startMaster);
      // An edit gives the end of the run something to undo or to keep.
      app->EnterCommand("+C:\\TEMP");
      c.end(*app);
      if (c.name != "gone without an end") {
        EXPECT_FALSE(std::filesystem::exists(journal.file()));
      }
    }
    // The application has been destroyed here, so this also covers the run that had no end of its
    // own.
    EXPECT_FALSE(std::filesystem::exists(journal.file()));
    left = machine.State().masterStrings;
    // Switching off and restoring are separate: the selectors must be back even where the edits
    // stay.
    machine.ExpectSwitchedOff();
    // The next start finds nothing to undo: what the run left stays.
    BatchFrontend frontend;
    auto next = MakeApplication(frontend);
    ASSERT_EQ(next->Start(), Application::StartOutcome::Running);
    EXPECT_FALSE(HasRecoveryBox(frontend));
    next->QuitWithoutQuestion();
    EXPECT_EQ(machine.State().masterStrings, left);
    // The second application goes before the memory is put back, so that nothing its destructor
    // does can reach the next case's start.
    next.reset();
    std::copy(start.begin(), start.end(), Linear().begin());
  }
}

}  // namespace
}  // namespace corvane::testing
