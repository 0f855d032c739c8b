// The Application in this process on a temporary machine: the start-up
// command's text, and what is left when a run ends in other ways than the
// front ends' own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "app/ExitCodes.h"
#include "app/InstanceLock.h"
#include "app/ProgramOptions.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/image/MemoryLock.h"
#include "support/PollLoop.h"
#include "support/ServeWhile.h"
#include "ui/batch/BatchFrontend.h"

namespace corvane::testing {
namespace {

TEST(StartupCommandTest, FormsFromAutowinPthAndTheCommandLine) {
  using Words = std::vector<std::string>;
  struct Case {
    std::string autowinPth;
    std::string defaultDirectory;
    Words words;
    std::string command;
    Words dropped;
  };
  const std::string long1020(1020, 'x');
  const Case cases[] = {
      {"add", "C:\\PTH", {"/D"}, "+@C:\\PTH\\autowin.pth /D", {}},
      {"INSERT", "C:\\PTH", {}, "^@C:\\PTH\\autowin.pth ", {}},
      {"rePlace", "D:\\X", {"+C:\\A", "-C:\\B"}, "@D:\\X\\autowin.pth +C:\\A -C:\\B", {}},
      {"OFF", "C:\\PTH", {}, "", {}},
      {"OFF", "C:\\PTH", {"/D"}, "/D", {}},
      {"INSERTX", "C:\\PTH", {"/D"}, "/D", {}},  // compared whole
      {"OFF", "C:\\PTH", {std::string(kCommandRoom, 'x')}, std::string(kCommandRoom, 'x'), {}},
      // A word that does not fit is dropped whole, with every word after it.
      {"OFF", "C:\\PTH", {"+C:\\A", long1020, "-C:\\B"}, "+C:\\A", {long1020, "-C:\\B"}},
      {"ADD",
       "C:\\PTH",
       {std::string(2000, 'y')},
       "+@C:\\PTH\\autowin.pth ",
       {std::string(2000, 'y')}},
      // The command line ends at a zero byte.
      {"ADD", "C:\\PTH", {std::string("/D\0/C", 5), "/X"}, "+@C:\\PTH\\autowin.pth /D", {}},
  };
  for (const Case& c : cases) {
    SettingsStore settings;
    settings.autowinPth = c.autowinPth;
    settings.defaultDirectory = c.defaultDirectory;
    StartupCommandText startup = Application::StartupCommand(settings, c.words);
    EXPECT_EQ(startup.command, c.command) << c.autowinPth;
    EXPECT_EQ(startup.dropped, c.dropped) << c.autowinPth;
  }
}

// Each test gets a machine of its own. It outlives the applications, which are locals of the test
// bodies, so the memory can still be read after an application is gone.
class ApplicationTest : public ::testing::Test {
 protected:
  // The front end is taken by reference and must outlive the application: the tests declare it
  // first, so that it is destroyed last. The word is handed over as one argument even when it
  // holds spaces, as "/X +." does.
  std::unique_ptr<Application> Make(BatchFrontend& frontend, std::string word = {}) {
    std::vector<std::string> words;
    // An empty word stands for an empty command line, not for one empty argument.
    if (!word.empty()) words.push_back(std::move(word));
    return std::make_unique<Application>(
        frontend, ApplicationOptions{machine.folder(), std::move(words), "corvane", nullptr});
  }

