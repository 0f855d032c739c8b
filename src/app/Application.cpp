#include "app/Application.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>
#include <thread>
#include <utility>

#include "app/ExitCodes.h"
#include "app/LaunchBridge.h"
#include "app/ProgramOptions.h"
#include "app/VersionCheck.h"
#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "env/EnvironmentBlock.h"
#include "env/TaskEnvSwitch.h"
#include "path/PathEngine.h"
#include "path/Shadows.h"
#include "platform/HostProcess.h"
#include "platform/dde/Ddeml.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/ProgramSearch.h"
#include "platform/exec/WinExec.h"
#include "platform/io/ProgramFiles.h"
#include "platform/loop/MessageLoop.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/EnvChangeNotes.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/image/BootState.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/text/Format.h"
#include "setmode/SetMode.h"
#include "ui/dialogs/DialogCommands.h"
#include "ui/main/ButtonBar.h"

namespace corvane {
namespace {

// The pid of the copy that holds the machine, as the kernel's lock table
// names it; none when nobody holds it or the table cannot tell.
std::optional<long> RunningCopyOf(const std::filesystem::path& machineFolder) {
  auto holder = MachineLock::FindHolder(machineFolder);
  if (!holder || holder->pid <= 0) return std::nullopt;
  return holder->pid;
}

constexpr std::string_view kDdeNotRegisteredText =
    "the DDE service Corvane cannot be registered; the program runs without it. Its folder: ";
// ExitWarning is compared with case here, unlike every other switch.
constexpr std::string_view kExitWarningOff = "OFF";
constexpr std::string_view kWindirName = "windir";
constexpr std::string_view kLowerCaseOn = "ON";
// How often a second copy with nothing to forward looks for the holder of
// the machine before it says that it does not know it.
constexpr int kHolderLooks = 200;
constexpr auto kHolderLookPause = std::chrono::milliseconds(5);
constexpr std::string_view kBridgeProgram = "corvane launch bridge";
constexpr std::string_view kWatchNotRegisteredText =
    "the DDE service CorvaneWatch cannot be registered; the program runs without it. Its folder: ";

// Who made a change that no command of this run made: the newest note of
// our tools that names the variable (or names none: all of them).
ChangeSource SourceOf(const std::string& name, const std::vector<EnvChangeNote>& notes) {
  ChangeSource source;
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    bool names = note->names.empty();
    for (const std::string& noted : note->names) names = names || EqualsIgnoringCase(noted, name);
    if (!names) continue;
    source.kind =
        note->program == "corvane-dos" ? ChangeSource::Kind::DosSession : ChangeSource::Kind::Tool;
    source.pid = note->pid;
    source.program = note->program;
    return source;
  }
  return source;
}

// The command line as one text, for forwarding it to the running copy.
std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line.push_back(' ');
    line.append(word);
  }
  return line;
}

}  // namespace

Application::Application(FrontendScreen& view, ApplicationOptions options)
    : view_(view), options_(std::move(options)), windows_(view, options_.loop), main_(windows_) {
  InstallHandlers();
  view_.Attach(main_);
}

Application::~Application() {
  // A run that ends here (an exception, or a front end that stopped without
  // quitting) still puts everything back.
  try {
    if (snapshotTaken_ && !finished_ && !sessionEnded_) FinishRun();
  } catch (...) {
  }
  view_.Detach();
}

void Application::InstallHandlers() {
  main_.SetMessageHandler(WM_CREATE, [this](HWND, UINT, WPARAM, LPARAM) { return WmCreate(); });
  main_.SetMessageHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) {
    WmClose();
    return 0;
  });
  main_.SetMessageHandler(WM_QUERYENDSESSION, [this](HWND, UINT, WPARAM, LPARAM) {
    return WmQueryEndSession() ? TRUE : FALSE;
  });
  main_.SetMessageHandler(WM_ENDSESSION, [this](HWND, UINT, WPARAM ending, LPARAM) {
    // The session ends: the program ends with it, without the steps after
    // the message loop.
    if (ending) {
      sessionEnded_ = true;
      UnregisterDde();
    }
    return 0;
  });
  main_.SetMessageHandler(WM_TIMER, [this](HWND, UINT, WPARAM id, LPARAM) { return WmTimer(id); });
  main_.SetRequestListener([this](WindowRequest request) { view_.WindowRequested(request); });
  main_.SetChangeScope(
      [this](MainWindow::ChangeKind kind, std::string_view text, const std::function<void()>& run) {
        RunChangeScope(kind, text, run);
      });
}

