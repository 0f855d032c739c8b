#include "platform/exec/WinExec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/dos/DosFileSystem.h"
#include "platform/dosbox/XDisplay.h"
#include "platform/exec/DesktopOpener.h"
#include "platform/exec/HostArguments.h"
#include "platform/exec/ProgramMap.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/kernel/MachineTasks.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Blanks.h"
#include "platform/text/Format.h"

namespace corvane {

namespace {

constexpr std::string_view kSystemSubdirectory = "\\SYSTEM";
constexpr std::string_view kExeExtension = ".EXE";
constexpr std::string_view kBatchExtension = ".BAT";
// The third line of a DOS session's record: its deadline (seconds since the
// epoch, 0 for none), its starter's process id and start time, its folder.
constexpr std::string_view kSessionRecordWord = "dosbox";

struct SessionRecord {
  int64_t deadline = 0;
  SpawnedProgram starter;
  std::filesystem::path folder;
};

std::optional<SessionRecord> ReadSessionRecord(std::istream& in) {
  std::string line;
  std::getline(in, line);  // the rest of the first line
  std::getline(in, line);  // the command line
  std::string word;
  SessionRecord record;
  if (!(in >> word >> record.deadline >> record.starter.pid >> record.starter.startTime) ||
      word != kSessionRecordWord) {
    return std::nullopt;
  }
  std::getline(in >> std::ws, line);
  record.folder = line;
  return record;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    const auto end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string_view FileNameOf(std::string_view dosPath) {
  const auto slash = dosPath.find_last_of("\\/:");
  return slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
}

std::string ExtensionOf(std::string_view dosPath) {
  const auto name = FileNameOf(dosPath);
  const auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : UpperAscii(name.substr(dot));
}

// Whether a plain name, looked up where the host program runs, is an entry
// that leads out of every drive (a link out, or a link to nowhere, which the
// program would make its file through).
bool LeadsOutOfTheDrives(const std::filesystem::path& folder, std::string_view name,
                         const std::map<char, std::filesystem::path>& drives) {
  if (name.empty() || name.front() == '/') return false;
  const std::filesystem::path entry = folder / std::string(name);
  struct ::stat info {};
  if (::lstat(entry.c_str(), &info) != 0) return false;  // nothing there yet
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(entry, error);
  if (error) return true;
  for (const auto& [letter, root] : drives) {
    const std::filesystem::path drive = std::filesystem::canonical(root, error);
    if (error) continue;
    auto [end, inside] = std::mismatch(drive.begin(), drive.end(), real.begin(), real.end());
    if (end == drive.end()) return false;
  }
  return true;
}

}  // namespace

void Launcher::Log(const std::string& text) const {
  const std::string line = "corvane: " + text + "\n";
  const int fd = ::open((machine_.folder() / kProgramsLogName).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t put = ::write(fd, line.data(), line.size());
  ::close(fd);
}

Launcher::Launcher(MachineFolder& machine, DosFileSystem& dos,
                   std::function<std::string()> searchPath,
                   std::function<std::vector<std::string>()> sessionEnvironment)
    : machine_(machine),
      dos_(dos),
      searchPath_(std::move(searchPath)),
      sessionEnvironment_(std::move(sessionEnvironment)) {}

DosSessionStart Launcher::StartDosSession(const DosBoxPlan& plan, std::string_view moduleName,
                                          std::optional<std::chrono::seconds> timeout) {
  DosSessionStart start;
  start.result = WINEXEC_FILE_NOT_FOUND;
  lastError_.clear();
  if (!HostProgramInstalled(kDosBoxProgram)) {
    lastError_ = kDosBoxMissingText;
    return start;
  }
  Result<DosBoxSession> prepared = DosBoxSession::Prepare(plan);
  if (!prepared) {
    lastError_ = prepared.error();
    return start;
  }
  auto session = std::make_shared<DosBoxSession>(std::move(prepared).value());
  auto task = AddTask(machine_.image(), moduleName);
  if (!task) {
    lastError_ = task.error();
    start.result = WINEXEC_OUT_OF_MEMORY;
    return start;
  }
  const SpawnResult spawned =
      SpawnHostProgram(session->Command(), session->folder(), machine_.folder() / kProgramsLogName,
                       session->ChildEnvironment());
  if (!spawned.program) {
    lastError_ = "DOSBox could not start: " + spawned.error;
    RemoveTask(machine_.image(), task.value().tdb);
    return start;
  }
  std::optional<std::chrono::steady_clock::time_point> deadline;
  int64_t wallDeadline = 0;
  if (timeout) {
    deadline = std::chrono::steady_clock::now() + *timeout;
    wallDeadline = std::chrono::duration_cast<std::chrono::seconds>(
                       (std::chrono::system_clock::now() + *timeout).time_since_epoch())
                       .count();
  }
  std::error_code error;
  std::filesystem::create_directories(machine_.folder() / kProgramRecordsFolder, error);
  std::ofstream record(RecordFile(task.value().tdb), std::ios::trunc);
  record << spawned.program->pid << " " << spawned.program->startTime << "\n"
         << plan.program << "\n"
         << kSessionRecordWord << " " << wallDeadline << " " << ::getpid() << " "
         << ProcessStartTime(::getpid()).value_or(0) << " " << session->folder().string() << "\n";
  children_.push_back({task.value().tdb, *spawned.program, session, deadline, false});
  start.result = task.value().pdb;
  start.tdb = task.value().tdb;
  start.program = *spawned.program;
  start.session = session;
  return start;
}

void Launcher::EndDosBox(const SpawnedProgram& program) {
  if (!HostProgramRunning(program)) return;
  // DOSBox runs in a session of its own: its process group goes with it.
  ::kill(-program.pid, SIGKILL);
  ::kill(program.pid, SIGKILL);
}

std::filesystem::path Launcher::RecordFile(uint16_t tdb) const {
  return machine_.folder() / kProgramRecordsFolder / HexText(tdb, 4);
}

Launcher::Found Launcher::Search(std::string_view program) {
  std::string name(program);
  if (FileNameOf(name).find('.') == std::string_view::npos) name += kExeExtension;
  auto isFile = [&](const std::string& candidate) {
    const auto attributes = dos_.GetFileAttributes(candidate);
    return attributes && (*attributes & ATTR_DIRECTORY) == 0;
  };
  auto found = [&](const std::string& candidate) {
    return Found{0, dos_.FullDosPath(candidate).value_or(candidate)};
  };

  if (name.find_first_of("\\/:") != std::string::npos) {
    // Only there: a folder that is not there is a path not found.
    const auto full = dos_.FullDosPath(name);
    if (!full) return Found{WINEXEC_PATH_NOT_FOUND, {}};
    std::string folder = full->substr(0, full->find_last_of('\\'));
    if (folder.size() == 2) folder += '\\';  // the root
    const auto host = dos_.HostPath(folder);
    std::error_code error;
    if (!host || !std::filesystem::is_directory(*host, error)) {
      return Found{WINEXEC_PATH_NOT_FOUND, {}};
    }
    if (isFile(*full)) return Found{0, *full};
    return Found{WINEXEC_FILE_NOT_FOUND, {}};
  }

  std::vector<std::string> folders;
  if (auto current = dos_.CurrentDirectory()) folders.push_back(*current);
  folders.push_back(machine_.windowsDirectory());
  folders.push_back(machine_.windowsDirectory() + std::string(kSystemSubdirectory));
  const std::string path = searchPath_ ? searchPath_() : std::string();
  std::size_t at = 0;
  while (at <= path.size()) {
    const auto end = std::min(path.find(';', at), path.size());
    if (end > at) folders.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  for (std::string folder : folders) {
    if (folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += '\\';
    if (isFile(folder + name)) return found(folder + name);
  }
  return Found{WINEXEC_FILE_NOT_FOUND, {}};
}

bool Launcher::IsProgram(const std::string& dosPath) {
  const std::string extension = ExtensionOf(dosPath);
  if (extension == ".COM" || extension == ".BAT" || extension == ".PIF") return true;
  if (extension != kExeExtension) return false;
  const auto host = dos_.HostPath(dosPath);
  if (!host) return false;
  std::ifstream in(*host, std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

uint16_t Launcher::WinExec(std::string_view commandLine, uint16_t show) {
  Sweep();
  lastError_.clear();
  const std::vector<std::string> words = Words(commandLine);
  if (words.empty()) return WINEXEC_FILE_NOT_FOUND;
  const Found program = Search(words[0]);
  if (program.error != 0) return program.error;
  if (!IsProgram(program.dosPath)) return WINEXEC_NOT_A_PROGRAM;

  const HostCommand host = FindHostCommand(machine_.machineIni(), program.dosPath);
  if (host.kind == HostCommand::Kind::DosSession) {
    DosBoxPlan plan;
    plan.drives = machine_.drives();
    if (sessionEnvironment_) plan.environment = sessionEnvironment_();
    plan.directory = dos_.CurrentDirectory().value_or("C:\\");
    plan.program = program.dosPath;
    plan.arguments.assign(words.begin() + 1, words.end());
    for (const std::string& argument : plan.arguments) {
      if (!IsPlainDosArgument(argument)) {
        Log(program.dosPath + " not started: the argument " + argument +
            " would be read as batch syntax by DOSBox's shell");
        return WINEXEC_FILE_NOT_FOUND;
      }
    }
    plan.kind = ExtensionOf(program.dosPath) == kBatchExtension ? DosProgramKind::Batch
                                                                : DosProgramKind::Program;
    UniqueFd display = show != SW_HIDE ? ConnectDisplayOfEnvironment() : UniqueFd();
    plan.window = static_cast<bool>(display);
    std::string name(FileNameOf(program.dosPath));
    name = UpperAscii(name.substr(0, name.find('.')));
    MemoryLock::Hold hold(machine_.memoryLock());
    const DosSessionStart start = StartDosSession(
        plan, name,
        plan.window ? std::nullopt : std::optional<std::chrono::seconds>(kHiddenSessionTimeout));
    if (start.result < kWinExecFirstHandle) {
      Log(program.dosPath + " not started: " + lastError_);
      return start.result;
    }
    children_.back().logResults = true;
    start.session->HoldDisplay(std::move(display));
    return start.result;
  }
  if (host.kind == HostCommand::Kind::Malformed) {
    lastError_ = "the host command of " + program.dosPath + " in machine.ini cannot be read";
    return WINEXEC_FILE_NOT_FOUND;
  }
  std::filesystem::path folder = machine_.folder();
  if (auto current = dos_.CurrentDirectory()) {
    if (auto hostFolder = dos_.HostPath(*current)) folder = *hostFolder;
  }
  const bool mapped = host.kind == HostCommand::Kind::Mapped;
  auto refuse = [&](const std::string& argument, const std::string& reason) {
    lastError_ = program.dosPath + " not started: the argument '" + argument + "' is refused (" +
                 reason + "); host programs get DOS paths, DOS switches and plain words only";
    Log(lastError_);
    return WINEXEC_PATH_NOT_FOUND;
  };
  std::vector<std::string> hostWords = host.words;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!IsDosPathArgument(words[i])) {
      // Nothing but what the drives hold reaches a host program.
      if (mapped) {
        if (Result<Done> checked = CheckHostArgument(words[i]); !checked)
          return refuse(words[i], checked.error());
        const std::string_view value = ArgumentValue(words[i]).value_or(words[i]);
        if (LeadsOutOfTheDrives(folder, words[i], machine_.drives()) ||
            LeadsOutOfTheDrives(folder, value, machine_.drives()))
          return refuse(words[i], "it names a link that leads out of the drives");
      }
      hostWords.push_back(words[i]);
      continue;
    }
    const auto hostPath = dos_.HostPath(words[i], true);
    // A path that leaves every drive is never handed to the host.
    if (!hostPath) {
      if (mapped) Log(program.dosPath + " not started: '" + words[i] + "' is on no drive");
      return WINEXEC_PATH_NOT_FOUND;
    }
    hostWords.push_back(hostPath->string());
  }
  if (mapped && hostWords.front() == kDesktopOpener) {
    const OpenerChoice opener = ChooseOpener(hostWords, std::getenv, [&](const std::string& name) {
      return FindHostProgram(name, HostSearchPath(), folder).ok();
    });
    Log(program.dosPath + ": " + opener.note);
    if (!opener.words) {
      lastError_ = opener.note;
      return WINEXEC_FILE_NOT_FOUND;
    }
    hostWords = *opener.words;
  }

  std::string name(FileNameOf(program.dosPath));
  name = UpperAscii(name.substr(0, name.find('.')));
  MemoryLock::Hold hold(machine_.memoryLock());
  auto task = AddTask(machine_.image(), name);
  if (!task) {
    lastError_ = task.error();
    return WINEXEC_OUT_OF_MEMORY;
  }
  const uint16_t instance = task.value().pdb;
  if (host.kind == HostCommand::Kind::None) {
    // Nothing to run: the program has ended as soon as it started.
    RemoveTask(machine_.image(), task.value().tdb);
    return instance;
  }
  const SpawnResult spawned =
      SpawnHostProgram(hostWords, folder, machine_.folder() / kProgramsLogName,
                       {std::string(kShowVariable) + "=" + std::to_string(show)});
  if (!spawned.program) {
    lastError_ = spawned.error;
    Log(program.dosPath + " not started: " + spawned.error);
    RemoveTask(machine_.image(), task.value().tdb);
    return WINEXEC_FILE_NOT_FOUND;
  }
  if (spawned.ended) {
    // Over before the start was answered: nobody else needs its record.
    int status = 0;
    ::waitpid(spawned.program->pid, &status, 0);
    RemoveTask(machine_.image(), task.value().tdb);
    return instance;
  }
  std::error_code error;
  std::filesystem::create_directories(machine_.folder() / kProgramRecordsFolder, error);
  std::ofstream record(RecordFile(task.value().tdb), std::ios::trunc);
  record << spawned.program->pid << " " << spawned.program->startTime << "\n"
         << commandLine << "\n";
  children_.push_back({task.value().tdb, *spawned.program, nullptr, std::nullopt, false});
  return instance;
}

void Launcher::LogSession(const DosBoxSession& session, bool timedOut) {
  const std::string output = session.Output();
  if (!output.empty()) {
    // The program's own output, as a host program's reaches the log.
    std::ofstream log(machine_.folder() / kProgramsLogName, std::ios::app | std::ios::binary);
    log << output;
  }
  if (const auto losses = session.Compare()) {
    for (const EnvironmentLoss& loss : *losses) Log("DOS session: " + loss.name + " " + loss.what);
  }
  if (timedOut) {
    Log("DOS session: it did not end within " + std::to_string(kHiddenSessionTimeout.count()) +
        " seconds; DOSBox was ended");
  }
}

void Launcher::EndProgram(uint16_t tdb) {
  RemoveTask(machine_.image(), tdb);
  std::error_code error;
  std::filesystem::remove(RecordFile(tdb), error);
}

void Launcher::ReapChildren() {
  for (auto child = children_.begin(); child != children_.end();) {
    int status = 0;
    pid_t ended = ::waitpid(child->program.pid, &status, WNOHANG);
    bool timedOut = false;
    if (ended == 0) {
      if (!child->deadline || std::chrono::steady_clock::now() < *child->deadline) {
        ++child;
        continue;
      }
      EndDosBox(child->program);
      ::waitpid(child->program.pid, &status, 0);
      timedOut = true;
    }
    // Ended (or no longer ours to wait for): its task goes, unless another
    // process noticed first and the task handle names another task since.
    MemoryLock::Hold hold(machine_.memoryLock());
    std::ifstream in(RecordFile(child->tdb));
    pid_t pid = -1;
    uint64_t startTime = 0;
    if (in >> pid >> startTime && pid == child->program.pid &&
        startTime == child->program.startTime) {
      in.close();
      EndProgram(child->tdb);
    }
    if (child->session && child->logResults) LogSession(*child->session, timedOut);
    child = children_.erase(child);
  }
}

void Launcher::Sweep() {
  ReapChildren();
  const auto records = machine_.folder() / kProgramRecordsFolder;
  std::error_code error;
  if (!std::filesystem::is_directory(records, error)) return;
  MemoryLock::Hold hold(machine_.memoryLock());
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(records, error)) {
    files.push_back(entry.path());
  }
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    unsigned tdb = 0;
    char rest = 0;
    if (name.size() != 4 || std::sscanf(name.c_str(), "%4X%c", &tdb, &rest) != 1) continue;
    std::ifstream in(file);
    SpawnedProgram program;
    const bool read = static_cast<bool>(in >> program.pid >> program.startTime);
    const std::optional<SessionRecord> session =
        read ? ReadSessionRecord(in) : std::optional<SessionRecord>();
    bool running = read && HostProgramRunning(program);
    if (running && session && session->deadline != 0 &&
        std::chrono::system_clock::now().time_since_epoch() >=
            std::chrono::seconds(session->deadline)) {
      EndDosBox(program);  // past its time-out, whoever started it
      running = false;
    }
    if (running) continue;
    in.close();
    EndProgram(static_cast<uint16_t>(tdb));
    // The starter reads the session's files after the end: they go once it
    // has gone too.
    if (session && !HostProgramRunning(session->starter)) {
      DosBoxSession::RemoveFolder(session->folder);
    }
  }
}

}  // namespace corvane
