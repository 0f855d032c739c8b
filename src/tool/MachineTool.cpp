#include "tool/MachineTool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "env/EnvChanges.h"
#include "env/JournalStore.h"
#include "env/MasterEnvLocator.h"
#include "platform/Version.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/dos/HostDirectory.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/DumpImport.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/guest/GuestEnvironment.h"
#include "platform/machine/guest/GuestMcbChain.h"
#include "platform/machine/guest/GuestPsp.h"
#include "platform/machine/guest/GuestTdb.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "platform/ports/EnginePorts.h"
#include "platform/text/Format.h"
#include "tool/MachineInventory.h"
#include "tool/MachineReboot.h"
#include "tool/ToolFrontend.h"

namespace corvane {

const std::string_view kMachineToolHelp =
    "Usage: corvane-machine COMMAND [--machine DIR | DIR] ...\n"
    "Makes simulated Windows 3.1 machines and looks inside them. Every command\n"
    "takes the machine as --machine DIR (as corvane does) or as the folder after\n"
    "the command; without either it is the default machine\n"
    "($XDG_DATA_HOME/corvane/machines/default, ~/.local/share/... when unset).\n"
    "\n"
    "Commands:\n"
    "  new [DIR] [--env-size BYTES] [--set NAME=VALUE]... [--unset NAME]...\n"
    "      make the default machine in DIR (which must not exist or be empty);\n"
    "      --env-size gives the first shell's environment size (160 to 32752,\n"
    "      default 1024), --set and --unset change its strings\n"
    "  import DUMP [DIR]\n"
    "      make a machine in DIR from a raw dump of the first 640 KB or 1 MB\n"
    "  mcb [DIR]\n"
    "      list the memory control blocks: paragraph, signature, owner, size,\n"
    "      name and what the block is\n"
    "  locate [DIR]\n"
    "      find the master environment and print what was found\n"
    "  env [DIR] [master|windows|win386|task N]\n"
    "      print the strings of an environment, one a line (default master);\n"
    "      windows, win386 and task N name the block their word 2Ch names now\n"
    "  tasks [DIR]\n"
    "      list the task list with each PDB's environment selector\n"
    "  dir [DIR] [DOSPATH]\n"
    "      list a DOS folder (default C:\\) with each entry's DOS name beside\n"
    "      its host name: host names that are no 8.3 name get ~n aliases\n"
    "  diff [DIR]\n"
    "      while Corvane runs on the machine (or after one was killed), the\n"
    "      difference of the master environment now from the start-up\n"
    "      environment its recovery journal holds: variables added, removed and\n"
    "      changed, and PATH's directories added, removed and moved\n"
    "  reboot [DIR]\n"
    "      put the machine back as it boots: the environment words of WIN386,\n"
    "      the top PDB and every task as new or import made them, after the\n"
    "      journal of a run that is gone when it can be used; the selectors of\n"
    "      programs that are gone are freed; drive folders stay as they are\n"
    "  list [FOLDER]\n"
    "      list the machines in FOLDER (default the default machine's folder,\n"
    "      $XDG_DATA_HOME/corvane/machines), each with its state: running (with\n"
    "      the pid of the run), switched and awaiting recovery (a run was cut\n"
    "      off; corvane-machine reboot or the next start puts it back), or at rest\n"
    "  remove DIR\n"
    "      remove the machine in DIR, the whole folder; refused while Corvane\n"
    "      runs on it or a run's recovery journal waits in it\n"
    "  --help, --version\n"
    "      show this text, or the version\n"
    "\n"
    "mcb, locate, env, tasks, dir and diff only read: they work on a read-only\n"
    "machine folder. Numbers are hexadecimal.\n"
    "\n"
    "Exit status:\n"
    "  0 done\n"
    "  1 a bad machine, dump or file, or a failed locate\n"
    "  2 bad arguments\n"
    "  3 a run of Corvane holds the machine (reboot, remove)\n"
    "  4 a run's recovery journal waits in the machine (remove)\n"
    "  74 the machine's memory image was cut short by another program in use\n";

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

std::string SignedHex(int16_t value) {
  return value < 0 ? "-" + HexText(static_cast<uint32_t>(-int32_t{value}), 4) : HexText(value, 4);
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text) shown += (c >= 0x20 && c < 0x7F) ? c : '.';
  return shown;
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "corvane-machine: " << problem << "\n"
      << "Try 'corvane-machine --help'.\n";
  return kMachineToolUsage;
}