std::uint32_t Application::ChangeCount() const {
  return machine_->image().Header().envChangeCount();
}

void Application::RunChangeScope(MainWindow::ChangeKind kind, std::string_view text,
                                 const std::function<void()>& run) {
  ChangeSource source;
  source.text = std::string(text);
  if (kind == MainWindow::ChangeKind::CommandLine && ddeExecute_) {
    ddeExecute_ = false;
    source.kind = ChangeSource::Kind::DdeExecute;
    source.pid = ddePeer_;
    source.program = HostProcessName(ddePeer_);
  } else if (kind == MainWindow::ChangeKind::CommandLine) {
    source.kind = ChangeSource::Kind::CommandLine;
    if (!startingUp_) source.frontend = view_.FrontendName();
  } else if (kind == MainWindow::ChangeKind::Undo) {
    source.kind = ChangeSource::Kind::Undo;
  } else {
    source.kind = ChangeSource::Kind::Menu;
  }
  // A change within another is the outer one's (a command line the undo
  // dialog runs again), unless the outer is a menu command, which names
  // less, or the inner is a DDE execute served while a dialog waits.
  const bool nested = !scopes_.empty();
  if (nested && scopes_.back().kind != ChangeSource::Kind::Menu &&
      source.kind != ChangeSource::Kind::DdeExecute) {
    run();
    return;
  }
  std::optional<ChangeSource> outer;
  if (nested) outer = scopes_.back();
  Notice(outer ? &*outer : nullptr);
  scopes_.push_back(source);
  struct Pop {
    std::vector<ChangeSource>& scopes;
    ~Pop() { scopes.pop_back(); }
  };
  {
    Pop pop{scopes_};
    run();
  }
  Notice(&source);
}

void Application::NoticeChanges() {
  if (!scopes_.empty()) {
    ChangeSource inner = scopes_.back();
    return Notice(&inner);
  }
  Notice(nullptr);
}

void Application::Notice(const ChangeSource* own) {
  if (!watching_ || !master_ || noticing_ || finished_ || sessionEnded_) return;
  noticing_ = true;
  struct Done {
    bool& noticing;
    ~Done() { noticing = false; }
  } done{noticing_};
  MemoryLock::Hold hold(machine_->memoryLock());
  const std::uint32_t before = envWatch_.lastCount();
  bool counterMoved = false;
  std::vector<VariableChange> changes =
      envWatch_.Look(master_->Bytes(), ChangeCount(), counterMoved);
  if (changes.empty()) return;
  std::vector<std::string> names;
  names.reserve(changes.size());
  for (const VariableChange& change : changes) names.push_back(change.name);
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  std::vector<std::string> notice;
  if (own) {
    changeLog_.Add(now, *own, changes);
    if (own->kind == ChangeSource::Kind::LaunchBridge) {
      NoteEnvChange(machine_->image(), machineFolder_, kBridgeProgram, names);
      envWatch_.Reset(master_->Bytes(), ChangeCount());
    }
  } else {
    std::vector<EnvChangeNote> notes;
    if (counterMoved) notes = ReadEnvChangeNotes(machineFolder_, before);
    // One entry for each writer, in the order of their first change.
    std::vector<std::pair<ChangeSource, std::vector<VariableChange>>> bySource;
    for (VariableChange& change : changes) {
      ChangeSource source = SourceOf(change.name, notes);
      auto same = std::find_if(bySource.begin(), bySource.end(), [&](const auto& entry) {
        return entry.first.kind == source.kind && entry.first.pid == source.pid &&
               entry.first.program == source.program;
      });
      if (same == bySource.end()) {
        bySource.push_back({source, {}});
        same = bySource.end() - 1;
      }
      same->second.push_back(std::move(change));
    }
    // One line for each writer: "PATH, TEMP changed by corvane-dos (pid 4711)".
    for (auto& [source, made] : bySource) {
      std::string line;
      for (const VariableChange& change : made) line += (line.empty() ? "" : ", ") + change.name;
      notice.push_back(line + " changed by " + WhoChanged(source));
      changeLog_.Add(now, source, std::move(made));
    }
  }
  if (watchServer_) watchServer_->Changed(names);
  if (!own && windows_.IsWindow(main_.hwnd())) {
    main_.RefreshAfterOutsideChange();
    view_.EnvironmentChangedElsewhere(notice);
  }
}

