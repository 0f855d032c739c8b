#include "platform/exec/WinExec.h"

#include <fcntl.h>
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
                   std::function<std::string()> searchPath)
    : machine_(machine), dos_(dos), searchPath_(std::move(searchPath)) {}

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
  std::error_code error;
  std::filesystem::create_directories(machine_.folder() / kProgramRecordsFolder, error);
  std::ofstream record(RecordFile(task.value().tdb), std::ios::trunc);
  record << spawned.program->pid << " " << spawned.program->startTime << "\n"
         << commandLine << "\n";
  children_.push_back({task.value().tdb, *spawned.program});
  return instance;
}

void Launcher::EndProgram(uint16_t tdb) {
  RemoveTask(machine_.image(), tdb);
  std::error_code error;
  std::filesystem::remove(RecordFile(tdb), error);
}

void Launcher::ReapChildren() {
  for (auto child = children_.begin(); child != children_.end();) {
    int status = 0;
    const pid_t ended = ::waitpid(child->program.pid, &status, WNOHANG);
    if (ended == 0) {
      ++child;
      continue;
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
    if (!(in >> program.pid >> program.startTime) || !HostProgramRunning(program)) {
      in.close();
      EndProgram(static_cast<uint16_t>(tdb));
    }
  }
}

}  // namespace corvane