  AppMachine machine;
};

// The inner block ends without Exit, EndSession or QuitWithoutQuestion, so only the destruction of
// the application can put the machine back.
TEST_F(ApplicationTest, ARunThatNobodyEndedIsPutBackWhenItGoes) {
  MachineState start = machine.State();
  {
    BatchFrontend frontend;
    auto app = Make(frontend, "+C:\\TEMP");
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    EXPECT_TRUE(app->switchedOn());
    machine.ExpectSwitchedOn();
  }
  machine.ExpectSwitchedOff();
  EXPECT_EQ(machine.State().masterBytes, start.masterBytes);
  // A plain comparison, so that a failure says the memory differs without printing its bytes.
  EXPECT_TRUE(machine.State().firstMegabyte == start.firstMegabyte);
}

// A machine of an earlier build: its folder as the umask made it, no boot
// state in its image. The first start puts both right and says so once;
// its machine.ini, as its user edited it, is never rewritten.
TEST_F(ApplicationTest, AMachineOfAnEarlierBuildIsPutRightOnceWithANote) {
  const std::filesystem::path ini = machine.folder() / "machine.ini";
  std::string edited;
  {
    std::ifstream in(ini, std::ios::binary);
    edited.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  edited += "; my own note\r\n[Extra]\r\nkey = value with  spaces\r\n";
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << edited;
  const auto written = std::filesystem::last_write_time(ini);
  std::filesystem::permissions(
      machine.folder(), std::filesystem::perms::group_read | std::filesystem::perms::others_read,
      std::filesystem::perm_options::add);
  auto header = machine.machine().image().Bytes().subspan(kBootStateOffset, 0x200);
  std::fill(header.begin(), header.end(), uint8_t{0});
  for (const bool first : {true, false}) {
    BatchFrontend frontend;
    auto app = Make(frontend);
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    std::vector<std::string> notes;
    for (const auto& box : frontend.boxes()) notes.push_back(box.text);
    if (first) {
      ASSERT_EQ(notes.size(), 2u);
      EXPECT_NE(notes[0].find("made private"), std::string::npos) << notes[0];
      EXPECT_NE(notes[1].find("earlier build"), std::string::npos) << notes[1];
    } else {
      EXPECT_TRUE(notes.empty());
    }
    app->QuitWithoutQuestion();
  }
  auto kept = LoadBootState(machine.machine().image());
  ASSERT_TRUE(kept && kept.value());
  std::ifstream in(ini, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            edited);
  EXPECT_EQ(std::filesystem::last_write_time(ini), written);
}

TEST_F(ApplicationTest, ASettingsFileThatCannotBeReadIsReportedOnceInABox) {
  // A directory in the file's place cannot be read by any user. Permission bits would not do,
  // since they do not stop root.
  std::filesystem::remove(machine.machine().settingsFile());
  std::filesystem::create_directory(machine.machine().settingsFile());
  BatchFrontend frontend;
  auto app = Make(frontend);
  ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
  ASSERT_EQ(frontend.boxes().size(), 1u);
  EXPECT_EQ(frontend.boxes()[0].caption, "Corvane");
  // The text must name the file by its host path and give the system's own reason.
  EXPECT_NE(frontend.boxes()[0].text.find(machine.machine().settingsFile().string() +
                                          " cannot be used: Is a directory"),
            std::string::npos)
      << frontend.boxes()[0].text;
  // The run goes on with the defaults.
  EXPECT_EQ(app->settings().autowinPth, "INSERT");
  EXPECT_TRUE(app->switchedOn());
}

// The start-up makes DefaultDirectory the current directory ('+.' adds it);
// one that is missing leaves the root.
TEST_F(ApplicationTest, TheStartupEntersTheDefaultDirectory) {
  // The first of a pair is the setting, the second the directory that '+.' must then add.
  // AppMachine makes C:\PTH but no C:\NOWHERE.
  const std::pair<const char*, const char*> cases[] = {{"C:\\PTH", "C:\\PTH"},
                                                       {"C:\\NOWHERE", "C:\\"}};
  for (const auto& [directory, entered] : cases) {
    SCOPED_TRACE(directory);
    machine.WriteSetting("DefaultDirectory", directory);
    // Without autowin.pth only the words below shape the path.
    machine.WriteSetting("AutowinPth", "OFF");
    machine.WriteSetting("Invalid", "OFF");
    BatchFrontend frontend;
    // "/X" empties the path before "+." adds to it, so PATH must be exactly the directory entered,
    // with no C:\DOS left.
    auto app = Make(frontend, "/X +.");
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    const std::vector<std::string> strings = app->EnvironmentStrings();
    EXPECT_NE(std::find(strings.begin(), strings.end(), std::string("PATH=") + entered),
              strings.end());
    app->QuitWithoutQuestion();
  }
}

// RestoreOnExit is 0, so the edited environment has to stay in the master block, while the
// pointers to it are switched back all the same.
TEST_F(ApplicationTest, TheEndOfTheSessionIsFinal) {
  machine.WriteSetting("RestoreOnExit", "0");
  machine.WriteSetting("LowerCase", "OFF");
  std::vector<std::string> kept;
  {
    BatchFrontend frontend;
    auto app = Make(frontend);
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    app->EndSession(false);
    EXPECT_TRUE(app->Exited());
    // The setting was OFF at the start; the end of the session leaves it ON.
    EXPECT_EQ(app->settings().lowerCase, "ON");
    // Taken after the end of the session, so these are the strings DOS goes on with. They are
    // compared below with a refused command's result and then with the master block itself.
    kept = app->EnvironmentStrings();
    // Nothing more reaches it once the session has ended.
    app->EnterCommand("+C:\\TEMP");
    EXPECT_EQ(app->EnvironmentStrings(), kept);
    EXPECT_EQ(app->ExitCode(), kExitNormal);
  }
  // Going away does not put the start-up environment back.
  EXPECT_EQ(machine.State().masterStrings, kept);
  machine.ExpectSwitchedOff();
}

// Captive holds against both ways the user has of closing, the Exit call and the /EXIT switch, but
// must not hold up the end of the session.
TEST_F(ApplicationTest, CaptiveRefusesTheCloseButNotTheEndOfTheSession) {
  machine.WriteSetting("Captive", "1");
  BatchFrontend frontend;
  auto app = Make(frontend);
  ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
  app->Exit();
  app->EnterCommand("/EXIT");
  EXPECT_FALSE(app->Exited());
  // The close is refused silently: not even the exit question is asked.
  EXPECT_TRUE(frontend.boxes().empty());
  app->EndSession(false);
  EXPECT_TRUE(app->Exited());
  // The application still exists here, so it was EndSession that switched the machine off, not the
  // destructor.
  machine.ExpectSwitchedOff();
}

TEST_F(ApplicationTest, TheCommandBufferHoldsWhatTheCommandsLeaveInIt) {
  BatchFrontend frontend;
  auto app = Make(frontend);
  ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
  // The start is in PATH mode; one click changes to SET, where a line is an assignment.
  app->ClickMode();
  ASSERT_EQ(app->CurrentMode(), Mode::Set);
  // The assignment upper-cases the name in place and the text stays.
  app->EnterCommand("temp=C:\\X");
  EXPECT_EQ(app->commandBuffer(), "TEMP=C:\\X");
  // A removal cuts the text at its '='.
  app->EnterCommand("temp=");
  EXPECT_EQ(app->commandBuffer(), "TEMP");
  std::vector<std::string> strings = app->EnvironmentStrings();
  // Counts the strings that begin with "TEMP=": the removal takes the whole variable out and does
  // not leave it with an empty value.
  EXPECT_EQ(std::count_if(strings.begin(), strings.end(),
                          [](const std::string& s) { return s.rfind("TEMP=", 0) == 0; }),
            0);
  // The edit box takes at most 1023 characters: a longer line is refused,
  // not run cut.
  EXPECT_FALSE(app->EnterCommand(std::string(kCommandRoom, 'y')));
  EXPECT_EQ(app->commandBuffer(), std::string(kCommandRoom, 'y'));
  // EnterCommand answers true for the line it refuses and false for the one it takes. The buffer
  // keeps the last accepted text, here the 'y' line of exactly kCommandRoom characters.
  EXPECT_TRUE(app->EnterCommand(std::string(kCommandRoom + 1, 'z')));
  EXPECT_EQ(app->commandBuffer(), std::string(kCommandRoom, 'y'));
}

// A second copy while the lock is held, where no copy serves DDE: it says
// so, gives its own exit code and touches nothing of the machine.
TEST_F(ApplicationTest, ASecondCopyThatCannotForwardSaysWhyAndTouchesNothing) {
  // The test itself holds the lock, which looks to a new copy like a running one. As nobody serves
  // DDE, forwarding must fail.
  StartupResult<MachineLock> held = InstanceLock::Acquire(machine.folder());
  ASSERT_TRUE(held);
  MachineState start = machine.State();
  struct Case {
    std::string commandLine;
    ForwardOutcome outcome;
    int exitCode;
    std::string_view box;
  };
  // Neither case has a server, so the second also shows that a line of 128 characters is refused
  // for its length rather than for the missing server.
  const Case cases[] = {
      {"+C:\\B", ForwardOutcome::NoServer, kExitForwardNoServer, kNoServerText},
      {std::string(128, 'x'), ForwardOutcome::TooLong, kExitForwardTooLong, kForwardTooLongText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    BatchFrontend frontend;
    ApplicationOptions options{machine.folder(), {c.commandLine}, "corvane"};
    // Nobody will answer, so a short wait keeps the test quick.
    options.forwardWaitMs = 100;
    Application app(frontend, options);
    // Forwarded says only that this copy did not become the running one. Whether the line arrived
    // is told by forwardOutcome and Forwarding.
    EXPECT_EQ(app.Start(), Application::StartOutcome::Forwarded);
    EXPECT_TRUE(app.Exited());
    EXPECT_EQ(app.forwardOutcome(), c.outcome);
    EXPECT_EQ(app.Forwarding(), ForwardState::NotForwarded);
    EXPECT_EQ(app.ExitCode(), c.exitCode);
    ASSERT_EQ(frontend.boxes().size(), 1u);
    EXPECT_EQ(frontend.boxes()[0].text, c.box);
    EXPECT_EQ(frontend.boxes()[0].caption, "Corvane");
    EXPECT_EQ(frontend.boxes()[0].style, MB_ICONEXCLAMATION);
    EXPECT_EQ(app.StartupError(), c.box);
  }
  EXPECT_TRUE(machine.State().firstMegabyte == start.firstMegabyte);
}

// Both copies live in this process: the running one is served by the loop while the second one
// starts and waits for its answer.
TEST_F(ApplicationTest, ASecondCopyForwardsItsCommandLineToTheRunningOne) {
  PollLoop loop;
  BatchFrontend first;
  ApplicationOptions options{machine.folder(), {}, "corvane"};
  options.loop = &loop;
  Application running(first, options);
  ASSERT_EQ(running.Start(), Application::StartOutcome::Running);
  EXPECT_EQ(running.ddeError(), "");
  EXPECT_TRUE(std::filesystem::exists(machine.folder() / "dde" / "CORVANE"));
  running.ClickMode();  // SET mode: a forwarded line still runs as a path command line
  std::size_t leftOut = 0;
  // Taking the transactions empties the list, so the later call returns just those of the second
  // copy.
  running.TakeDdeTransactions(leftOut);

  BatchFrontend second;
  // Stays empty if the copy never gets as far as its exit code, and then the comparison below
  // fails.
  std::optional<int> exitCode;
  // The running copy answers only while its loop is served, so the loop has to turn for as long as
  // the second copy is at work.
  ServeWhile(loop, [&] {
    Application copy(second, ApplicationOptions{machine.folder(), {"+C:\\TEMP"}, "corvane"});
    EXPECT_EQ(copy.Start(), Application::StartOutcome::Forwarded);
    EXPECT_EQ(copy.Forwarding(), ForwardState::Forwarded);
    exitCode = copy.ExitCode();
  });
  EXPECT_EQ(exitCode, kExitNormal);
  EXPECT_TRUE(second.boxes().empty());
  std::vector<std::string> strings = running.EnvironmentStrings();
  EXPECT_NE(std::find_if(strings.begin(), strings.end(),
                         [](const std::string& s) {
                           // The directory must be the last on the path: in SET mode's own terms
                           // "+C:\TEMP" has no '=' and would have changed nothing.
                           return s.rfind("PATH=", 0) == 0 && s.ends_with(";C:\\TEMP");
                         }),
            strings.end());
  EXPECT_EQ(running.caption(), "+C:\\TEMP");
  std::vector<DdeTransaction> served = running.TakeDdeTransactions(leftOut);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[0].type, "connect");
  EXPECT_EQ(served[1].type, "execute");
  EXPECT_EQ(served[1].data, "+C:\\TEMP");
  EXPECT_EQ(served[1].answer, "DDE_FACK");

  // The service goes with the run.
  running.QuitWithoutQuestion();
  EXPECT_FALSE(std::filesystem::exists(machine.folder() / "dde" / "CORVANE"));
}

TEST(InstanceLockTest, OneHolderAtATimeAndGoneWithIt) {
  AppMachine machine;
  // Tries to take the lock and gives it back on return. An empty result means that the lock was
  // free.
  auto ending = [&](const std::filesystem::path& folder) {
    StartupResult<MachineLock> lock = InstanceLock::Acquire(folder);
    return lock ? std::optional<StartupError::Ending>() : lock.failure().ending;
  };
  {
    StartupResult<MachineLock> first = InstanceLock::Acquire(machine.folder());
    ASSERT_TRUE(first);
    EXPECT_EQ(ending(machine.folder()), StartupError::Ending::AlreadyRunning);
    // Moving the lock must carry the hold along: it is neither released by the move nor by the
    // emptied object, and ends with the new owner at the end of the block.
    MachineLock moved = std::move(first).value();
    EXPECT_EQ(ending(machine.folder()), StartupError::Ending::AlreadyRunning);
  }
  EXPECT_EQ(ending(machine.folder()), std::nullopt);
  // A folder that does not exist gives no place for the lock file. That is a failure of its own
  // and must not be taken for a running copy.
  StartupResult<MachineLock> nowhere = InstanceLock::Acquire(machine.root() / "no" / "such");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.failure().ending, StartupError::Ending::Failed);
  EXPECT_NE(nowhere.error().find("corvane.lock"), std::string::npos);
}

// A front end that notes whether another process could take the machine's
// memory lock while the program changes its windows and while a box waits.
class LockWatchingFrontend : public BatchFrontend {
 public:
  explicit LockWatchingFrontend(std::filesystem::path lockFile) : lockFile_(std::move(lockFile)) {}
  void Changed(HWND window, WindowChange change) override {
    freeWhileChanging.push_back(Free());
    BatchFrontend::Changed(window, change);
  }
  void ShowModal(WindowSystem& windows, HWND dialog) override {
    freeWhileBox.push_back(Free());
    BatchFrontend::ShowModal(windows, dialog);
  }
  std::vector<bool> freeWhileChanging, freeWhileBox;

 private:
  bool Free() const {
    // flock belongs to the open file, not to the process. Opening the file anew makes this try
    // conflict with the program's lock even though both are in one process.
    const int fd = open(lockFile_.c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing also gives up the lock if the try got it, so the look itself leaves nothing held.
    if (fd >= 0) close(fd);
    return free;
  }
  std::filesystem::path lockFile_;
};

TEST_F(ApplicationTest, CommandsHoldTheMemoryLockAndBoxesGiveItUp) {
  LockWatchingFrontend frontend(machine.folder() / kMemoryLockName);
  auto app = Make(frontend);
  ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
  // Forgets the changes made during the start-up; only those of the command count.
  frontend.freeWhileChanging.clear();
  app->EnterCommand("+C:\\TEMP");
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(frontend.freeWhileChanging.empty());
  for (bool free : frontend.freeWhileChanging) EXPECT_FALSE(free);
  app->Exit();  // the exit question
  ASSERT_EQ(frontend.freeWhileBox.size(), 1u);
  // While the question waits for its answer, another process can work on the machine.
  EXPECT_TRUE(frontend.freeWhileBox[0]);
  EXPECT_TRUE(app->Exited());
}

}  // namespace
}  // namespace corvane::testing