std::string Application::ChangesReport() {
  if (!master_ || !snapshot_) return "";
  NoticeChanges();
  MemoryLock::Hold hold(machine_->memoryLock());
  return corvane::ChangesText(changeLog_, snapshot_->Strings(), master_->Strings());
}

std::string Application::CurrentPath() const {
  MemoryLock::Hold hold(machine_->memoryLock());
  std::string name = "PATH";
  return std::string(master_->ValueOf(name).value_or(""));
}

std::vector<std::string> Application::Which(std::string_view name) {
  if (!master_ || !dos_) return {};
  return FindProgram(*dos_, name, CurrentPath());
}

std::string Application::ShadowsReport() {
  if (!master_ || !dos_) return "";
  return ShadowsText(FindShadows(*dos_, CurrentPath()));
}

void Application::ExecuteFrom(long pid) {
  ddePeer_ = pid;
  ddeExecute_ = true;
}

LRESULT Application::WmCreate() {
  // The DDE service first, then the child windows and the start-up command.
  RegisterDde();
  main_.CreateChildWindows();
  view_.StartupSucceeded();
  StartupCommandText startup = StartupCommand(settings_, options_.commandWords);
  main_.SetCommandBuffer(startup.command);
  startingUp_ = true;
  main_.Command101();
  startingUp_ = false;
  if (!startup.dropped.empty()) {
    main_.AppendError(FormatUnbounded(kWordsDroppedText, {Joined(startup.dropped)}));
  }
  return 0;
}

Application::StartOutcome Application::Fail(std::string_view text, std::string_view caption) {
  main_.MessageBeep(Beep::Standard);
  main_.MessageBox(false, text, caption, MB_ICONHAND | MB_OK);
  startupError_ = std::string(text);
  outcome_ = StartOutcome::Failed;
  return *outcome_;
}

Application::StartOutcome Application::Fail(const corvane::StartupError& error) {
  if (!error.shown) return Fail(error.message, kStartupCaption);
  startupError_ = error.message;
  outcome_ = StartOutcome::Failed;
  return *outcome_;
}