int Failed(std::ostream& err, const std::string& problem) {
  err << "corvane-machine: " << problem << "\n";
  return kMachineToolFailed;
}

void PrintStrings(std::ostream& out, const std::vector<std::string>& strings) {
  for (const auto& text : strings) out << text << "\n";
}

// Prints the strings of an area; false when it has no closing empty string.
bool PrintArea(std::ostream& out, std::span<const uint8_t> area) {
  const auto env = GuestEnvironment::Read(area);
  if (!env) return false;
  PrintStrings(out, env->strings());
  return true;
}

// The folder a command names, or the default machine's place.
std::optional<std::filesystem::path> FolderOrDefault(const std::optional<std::string>& folder) {
  if (folder) return std::filesystem::path(*folder);
  return DefaultMachineLocation();
}

constexpr std::string_view kNoDefaultPlace =
    "the default machine has no place: neither XDG_DATA_HOME nor HOME names an absolute folder; "
    "name one with --machine DIR";

int New(const std::vector<std::string>& args, std::optional<std::string> folder, std::ostream& out,
        std::ostream& err) {
  DefaultMachineOptions options;
  const bool named = folder.has_value();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--env-size") {
      if (!hasValue) return Usage(err, "--env-size needs a size in bytes");
      const std::string& text = args[++i];
      unsigned size = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
      if (error != std::errc{} || end != text.data() + text.size() || size > kMaxShellEnvironment) {
        return Usage(err, "--env-size " + text + ": not a size between " +
                              std::to_string(kMinShellEnvironment) + " and " +
                              std::to_string(kMaxShellEnvironment) + " (" +
                              std::string(kShellEnvironmentLimitReason) + ")");
      }
      options.shellEnvironmentSize = static_cast<uint16_t>(size);
    } else if (arg == "--set") {
      if (!hasValue || args[i + 1].find('=', 1) == std::string::npos) {
        return Usage(err, "--set needs NAME=VALUE");
      }
      SetShellString(options.shellEnvironment, args[++i]);
    } else if (arg == "--unset") {
      if (!hasValue) return Usage(err, "--unset needs a NAME");
      const std::string prefix = args[++i] + "=";
      std::erase_if(options.shellEnvironment,
                    [&](const std::string& text) { return text.starts_with(prefix); });
    } else if (arg.starts_with("-")) {
      return Usage(err, "unknown option " + arg);
    } else if (!folder) {
      folder = arg;
    } else {
      return Usage(err,
                   named ? "new takes one folder, given by --machine" : "new takes one folder");
    }
  }
  if (auto checked = CheckDefaultMachineOptions(options); !checked)
    return Usage(err, checked.error());
  const auto place = FolderOrDefault(folder);
  if (!place) return Failed(err, std::string(kNoDefaultPlace));
  auto machine = CreateDefaultMachine(*place, options);
  if (!machine) return Failed(err, machine.error());
  out << "made the default machine in " << machine.value().folder().string() << "\n";
  return kMachineToolOk;
}

int Import(const std::vector<std::string>& args, std::optional<std::string> folder,
           std::ostream& out, std::ostream& err) {
  if (args.empty() || args.size() > (folder ? 1u : 2u)) {
    return Usage(err, "import needs a dump and at most a folder");
  }
  if (args.size() == 2) folder = args[1];
  const auto place = FolderOrDefault(folder);
  if (!place) return Failed(err, std::string(kNoDefaultPlace));
  auto machine = ImportDump(args[0], *place);
  if (!machine) return Failed(err, machine.error());
  out << "made a machine from " << args[0] << " in " << machine.value().folder().string() << "\n";
  return kMachineToolOk;
}

