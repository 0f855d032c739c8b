#pragma once
// One running program on a machine: start-up, the run's pieces of the main
// window (WM_CREATE with the DDE registration, WM_CLOSE, WM_QUERYENDSESSION,
// WM_ENDSESSION, WM_TIMER), and the three ways the program ends (the user
// quits, Windows shuts down, start-up fails). Everything the run needs is
// held here: the machine and its KERNEL, the drives, the settings, the
// master environment's location, the master block, Windows' environment
// and the snapshot, the path engine, the undo history, the interpreter, the
// launch bridge, the DDE server, and the window system with the main window
// (src/ui/main/), which holds the mode, the CommandBuffer and the commands.
//
// Start-up switches WIN386, Windows and every task to the master block and
// the end switches them back. Whatever ends the run, the machine is never
// left switched to the master block once the Application is gone: a normal
// end and a failure after the switch both switch off and put the start-up
// environment back (the destructor does so if nothing else did); only the
// end of the Windows session leaves the master block as RestoreOnExit says.
// A run that dies without any of these (SIGKILL, a crash of the host) is
// undone by the next start from the recovery journal (RecoveryJournal.h),
// which exists from just before the adopt until the run has put things back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DdeServer.h"
#include "app/ExitCodes.h"
#include "app/ForwardCommandLine.h"
#include "app/InstanceLock.h"
#include "app/RecoveryJournal.h"
#include "app/WatchServer.h"
#include "command/CommandBuffer.h"
#include "env/EnvChanges.h"
#include "env/EnvContext.h"
#include "env/MasterEnvLocator.h"
#include "platform/dos/PendingSaves.h"
#include "settings/SettingsStore.h"
#include "ui/frontend/FrontendScreen.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/main/MainWindow.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

struct CommandInterpreter;
class DosFileSystem;
class EnvironmentBlock;
class LaunchBridge;
class Launcher;
class MessageLoop;
class MachineFolder;
class Ddeml;
class MachineKernel;
class MessageLoop;
class UndoHistory;
struct PathEngine;

// The exit question.
constexpr std::string_view kExitQuestionText =
    "Quit Corvane and reset Windows environment to original ?";
constexpr std::string_view kExitQuestionCaption = "Corvane 1.31";
// Failures of start-up that have no message of their own.
constexpr std::string_view kStartupCaption = "Corvane";
constexpr std::string_view kNoSnapshotText =
    "Not enough memory for the copy of the master environment; nothing was changed.";
constexpr std::string_view kNoClassesText =
    "The window classes cannot be registered; nothing was changed.";
constexpr std::string_view kNoWindowText =
    "The main window cannot be created; the environment has been put back.";
constexpr std::string_view kMasterOutsideText =
    "The master environment lies outside the machine's memory; nothing was changed.";

// Start-up words that do not fit the CommandBuffer are dropped whole; %s
// names them.
constexpr std::string_view kWordsDroppedText =
    "\r\nCorvane: the command line takes 1023 characters; these start-up words were not run: %s";

// The start-up command's forms, by AutowinPth; %s is DefaultDirectory.
constexpr std::string_view kAutowinInsert = "^@%s\\autowin.pth ";
constexpr std::string_view kAutowinAdd = "+@%s\\autowin.pth ";
constexpr std::string_view kAutowinReplace = "@%s\\autowin.pth ";

struct ApplicationOptions {
  // The machine's folder; none for the default machine (made on first use).
  std::optional<std::filesystem::path> machineFolder;
  // The program's own command line, run after autowin.pth: its words.
  std::vector<std::string> commandWords;
  // The help file's path; empty: the one installed with the running program
  // (platform/io/ProgramFiles.h), never one found from argv[0] or the
  // current folder.
  std::string helpFile;
  // The message loop the DDE server is served on; without one the run has
  // no DDE server.
  MessageLoop* loop = nullptr;
  // How long a second copy waits for the running one to register.
  unsigned forwardWaitMs = kForwardWaitMs;
  // Whether a second copy without WORDS forwards its empty command line (as
  // the window and the console do: it shows the path in the running copy);
  // batch forwards none and says so.
  bool forwardWithoutWords = true;
  // Called once this copy holds the machine (before anything of it is read
  // or changed): what the front end says only when it is the running copy.
  std::function<void()> onRunningCopy = nullptr;
};