Application::StartOutcome Application::Start() {
  if (outcome_) return *outcome_;

  MachineResult<MachineFolder> opened =
      options_.machineFolder ? MachineFolder::Open(*options_.machineFolder) : OpenDefaultMachine();
  if (!opened) return Fail(opened.error(), kStartupCaption);
  machine_ = std::make_unique<MachineFolder>(std::move(opened).value());
  machineFolder_ = machine_->folder();
  view_.UseCodePage(machine_->codePage());
  kernel_ = std::make_unique<MachineKernel>(machine_->image());

  if (auto checked = CheckWindowsVersion(*kernel_, main_); !checked) {
    return Fail(checked.failure());
  }

  // A second copy hands its command line to the running one and ends
  // here, before it has read or written anything of the machine's state.
  // Copies started at once: one takes the machine, the others wait for its
  // service; should it end before it serves, the machine is free again and
  // the next of them takes it, so that exactly one runs at a time and no
  // command line waits for a service that will not come.
  StartupResult<MachineLock> lock = InstanceLock::Acquire(machineFolder_);
  int holderLooks = 0;
  while (!lock && lock.failure().ending == corvane::StartupError::Ending::AlreadyRunning) {
    runningCopyPid_ = RunningCopyOf(machineFolder_);
    if (options_.commandWords.empty() && !options_.forwardWithoutWords) {
      // Nothing to forward: this copy only says who holds the machine (a
      // holder that went meanwhile leaves the machine to this copy).
      if (!runningCopyPid_ && ++holderLooks < kHolderLooks) {
        std::this_thread::sleep_for(kHolderLookPause);
        lock = InstanceLock::Acquire(machineFolder_);
        continue;
      }
      forward_ = ForwardOutcome::NothingToForward;
    } else {
      Ddeml client(machineFolder_, nullptr);
      std::optional<MachineLock> freed;
      forward_ = ForwardCommandLine(
          client, Joined(options_.commandWords), main_, options_.forwardWaitMs, [&] {
            StartupResult<MachineLock> again = InstanceLock::Acquire(machineFolder_);
            if (again) freed = std::move(again).value();
            return freed.has_value();
          });
      if (*forward_ == ForwardOutcome::HolderGone) {
        forward_.reset();
        lock = std::move(*freed);
        break;
      }
      if (!runningCopyPid_) runningCopyPid_ = RunningCopyOf(machineFolder_);
    }
    startupError_ = std::string(ForwardOutcomeText(*forward_));
    outcome_ = StartOutcome::Forwarded;
    return *outcome_;
  }
  if (!lock) return Fail(lock.failure());
  lock_ = std::move(lock).value();
  // Before this run makes anything it could leave half made.
  const bool lastRunEnded = lock_->MarkRun();
  if (options_.onRunningCopy) options_.onRunningCopy();
  // The selectors of this run are marked as a run's, so that the next run
  // knows them should this one die.
  kernel_->MarkAsRun();
  // Start-up's changes of the machine (a recovery, the adopt, the switch,
  // the start-up command) are one hold of the memory lock, given up only
  // while a box waits for its answer.
  main_.SetMemoryLock(&machine_->memoryLock());
  MemoryLock::Hold hold(machine_->memoryLock());

  // With the lock held no live copy owns a journal: one that is there was
  // left by a run that died switched, and is undone before the locate would
  // take that run's master block for Windows' environment.
  journal_.emplace(machineFolder_);
  StartupResult<RecoveryJournal::Recovery> recovery =
      journal_->Recover(*kernel_, machine_->image(), main_);
  if (!recovery) return Fail(recovery.failure());
  if (recovery.value() == RecoveryJournal::Recovery::Recovered) {
    EndJournal();
    main_.MessageBox(false, kRecoveredText, kRecoveredCaption, MB_ICONASTERISK | MB_OK);
  }
  // No run but this one is alive: what dead runs and sessions held goes;
  // this run's saves are noted. Only a run that died (its mark is still on
  // the lock file) or a machine that stopped (its journal was recovered)
  // can have left the temporary files of saves and journal writes, so
  // only then are the pending folder and the machine folder looked over.
  kernel_->ReclaimDead(true);
  if (!lastRunEnded || recovery.value() == RecoveryJournal::Recovery::Recovered) {
    PendingSaves::CleanUp(machineFolder_);
    journal_->store().RemoveTemporaries();
    lock_->CleanedUp();
  }
  pendingSaves_.emplace(machineFolder_);
  std::vector<std::string> notes = machine_->notes();
  if (auto note = UpgradeBootState(machine_->image())) notes.push_back(*note);
  for (const std::string& note : notes) {
    main_.MessageBox(false, note, kStartupCaption, MB_ICONASTERISK | MB_OK);
  }

  if (!main_.RegisterClasses()) return Fail(kNoClassesText, kStartupCaption);
  dos_ =
      std::make_unique<DosFileSystem>(machine_->drives(), FolderListingCache::Watching::Deferred);
  std::string helpFile = options_.helpFile;
  if (helpFile.empty()) {
    const ProgramFileSearch search = FindProgramFile(ProgramFileKind::Data, kHelpFileName);
    helpFile = search.path.string();
    if (!search.found) helpFileMissing_ = ProgramFileMissingText(kHelpFileName, search);
  }
  if (std::optional<std::string> problem =
          LoadSettings(settings_, machine_->settingsFile(), helpFile))
    main_.MessageBox(false, *problem, kStartupCaption, MB_ICONEXCLAMATION | MB_OK);
  // The default .pth directory becomes the current directory of its drive
  // (the current drive stays); a failure is ignored.
  dos_->ChangeDirectory(settings_.defaultDirectory);

  if (LocateMasterEnvironment(*kernel_, main_, location_) != 0) {
    startupError_ = std::string(kLocateFailedText);
    outcome_ = StartOutcome::Failed;
    return *outcome_;
  }

  // Everything the run needs is had before anything is changed, so that a
  // failure here leaves the machine as it was.
  auto capacity = static_cast<uint16_t>(location_.capacity);
  std::optional<std::span<uint8_t>> masterBytes =
      kernel_->Bytes(location_.masterSelector, 0, capacity);
  if (!masterBytes) return Fail(kMasterOutsideText, kStartupCaption);
  try {
    snapshotBytes_.assign(capacity, 0);
    master_ = std::make_unique<EnvironmentBlock>(*masterBytes, settings_);
    windowsEnv_ = std::make_unique<EnvironmentBlock>(
        kernel_->BytesUpTo(location_.windowsEnvSelector, 0, capacity), settings_);
    snapshot_ = std::make_unique<EnvironmentBlock>(std::span<uint8_t>(snapshotBytes_), settings_);
    env_ = std::make_unique<EnvContext>(EnvContext{*master_, settings_, main_, *dos_});
    engine_ = std::make_unique<PathEngine>(*env_);
    history_ = std::make_unique<UndoHistory>(*master_, settings_);
    interpreter_ = std::make_unique<CommandInterpreter>(*engine_, *history_);
    launcher_ = std::make_unique<Launcher>(
        *machine_, *dos_,
        [this] {
          std::string name = "PATH";
          return std::string(master_->ValueOf(name).value_or(""));
        },
        // A DOS session started now gets the master environment as it is,
        // without the launch request that is being served.
        [this] {
          std::vector<std::string> strings = master_->Strings();
          std::erase_if(strings, [](const std::string& text) {
            const std::string_view name = std::string_view(text).substr(0, text.find('='));
            return name == kWinExecName || name == kWinXCwdName || name == kWinXShwName;
          });
          return strings;
        });
    bridge_ = std::make_unique<LaunchBridge>(*master_, *dos_, *launcher_);
    // Programs of an earlier run that have ended since leave no task behind.
    launcher_->Sweep();
    interpreter_->interruptRequested = [this] { return view_.InterruptRequested(); };
    main_.AttachEngine(*interpreter_, *env_);
    dialogs_ = std::make_unique<DialogCommands>(DialogContext{
        main_, *interpreter_, *snapshot_, settings_, machine_->settingsFile(), *dos_, *engine_,
        [this](std::string_view commandLine, uint16_t show) { return WinExec(commandLine, show); },
        helpFileMissing_});
    dialogs_->Install();
  } catch (const std::bad_alloc&) {
    return Fail(kNoSnapshotText, kStartupCaption);
  }

  SaveStartupEnvironment(*master_, *snapshot_);
  // On disk before anything is changed: a run that dies from here on is
  // undone by the next start.
  MachineResult<JournalRecord> record =
      RecoveryJournal::Describe(*kernel_, location_, snapshotBytes_);
  if (!record) {
    return Fail(
        FormatUnbounded(kJournalNotWrittenText, {journal_->file().string(), record.error()}),
        kStartupCaption);
  }
  if (MachineResult<MachineDone> written = journal_->Write(record.value()); !written) {
    return Fail(written.error(), kStartupCaption);
  }
  snapshotTaken_ = true;
  envWatch_.Reset(master_->Bytes(), ChangeCount());
  watching_ = true;
  AdoptWindowsEnvironment(*master_, *windowsEnv_);
  SwitchEnvironmentOn(*kernel_, main_, location_);
  switchedOn_ = true;
  ChangeSource startup;
  startup.kind = ChangeSource::Kind::Startup;
  Notice(&startup);

  // The main window is made; its creation registers the DDE service
  // before the child windows, then runs the start-up command.
  outcome_ = StartOutcome::Running;
  if (!main_.Create(settings_.startupMode, SW_SHOWNORMAL)) {
    FinishRun();
    return Fail(kNoWindowText, kStartupCaption);
  }
  Settle();
  return *outcome_;
}