int Mcb(MachineFolder& machine, std::ostream& out, std::ostream& err) {
  const auto linear = machine.image().Linear();
  const auto chain = GuestMcbChain::Read(linear);
  for (const auto& block : chain.blocks()) {
    std::string kind(GuestMcbChain::KindName(block.kind));
    if (block.kind == McbKind::Program) {
      if (auto path = GuestMcbChain::ProgramPathOf(linear, block.owner); path && !path->empty()) {
        kind += " " + Printable(*path);
      }
    } else if (block.kind == McbKind::Environment) {
      kind += " of " + HexText(block.owner, 4);
    }
    std::string name = Printable(block.name);
    name.resize(8, ' ');
    out << HexText(block.paragraph, 4) << " "
        << Printable(std::string(1, static_cast<char>(block.signature))) << " "
        << HexText(block.owner, 4) << " " << HexText(block.size, 4) << " " << name << " " << kind
        << "\n";
  }
  if (!chain.problem().empty()) {
    return Failed(err, machine.image().file().string() + ": " + chain.problem());
  }
  return kMachineToolOk;
}

int Locate(MachineFolder& machine, std::ostream& out) {
  MachineKernel kernel(machine.image());
  ToolFrontend frontend;
  MasterEnvLocation location;
  const uint16_t result = LocateMasterEnvironment(kernel, frontend, location);
  out << "topPdb=" << HexText(location.topPdb, 4) << "\n"
      << "windowsEnvSelector=" << HexText(location.windowsEnvSelector, 4) << "\n"
      << "windowsEnvLength=" << SignedHex(location.windowsEnvLength) << "\n"
      << "masterSegment=" << HexText(location.masterSegment, 4) << "\n"
      << "masterSelector=" << HexText(location.masterSelector, 4) << "\n"
      << "capacity=" << SignedHex(location.capacity) << "\n"
      << "win386EnvWord="
      << (location.win386EnvWord ? HexText(location.win386EnvWord->selector, 4) + ":" +
                                       HexText(location.win386EnvWord->offset, 4)
                                 : std::string("none"))
      << "\n"
      << "win386SavedEnv=" << HexText(location.win386SavedEnv, 4) << "\n"
      << "found=" << (location.found ? 1 : 0) << "\n"
      << "result=" << result << "\n";
  for (const auto& line : frontend.lines) out << line << "\n";
  return result == 0 ? kMachineToolOk : kMachineToolFailed;
}

// The task list as the switch walks it, bounded; the problem met, if any.
struct TaskEntry {
  uint16_t tdb;
  uint16_t pdb;
  uint16_t environment;
  std::string name;
};

std::string ReadTasks(const Kernel& kernel, std::vector<TaskEntry>& tasks) {
  std::vector<bool> visited(0x10000, false);
  auto task = static_cast<uint16_t>(kernel.GetCurrentTask() >> 16);
  while (task != 0) {
    if (visited[task]) return "the task list comes back to TDB " + HexText(task, 4);
    visited[task] = true;
    const auto bytes = kernel.Bytes(task, 0, TdbView::kSize);
    if (!bytes) return "TDB " + HexText(task, 4) + " cannot be read";
    const auto tdb = TdbView::At(*bytes, 0);
    if (tdb->signature() != kTdbSignature)
      return "TDB " + HexText(task, 4) + " has no \"TD\" signature";
    const auto environment = kernel.ReadWord(tdb->pdb(), PspView::kEnvironment);
    if (!environment)
      return "the PDB " + HexText(tdb->pdb(), 4) + " of TDB " + HexText(task, 4) +
             " cannot be read";
    tasks.push_back({task, tdb->pdb(), *environment, tdb->moduleName()});
    task = tdb->next();
  }
  return {};
}

int Tasks(MachineFolder& machine, std::ostream& out, std::ostream& err) {
  MachineKernel kernel(machine.image());
  std::vector<TaskEntry> tasks;
  const std::string problem = ReadTasks(kernel, tasks);
  const auto current = static_cast<uint16_t>(kernel.GetCurrentTask() & 0xFFFF);
  out << "N TDB  PDB  ENV  NAME\n";
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    std::string name = Printable(tasks[i].name);
    out << i + 1 << " " << HexText(tasks[i].tdb, 4) << " " << HexText(tasks[i].pdb, 4) << " "
        << HexText(tasks[i].environment, 4) << " " << name
        << (tasks[i].tdb == current ? " (current)" : "") << "\n";
  }
  if (!problem.empty()) return Failed(err, machine.image().file().string() + ": " + problem);
  return kMachineToolOk;
}