// The start-up command: the autowin.pth form of AutowinPth and the words of
// the command line, as many as fit the CommandBuffer whole; the others are
// dropped, in order.
struct StartupCommandText {
  std::string command;
  std::vector<std::string> dropped;
};

class Application : public UserActions,
                    public RunView,
                    private DdeServerWindow,
                    private WatchServerPort {
 public:
  enum class StartOutcome {
    Running,    // the start-up command has run; the program waits for input
    Failed,     // after its message box; nothing on the machine was changed
    Forwarded,  // another copy holds the machine: the command line went to it
                // (or could not), and nothing of the machine was touched
  };

  Application(FrontendScreen& view, ApplicationOptions options);
  // Ends a run that nothing else ended: switches off and restores.
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The whole start-up: machine, version and mode check, the single-copy
  // lock, the recovery of a run that died switched, settings, locate,
  // snapshot, the recovery journal, adopt, switch on, the main window and
  // its start-up command.
  StartOutcome Start();

  static StartupCommandText StartupCommand(const SettingsStore& settings,
                                           const std::vector<std::string>& words);

  // WM_CLOSE: Captive, the exit question, then the window goes and the
  // message loop ends.
  void WmClose();
  // WM_QUERYENDSESSION: switch off and restore, or (RestoreOnExit 0) keep
  // the edited block without "windir"; the result is TRUE.
  bool WmQueryEndSession();

  // UserActions.
  std::optional<std::string> EnterCommand(std::string_view text) override;
  void ClickMode() override;
  void Exit() override;
  void EndSession(bool refused) override;
  void QuitWithoutQuestion() override;
  void Settle() override;
  MainWindow* Window() override;
  DialogCommands* Dialogs() override;
  DosFileSystem* DosFiles() override { return dos_.get(); }
  void TimerTick() override;

  // RunView.
  Mode CurrentMode() const override { return main_.mode(); }
  std::vector<std::string> EnvironmentStrings() const override;
  MemoryLock* MachineMemoryLock() const override;
  std::vector<UndoEntry> UndoEntries() const override;
  bool Exited() const override;
  std::string StartupError() const override { return startupError_; }
  std::vector<LaunchedProgram> Launches() const override;
  void ForgetLaunches() override;
  std::string ChangesReport() override;
  std::vector<std::string> Which(std::string_view name) override;
  std::string ShadowsReport() override;

  // Looks for changes of the master block since the last look: those of
  // the run's own commands are the source's (the innermost scope of a
  // change), the others are another program's, said by the notes of our
  // tools, shown to the front end and the window refreshed for them. Every
  // change goes into the log and to the links of CorvaneWatch.
  void NoticeChanges();
  const ChangeLog& changeLog() const { return changeLog_; }

  // WinExec on the machine, for the run's own starts (the Open dialog's
  // Edit button): the result below 32 on failure, else the instance handle.
  // The start is among the Launches.
  uint16_t WinExec(std::string_view commandLine, uint16_t show);

  // Start-up's SetTimer: the launch timer, id 1 of the main window, with the
  // poll interval (WXPriority x 100 ms) on the loop the run goes on in.
  void SetLaunchTimer(MessageLoop& loop);
  std::vector<DdeTransaction> TakeDdeTransactions(std::size_t& leftOut) override;
  ForwardState Forwarding() const override;

  // The exit code of the run: 0 after a quit, the end of the session or a
  // command line forwarded, else kExitStartupFailed or the forwarding's
  // (ProgramOptions.h).
  int ExitCode() const;

  const std::filesystem::path& machineFolder() const { return machineFolder_; }
  const SettingsStore& settings() const { return settings_; }
  const MasterEnvLocation& location() const { return location_; }
  const std::string& commandBuffer() const { return main_.commandBuffer(); }
  bool switchedOn() const { return switchedOn_; }
  // Where later pieces plug in: the main window's object and its windows.
  MainWindow& mainWindow() { return main_; }
  WindowSystem& windows() { return windows_; }
  // The main window's caption as the DDE server last set it (empty before).
  const std::string& caption() const { return caption_; }
  // Why the DDE service could not be registered (the run goes on without
  // it); empty when it was, or when the run has no loop.
  const std::string& ddeError() const { return ddeError_; }
  // Where the help file was looked for when it is nowhere; empty otherwise.
  const std::string& helpFileMissing() const { return helpFileMissing_; }
  const std::optional<ForwardOutcome>& forwardOutcome() const { return forward_; }
  std::optional<long> RunningCopyPid() const override { return runningCopyPid_; }

 private:
  StartOutcome Fail(std::string_view text, std::string_view caption);
  StartOutcome Fail(const corvane::StartupError& error);
  // After each message handled: a posted quit ends the message loop.
  void EndOfMessage();
  // After the message loop: switch off, restore, free the snapshot.
  void FinishRun();
  // The run has put things back: its writes reach the image file, then the
  // recovery journal goes.
  void EndJournal();
  void CloseWindow();
  void InstallHandlers();
  LRESULT WmCreate();
  // The launch timer's tick: the launch bridge's poll.
  LRESULT WmTimer(WPARAM id);
  void SetCommandBuffer(std::string_view text) override;
  std::string CommandBuffer() const override;
  // The DDE server's port of the main window.
  void SetCaption(std::string_view text) override;
  void FlashCaption(bool invert) override;
  void SetCommandEditText(std::string_view text) override;
  void RunCommand(unsigned command) override;
  std::optional<std::string> FindVariableString(std::string_view name) override;
  void AppendTranscript(std::string_view text) override;
  void RegisterDde();
  void UnregisterDde();
  void ExecuteFrom(long pid) override;
  // WatchServerPort.
  std::string ChangesText() override { return ChangesReport(); }
  void TransactionArrived() override { NoticeChanges(); }
  void RunChangeScope(MainWindow::ChangeKind kind, std::string_view text,
                      const std::function<void()>& run);
  void Notice(const ChangeSource* own);
  std::uint32_t ChangeCount() const;
  // PATH's value in the master block now.
  std::string CurrentPath() const;

  FrontendScreen& view_;
  ApplicationOptions options_;
  WindowSystem windows_;
  MainWindow main_;

  std::filesystem::path machineFolder_;
  std::unique_ptr<MachineFolder> machine_;
  std::unique_ptr<MachineKernel> kernel_;
  std::optional<MachineLock> lock_;
  std::optional<PendingSaves::Scope> pendingSaves_;
  std::optional<RecoveryJournal> journal_;
  std::unique_ptr<DosFileSystem> dos_;
  SettingsStore settings_;
  MasterEnvLocation location_;
  std::vector<uint8_t> snapshotBytes_;
  std::unique_ptr<EnvironmentBlock> master_;
  std::unique_ptr<EnvironmentBlock> windowsEnv_;
  std::unique_ptr<EnvironmentBlock> snapshot_;
  std::unique_ptr<DialogCommands> dialogs_;
  std::unique_ptr<EnvContext> env_;
  std::unique_ptr<PathEngine> engine_;
  std::unique_ptr<UndoHistory> history_;
  std::unique_ptr<CommandInterpreter> interpreter_;
  std::unique_ptr<Launcher> launcher_;
  std::unique_ptr<LaunchBridge> bridge_;
  std::unique_ptr<Ddeml> ddeml_;
  std::unique_ptr<DdeServer> ddeServer_;
  std::unique_ptr<WatchServer> watchServer_;
  EnvWatch envWatch_;
  ChangeLog changeLog_;
  bool watching_ = false;  // from the adopt on
  // The sources of the changes being made, innermost last.
  std::vector<ChangeSource> scopes_;
  long ddePeer_ = 0;
  bool ddeExecute_ = false;
  bool startingUp_ = false;
  bool noticing_ = false;
  std::string ddeError_;
  std::string helpFileMissing_;
  std::string caption_;
  std::optional<ForwardOutcome> forward_;
  // A second copy: the process that held the machine (none when unknown).
  std::optional<long> runningCopyPid_;

  std::optional<StartOutcome> outcome_;
  std::string startupError_;
  bool snapshotTaken_ = false;  // the run has something to put back
  bool switchedOn_ = false;
  bool finished_ = false;      // the steps after the message loop are done
  bool sessionEnded_ = false;  // Windows ended: the program ends without them
};

}  // namespace corvane