StartupCommandText Application::StartupCommand(const SettingsStore& settings,
                                               const std::vector<std::string>& words) {
  StartupCommandText startup;
  std::string& buffer = startup.command;
  if (EqualsIgnoringCase(settings.autowinPth, "INSERT")) {
    buffer = Wsprintf(kAutowinInsert, {settings.defaultDirectory});
  } else if (EqualsIgnoringCase(settings.autowinPth, "ADD")) {
    buffer = Wsprintf(kAutowinAdd, {settings.defaultDirectory});
  } else if (EqualsIgnoringCase(settings.autowinPth, "REPLACE")) {
    buffer = Wsprintf(kAutowinReplace, {settings.defaultDirectory});
  }
  // The CommandBuffer ends at a zero byte: so does the command line.
  bool ended = false;
  bool first = true;
  for (const std::string& given : words) {
    std::string_view word = given;
    if (std::size_t zero = word.find('\0'); zero != std::string_view::npos) {
      word = word.substr(0, zero);
      ended = true;
    }
    if (word.empty() && ended) break;
    std::size_t needed = word.size() + (first ? 0 : 1);
    // A word that does not fit is dropped whole, and so is every later one:
    // the command line's words keep their order.
    if (!startup.dropped.empty() || buffer.size() + needed > kCommandRoom) {
      startup.dropped.emplace_back(word);
      if (ended) break;
      continue;
    }
    if (!first) buffer.push_back(' ');
    buffer.append(word);
    first = false;
    if (ended) break;
  }
  if (buffer.size() > kCommandRoom) buffer.resize(kCommandRoom);
  return startup;
}