// args: the block, and for a task its number.
int Env(MachineFolder& machine, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  const std::string which = !args.empty() ? args[0] : "master";
  const std::string file = machine.image().file().string();
  MachineKernel kernel(machine.image());
  auto area = [&](uint16_t selector) { return kernel.BytesUpTo(selector, 0, kSegmentBytes); };
  auto print = [&](std::span<const uint8_t> bytes, const std::string& what) {
    if (!PrintArea(out, bytes)) {
      return Failed(err, file + ": " + what + " has no closing empty string");
    }
    return kMachineToolOk;
  };

  if (which == "master") {
    if (args.size() > 1) return Usage(err, "env master takes no more arguments");
    ToolFrontend frontend;
    MasterEnvLocation location;
    if (LocateMasterEnvironment(kernel, frontend, location) != 0) {
      for (const auto& line : frontend.lines) err << line << "\n";
      return Failed(err, file + ": the master environment cannot be found");
    }
    const auto bytes =
        kernel.Bytes(location.masterSelector, 0, static_cast<uint16_t>(location.capacity));
    if (!bytes) return Failed(err, file + ": the master block cannot be read");
    return print(*bytes, "the master block");
  }
  if (which == "windows") {
    if (args.size() > 1) return Usage(err, "env windows takes no more arguments");
    const TopPdbLookup lookup = LookUpTopPdb(kernel);
    if (lookup.noThhook) return Failed(err, file + ": KERNEL exports no THHOOK");
    const std::optional<uint16_t> topPdb = lookup.topPdb;
    const auto environment =
        topPdb ? kernel.ReadWord(*topPdb, PspView::kEnvironment) : std::nullopt;
    if (!environment) return Failed(err, file + ": the top PDB cannot be read");
    return print(area(*environment), "Windows' environment");
  }
  if (which == "win386") {
    if (args.size() > 1) return Usage(err, "env win386 takes no more arguments");
    const auto linear = machine.image().Linear();
    const auto chain = GuestMcbChain::Read(linear);
    for (const auto& block : chain.blocks()) {
      if (!GuestMcbChain::IsWin386(linear, block)) continue;
      const uint32_t start = ParagraphAddress(GuestMcbChain::EnvironmentOf(linear, block.owner));
      const auto size = std::min<std::size_t>(kSegmentBytes, linear.size() - start);
      return print(linear.subspan(start, size), "WIN386's environment");
    }
    return Failed(err, file + ": no WIN386 in the memory control block chain");
  }
  if (which == "task") {
    if (args.size() != 2) return Usage(err, "env task needs a task number");
    std::size_t number = 0;
    const std::string& text = args[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    std::vector<TaskEntry> tasks;
    ReadTasks(kernel, tasks);
    if (error != std::errc{} || end != text.data() + text.size() || number == 0 ||
        number > tasks.size()) {
      return Usage(err,
                   "no task " + text + " (the task list has " + std::to_string(tasks.size()) + ")");
    }
    return print(area(tasks[number - 1].environment), "the task's environment");
  }
  return Usage(err, "env: unknown block " + which + " (master, windows, win386 or task N)");
}

int Dir(MachineFolder& machine, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  if (args.size() > 1) return Usage(err, "dir takes one DOS folder");
  const std::string folder = args.empty() ? "C:\\" : args[0];
  DosFileSystem dos(machine.drives(), FolderListingCache::Watching::Never);
  const auto host = dos.HostPath(folder);
  std::error_code error;
  if (!host || !std::filesystem::is_directory(*host, error)) {
    return Failed(err, folder + ": no such DOS folder on the machine");
  }
  std::vector<HostEntry> entries;
  if (int problem = ReadHostDirectory(host->string(), entries)) {
    return Failed(err, host->string() + ": cannot be read: " + std::strerror(problem));
  }
  out << "DOS name      size       host name\n";
  for (const auto& entry : entries) {
    const auto path = *host / entry.hostName;
    std::string size = "<DIR>";
    if (!std::filesystem::is_directory(path, error)) {
      const auto bytes = std::filesystem::file_size(path, error);
      size = error ? "?" : std::to_string(bytes);
    }
    std::string name = entry.dosName;
    name.resize(std::max<std::size_t>(name.size(), 13), ' ');
    size.resize(std::max<std::size_t>(size.size(), 10), ' ');
    out << name << " " << size << " " << Printable(entry.hostName) << "\n";
  }
  return kMachineToolOk;
}

int Reboot(MachineFolder& machine, std::ostream& out, std::ostream& err) {
  auto rebooted = RebootMachine(machine);
  if (!rebooted) return Failed(err, rebooted.error());
  const RebootReport& report = rebooted.value();
  if (report.inUse) {
    err << "corvane-machine: Corvane is running on " << machine.folder().string()
        << "; it puts the machine back itself when it ends, so nothing was done\n";
    return kMachineToolInUse;
  }
  if (report.journalUndone) {
    out << "put back the run that is gone from its recovery journal, the master block's "
           "start-up bytes with it\n";
  }
  for (const auto& line : report.shown) out << line << "\n";
  out << "put back the environment words of WIN386, the top PDB and " << report.tasks
      << " tasks as the machine boots\n"
      << "freed " << report.freed << " selectors of programs that are gone\n";
  if (report.savesRemoved > 0) {
    out << "removed " << report.savesRemoved << " temporary files of saves that were cut off\n";
  }
  for (const auto& file : report.setAside) {
    out << "set aside the journal that could not be used as " << file.string() << "\n";
  }
  return kMachineToolOk;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1) return Usage(err, "list takes one folder of machines");
  std::filesystem::path folder;
  if (!args.empty()) {
    folder = args[0];
  } else {
    const auto place = DefaultMachineLocation();
    if (!place) return Failed(err, std::string(kNoDefaultPlace));
    folder = place->parent_path();
  }
  const std::vector<MachineListing> machines = ListMachines(folder);
  if (machines.empty()) {
    out << "No machines in " << folder.string() << " (corvane-machine new DIR makes one)\n";
    return kMachineToolOk;
  }
  std::size_t nameWidth = 4;
  std::size_t stateWidth = 5;
  for (const auto& machine : machines) {
    nameWidth = std::max(nameWidth, machine.name.size());
    stateWidth = std::max(stateWidth, StatusText(machine.status).size());
  }
  auto row = [&](std::string name, std::string state, const std::string& folderText) {
    name.resize(nameWidth, ' ');
    state.resize(stateWidth, ' ');
    out << name << "  " << state << "  " << folderText << "\n";
  };
  row("NAME", "STATE", "FOLDER");
  for (const auto& machine : machines)
    row(machine.name, StatusText(machine.status), machine.folder.string());
  return kMachineToolOk;
}