void Application::SetCommandBuffer(std::string_view text) {
  main_.SetCommandBuffer(text);
}

std::string Application::CommandBuffer() const {
  return main_.commandBuffer();
}

void Application::RegisterDde() {
  if (!options_.loop) return;
  ddeml_ = std::make_unique<Ddeml>(machineFolder_, options_.loop);
  DdeServerWindow& port = *this;
  ddeServer_ = std::make_unique<DdeServer>(*ddeml_, port);
  // Without the service the run goes on: the window and its commands work,
  // only other programs cannot reach it.
  if (!ddeServer_->RegisterDdeService()) {
    ddeError_ = std::string(kDdeNotRegisteredText) + (machineFolder_ / "dde").string();
    ddeServer_.reset();
  }
  WatchServerPort& watchPort = *this;
  watchServer_ = std::make_unique<WatchServer>(*ddeml_, watchPort);
  if (!watchServer_->Register()) {
    if (ddeError_.empty())
      ddeError_ = std::string(kWatchNotRegisteredText) + (machineFolder_ / "dde").string();
    watchServer_.reset();
  }
}

void Application::UnregisterDde() {
  if (ddeServer_) ddeServer_->Unregister();
  if (watchServer_) watchServer_->Unregister();
}

void Application::SetCaption(std::string_view text) {
  if (!windows_.IsWindow(main_.hwnd())) return;
  caption_ = text;
  main_.SetCaption(text);
}

void Application::FlashCaption(bool invert) {
  if (invert) main_.FlashWindow();
}

void Application::SetCommandEditText(std::string_view text) {
  if (windows_.IsWindow(main_.hwnd())) windows_.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, text);
}

void Application::RunCommand(unsigned command) {
  if (Exited()) return;
  // A DDE execute is a command line like any other: one hold of the lock.
  MemoryLock::Hold hold(machine_->memoryLock());
  windows_.SendMessage(main_.hwnd(), WM_COMMAND,
                       command == CMD_RUN_SET ? CMD_RUN_SET : CMD_RUN_PATH, 0);
  ddeExecute_ = false;
  Settle();
  // A command that quit ends the message loop it runs in.
  if (Exited() && options_.loop) options_.loop->PostQuit(0);
  if (!Exited()) view_.CommandFromOutside();
}

std::optional<std::string> Application::FindVariableString(std::string_view name) {
  if (!master_) return std::nullopt;
  MemoryLock::Hold hold(machine_->memoryLock());
  std::string typed(name);
  // A request is a transaction that arrived: what others changed is noticed first.
  NoticeChanges();
  std::optional<uint16_t> offset = master_->FindVariable(typed);
  if (!offset) return std::nullopt;
  return std::string(master_->StringAt(*offset));
}

void Application::AppendTranscript(std::string_view text) {
  main_.Append(text);
}