int Remove(const std::vector<std::string>& args, std::optional<std::string> folder,
           std::ostream& out, std::ostream& err) {
  // Never the default machine unnamed: the folder is always given.
  if (folder ? !args.empty() : args.size() != 1)
    return Usage(err, "remove needs one machine folder");
  if (!folder) folder = args[0];
  const std::filesystem::path place(*folder);
  const std::string name = place.string();
  const RemoveOutcome outcome = RemoveMachine(place);
  switch (outcome.result) {
    case RemoveResult::Removed:
      out << "removed the machine " << name << "\n";
      return kMachineToolOk;
    case RemoveResult::NotAMachine:
      return Failed(err, name + ": no machine here (no " + std::string(kMachineIniName) +
                             "), so nothing was removed");
    case RemoveResult::Link:
      return Failed(err, name +
                             " is a symbolic link; name the machine folder it leads to, or "
                             "remove the link itself with rm");
    case RemoveResult::Running:
      err << "corvane-machine: Corvane is running on " << name
          << (outcome.pid > 0 ? " (pid " + std::to_string(outcome.pid) + ")" : std::string())
          << "; quit it first, then remove the machine\n";
      return kMachineToolInUse;
    case RemoveResult::Switched:
      err << "corvane-machine: " << name
          << " holds the recovery journal of a run that was cut off, so the machine is still "
             "switched; put it back first with: corvane-machine reboot "
          << name << " (or start corvane on it), then remove it\n";
      return kMachineToolJournalWaits;
    case RemoveResult::Failed:
      break;
  }
  return Failed(err, outcome.error);
}