std::vector<DdeTransaction> Application::TakeDdeTransactions(std::size_t& leftOut) {
  leftOut = 0;
  if (!ddeServer_) return {};
  return ddeServer_->TakeRecords(leftOut);
}

ForwardState Application::Forwarding() const {
  if (!forward_) return ForwardState::None;
  if (*forward_ == ForwardOutcome::NothingToForward) return ForwardState::NothingToForward;
  return *forward_ == ForwardOutcome::Sent ? ForwardState::Forwarded : ForwardState::NotForwarded;
}

void Application::WmClose() {
  if (!windows_.IsWindow(main_.hwnd())) return;
  if (settings_.captive != 0) return;
  if (settings_.exitWarning != kExitWarningOff &&
      main_.MessageBox(false, kExitQuestionText, kExitQuestionCaption,
                       MB_TASKMODAL | MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
    return;
  CloseWindow();
}

void Application::CloseWindow() {
  // Help closes with the program, the launch timer goes with the window,
  // and the message loop ends.
  if (dialogs_) dialogs_->QuitHelp();
  if (windows_.IsWindow(main_.hwnd())) windows_.KillTimer(main_.hwnd(), kLaunchTimerId);
  main_.Destroy();
  windows_.PostQuitMessage(0);
}

bool Application::WmQueryEndSession() {
  MemoryLock::Hold hold(machine_->memoryLock());
  if (settings_.restoreOnExit != 0) {
    SwitchEnvironmentOff(*kernel_, main_, location_);
    RestoreStartupEnvironment(*master_, *snapshot_);
  } else {
    // From now on the lower-case name is used unchanged.
    settings_.lowerCase = std::string(kLowerCaseOn);
    std::string name(kWindirName);
    master_->RemoveVariable(name);
    SwitchEnvironmentOff(*kernel_, main_, location_);
  }
  switchedOn_ = false;
  // The switch is off either way; with RestoreOnExit 0 the edited block is
  // meant to stay.
  EndJournal();
  return true;
}

void Application::EndOfMessage() {
  if (windows_.quitPosted() && !finished_ && !sessionEnded_) FinishRun();
}

void Application::Settle() {
  NoticeChanges();
  EndOfMessage();
  if (!Exited()) windows_.PaintInvalidated();
}

DialogCommands* Application::Dialogs() {
  return Window() ? dialogs_.get() : nullptr;
}

MainWindow* Application::Window() {
  return windows_.IsWindow(main_.hwnd()) ? &main_ : nullptr;
}

void Application::FinishRun() {
  MemoryLock::Hold hold(machine_->memoryLock());
  finished_ = true;
  UnregisterDde();
  // The programs that ended by now leave no task behind.
  launcher_->Sweep();
  SwitchEnvironmentOff(*kernel_, main_, location_);
  switchedOn_ = false;
  RestoreStartupEnvironment(*master_, *snapshot_);
  EndJournal();
}

void Application::EndJournal() {
  // A journal removed before the restored bytes are on disk would leave a
  // power cut nothing to undo them with.
  machine_->image().Flush();
  journal_->Remove();
}

std::optional<std::string> Application::EnterCommand(std::string_view text) {
  if (Exited()) return std::nullopt;
  // The edit box's text ends at its first zero byte.
  // A line longer than the command edit box takes is refused, not cut.
  if (!FitsCommandBuffer(text)) return std::string(kLineTooLongText);
  MemoryLock::Hold hold(machine_->memoryLock());
  NoticeChanges();
  HWND edit = main_.commandEdit();
  windows_.SetWindowText(edit, text);
  windows_.SendMessage(edit, WM_CHAR, '\r', 1);
  EndOfMessage();
  return std::nullopt;
}

void Application::ClickMode() {
  if (Exited()) return;
  MemoryLock::Hold hold(machine_->memoryLock());
  ClickBarButton(main_, ID_BUTTON_MODE);
  EndOfMessage();
}

void Application::Exit() {
  if (Exited()) return;
  MemoryLock::Hold hold(machine_->memoryLock());
  windows_.SendMessage(main_.hwnd(), WM_CLOSE, 0, 0);
  EndOfMessage();
}

void Application::EndSession(bool refused) {
  if (Exited()) return;
  LRESULT agreed = windows_.SendMessage(main_.hwnd(), WM_QUERYENDSESSION, 0, 0);
  windows_.SendMessage(main_.hwnd(), WM_ENDSESSION, agreed && !refused ? TRUE : FALSE, 0);
}

void Application::QuitWithoutQuestion() {
  if (Exited()) return;
  MemoryLock::Hold hold(machine_->memoryLock());
  CloseWindow();
  EndOfMessage();
}

bool Application::Exited() const {
  if (!outcome_) return false;
  return *outcome_ != StartOutcome::Running || finished_ || sessionEnded_;
}

MemoryLock* Application::MachineMemoryLock() const {
  return machine_ ? &machine_->memoryLock() : nullptr;
}

std::vector<std::string> Application::EnvironmentStrings() const {
  if (!master_) return {};
  // Read whole, not half-way through another process's change.
  MemoryLock::Hold hold(machine_->memoryLock());
  return master_->Strings();
}

void Application::SetLaunchTimer(MessageLoop& loop) {
  if (Exited()) return;
  if (!windows_.loop()) windows_.SetLoop(&loop);
  windows_.SetTimer(main_.hwnd(), kLaunchTimerId, settings_.pollInterval);
}

uint16_t Application::WinExec(std::string_view commandLine, uint16_t show) {
  if (!launcher_) return WINEXEC_FILE_NOT_FOUND;
  MemoryLock::Hold hold(machine_->memoryLock());
  const uint16_t result = launcher_->WinExec(commandLine, show);
  // Reported with the bridge's starts.
  if (bridge_) bridge_->RecordLaunch(commandLine, show, result);
  return result;
}

void Application::TimerTick() {
  if (Exited()) return;
  windows_.SendMessage(main_.hwnd(), WM_TIMER, kLaunchTimerId, 0);
  EndOfMessage();
}

LRESULT Application::WmTimer(WPARAM id) {
  if (id != kLaunchTimerId || Exited()) return 0;
  MemoryLock::Hold hold(machine_->memoryLock());
  NoticeChanges();
  {
    ChangeSource bridge;
    bridge.kind = ChangeSource::Kind::LaunchBridge;
    scopes_.push_back(bridge);
    bridge_->PollLaunchRequest();
    scopes_.pop_back();
    Notice(&bridge);
  }
  launcher_->ReapChildren();
  return 0;
}

std::vector<LaunchedProgram> Application::Launches() const {
  return bridge_ ? bridge_->launches() : std::vector<LaunchedProgram>();
}

void Application::ForgetLaunches() {
  if (bridge_) bridge_->ForgetLaunches();
}

std::vector<UndoEntry> Application::UndoEntries() const {
  std::vector<UndoEntry> entries;
  if (!history_) return entries;
  for (int i = 0;; ++i) {
    std::optional<std::string> command = history_->PreviousCommand(i);
    std::optional<std::string> inverse = history_->UndoCommand(i);
    if (!command || !inverse) break;
    entries.push_back({std::move(*command), std::move(*inverse)});
  }
  return entries;
}

int Application::ExitCode() const {
  if (!outcome_) return kExitNormal;
  switch (*outcome_) {
    case StartOutcome::Failed:
      return kExitStartupFailed;
    case StartOutcome::Forwarded:
      switch (*forward_) {
        case ForwardOutcome::Sent:
          return kExitNormal;
        case ForwardOutcome::NoClient:
          return kExitForwardNoClient;
        case ForwardOutcome::NoServer:
          return kExitForwardNoServer;
        case ForwardOutcome::TimedOut:
        case ForwardOutcome::Lost:
          return kExitForwardNoAnswer;
        case ForwardOutcome::TooLong:
          return kExitForwardTooLong;
        case ForwardOutcome::NoRoom:
          return kExitForwardNoRoom;
        case ForwardOutcome::NothingToForward:
          return kExitSecondCopyNoWords;
        case ForwardOutcome::HolderGone:
          break;  // never an outcome: the copy runs instead
      }
      return kExitNormal;
    case StartOutcome::Running:
      return kExitNormal;
  }
  return kExitNormal;
}

}  // namespace corvane