int Diff(MachineFolder& machine, std::ostream& out, std::ostream& err) {
  const JournalStore journal(machine.folder());
  auto read = journal.Read();
  if (!read) return Failed(err, read.error());
  if (!read.value()) {
    out << "no run of Corvane to compare with: the machine is at rest (it holds no recovery "
           "journal)\n";
    return kMachineToolOk;
  }
  const JournalRecord& record = read.value()->record;
  MachineKernel kernel(machine.image());
  const auto bytes = kernel.Bytes(record.masterSelector, 0, record.capacity);
  if (!bytes) {
    return Failed(err, machine.image().file().string() +
                           ": the master block the recovery journal names lies outside the "
                           "machine's memory");
  }
  out << "Difference from the start-up environment of the run:\n"
      << DiffText(BlockStrings(record.snapshot), BlockStrings(*bytes), nullptr);
  return kMachineToolOk;
}

bool IsBlockName(const std::string& word) {
  return word == "master" || word == "windows" || word == "win386" || word == "task";
}

}  // namespace

int RunMachineTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out << kMachineToolHelp;
      return kMachineToolOk;
    }
    if (arg == "--version") {
      out << "corvane-machine " << kProgramVersion << "\n";
      return kMachineToolOk;
    }
  }
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  // --machine DIR anywhere after the command; the rest in their order.
  std::optional<std::string> folder;
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--machine" || arg.starts_with("--machine=")) {
      if (folder) return Usage(err, "--machine is given twice");
      if (arg == "--machine") {
        if (i + 1 >= args.size()) return Usage(err, "--machine needs a folder");
        folder = args[++i];
      } else {
        folder = std::string(arg.substr(std::string_view("--machine=").size()));
      }
      if (folder->empty()) return Usage(err, "--machine needs a folder");
    } else {
      rest.push_back(args[i]);
    }
  }
  if (command == "new") return New(rest, folder, out, err);
  if (command == "import") return Import(rest, folder, out, err);
  if (command == "list") {
    if (folder) return Usage(err, "list takes a folder of machines, not --machine");
    return List(rest, out, err);
  }
  if (command == "remove") return Remove(rest, folder, out, err);
  const bool looks = command == "mcb" || command == "locate" || command == "env" ||
                     command == "tasks" || command == "dir" || command == "diff";
  if (!looks && command != "reboot") return Usage(err, "unknown command " + command);

  // The positional DIR: the first word, where the command's own words
  // cannot be taken for it.
  if (!folder && !rest.empty()) {
    std::error_code error;
    const bool takeIt = command == "env" ? !IsBlockName(rest[0])
                        : command == "dir"
                            ? rest.size() == 2 || std::filesystem::is_directory(rest[0], error)
                            : true;
    if (takeIt) {
      folder = rest[0];
      rest.erase(rest.begin());
    }
  }
  if (command != "env" && command != "dir" && !rest.empty()) {
    return Usage(err, command + " takes one machine folder");
  }
  const auto place = FolderOrDefault(folder);
  if (!place) return Failed(err, std::string(kNoDefaultPlace));
  auto machine =
      MachineFolder::Open(*place, looks ? MachineAccess::ReadOnly : MachineAccess::ReadWrite);
  if (!machine) return Failed(err, machine.error());
  for (const auto& note : machine.value().notes()) err << "corvane-machine: note: " << note << "\n";
  // What the tool reads is whole and what it writes (the locate's
  // selectors) is one change: one hold of the memory lock.
  MemoryLock::Hold hold(machine.value().memoryLock());
  if (command == "mcb") return Mcb(machine.value(), out, err);
  if (command == "locate") return Locate(machine.value(), out);
  if (command == "tasks") return Tasks(machine.value(), out, err);
  if (command == "dir") return Dir(machine.value(), rest, out, err);
  if (command == "reboot") return Reboot(machine.value(), out, err);
  if (command == "diff") return Diff(machine.value(), out, err);
  return Env(machine.value(), rest, out, err);
}

}  // namespace corvane
