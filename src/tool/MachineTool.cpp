#include "tool/MachineTool.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <vector>

#include "env/MasterEnvLocator.h"
#include "platform/machine/DefaultMachine.h"
#include "platform/machine/DumpImport.h"
#include "platform/machine/GuestEnvironment.h"
#include "platform/machine/GuestMcbChain.h"
#include "platform/machine/GuestPsp.h"
#include "platform/machine/GuestTdb.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/MachineKernel.h"
#include "platform/ports/Frontend.h"

namespace corvane {

const std::string_view kMachineToolHelp =
    "Usage: corvane-machine COMMAND ...\n"
    "Makes simulated Windows 3.1 machines and looks inside them.\n"
    "\n"
    "Commands:\n"
    "  new DIR [--env-size BYTES] [--set NAME=VALUE]... [--unset NAME]...\n"
    "      make the default machine in DIR (which must not exist or be empty);\n"
    "      --env-size gives the first shell's environment size (160 to 32752,\n"
    "      default 1024), --set and --unset change its strings\n"
    "  import DUMP DIR\n"
    "      make a machine in DIR from a raw dump of the first 640 KB or 1 MB\n"
    "  mcb DIR\n"
    "      list the memory control blocks: paragraph, signature, owner, size,\n"
    "      name and what the block is\n"
    "  locate DIR\n"
    "      find the master environment and print what was found\n"
    "  env DIR [master|windows|win386|task N]\n"
    "      print the strings of an environment, one a line (default master);\n"
    "      windows, win386 and task N name the block their word 2Ch names now\n"
    "  tasks DIR\n"
    "      list the task list with each PDB's environment selector\n"
    "  --help\n"
    "      show this text\n"
    "\n"
    "Numbers are hexadecimal. Exit status: 0 done, 1 a bad machine, dump or\n"
    "failed locate, 2 bad arguments.\n";

namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string SignedHex(int16_t value) {
  return value < 0 ? "-" + Hex4(static_cast<uint32_t>(-int32_t{value})) : Hex4(value);
}

// A message box text on one line: CR, LF and backslash written as escapes.
std::string Escaped(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c == '\r')
      line += "\\r";
    else if (c == '\n')
      line += "\\n";
    else if (c == '\\')
      line += "\\\\";
    else
      line += c;
  }
  return line;
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text) shown += (c >= 0x20 && c < 0x7F) ? c : '.';
  return shown;
}

// Records the beeps and boxes of the engine for printing.
class ToolFrontend final : public Frontend {
 public:
  void Append(std::string_view) override {}
  void Clear() override {}
  void MessageBeep(Beep beep) override {
    lines.push_back(beep == Beep::Standard ? "beep=standard" : "beep=asterisk");
  }
  int MessageBox(bool, std::string_view text, std::string_view caption, unsigned) override {
    lines.push_back("box=" + std::string(caption) + ": " + Escaped(text));
    return IDOK;
  }
  void ClearCommandEdit() override {}
  void FlashWindow() override {}
  void SetStatusField(int, int) override {}
  void Request(WindowRequest) override {}

  std::vector<std::string> lines;
};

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

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) return Usage(err, "new needs a folder");
  DefaultMachineOptions options;
  std::string folder;
  for (std::size_t i = 1; i < args.size(); ++i) {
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
    } else if (folder.empty()) {
      folder = arg;
    } else {
      return Usage(err, "new takes one folder");
    }
  }
  if (folder.empty()) return Usage(err, "new needs a folder");
  if (auto problem = CheckDefaultMachineOptions(options)) return Usage(err, *problem);
  auto machine = CreateDefaultMachine(folder, options);
  if (!machine) return Failed(err, machine.error());
  out << "made the default machine in " << machine.value().folder().string() << "\n";
  return kMachineToolOk;
}

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) return Usage(err, "import needs a dump and a folder");
  auto machine = ImportDump(args[1], args[2]);
  if (!machine) return Failed(err, machine.error());
  out << "made a machine from " << args[1] << " in " << machine.value().folder().string() << "\n";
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
      kind += " of " + Hex4(block.owner);
    }
    std::string name = Printable(block.name);
    name.resize(8, ' ');
    out << Hex4(block.paragraph) << " "
        << Printable(std::string(1, static_cast<char>(block.signature))) << " " << Hex4(block.owner)
        << " " << Hex4(block.size) << " " << name << " " << kind << "\n";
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
  out << "topPdb=" << Hex4(location.topPdb) << "\n"
      << "windowsEnvSelector=" << Hex4(location.windowsEnvSelector) << "\n"
      << "windowsEnvLength=" << SignedHex(location.windowsEnvLength) << "\n"
      << "masterSegment=" << Hex4(location.masterSegment) << "\n"
      << "masterSelector=" << Hex4(location.masterSelector) << "\n"
      << "capacity=" << SignedHex(location.capacity) << "\n"
      << "win386EnvWord="
      << (location.win386EnvWord
              ? Hex4(location.win386EnvWord->selector) + ":" + Hex4(location.win386EnvWord->offset)
              : std::string("none"))
      << "\n"
      << "win386SavedEnv=" << Hex4(location.win386SavedEnv) << "\n"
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
    if (visited[task]) return "the task list comes back to TDB " + Hex4(task);
    visited[task] = true;
    const auto bytes = kernel.Bytes(task, 0, TdbView::kSize);
    if (!bytes) return "TDB " + Hex4(task) + " cannot be read";
    const auto tdb = TdbView::At(*bytes, 0);
    if (tdb->signature() != kTdbSignature) return "TDB " + Hex4(task) + " has no \"TD\" signature";
    const auto environment = kernel.ReadWord(tdb->pdb(), PspView::kEnvironment);
    if (!environment)
      return "the PDB " + Hex4(tdb->pdb()) + " of TDB " + Hex4(task) + " cannot be read";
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
    out << i + 1 << " " << Hex4(tasks[i].tdb) << " " << Hex4(tasks[i].pdb) << " "
        << Hex4(tasks[i].environment) << " " << name
        << (tasks[i].tdb == current ? " (current)" : "") << "\n";
  }
  if (!problem.empty()) return Failed(err, machine.image().file().string() + ": " + problem);
  return kMachineToolOk;
}

int Env(MachineFolder& machine, const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  const std::string which = args.size() > 2 ? args[2] : "master";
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
    if (args.size() > 3) return Usage(err, "env master takes no more arguments");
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
    if (args.size() > 3) return Usage(err, "env windows takes no more arguments");
    const uint32_t thhook = kernel.GetProcAddress(kernel.GetModuleHandle("KERNEL"), "THHOOK");
    if (thhook == 0) return Failed(err, file + ": KERNEL exports no THHOOK");
    const auto topPdb = kernel.ReadWord(static_cast<uint16_t>(thhook >> 16), (thhook & 0xFFFF) + 8);
    const auto environment =
        topPdb ? kernel.ReadWord(*topPdb, PspView::kEnvironment) : std::nullopt;
    if (!environment) return Failed(err, file + ": the top PDB cannot be read");
    return print(area(*environment), "Windows' environment");
  }
  if (which == "win386") {
    if (args.size() > 3) return Usage(err, "env win386 takes no more arguments");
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
    if (args.size() != 4) return Usage(err, "env task needs a task number");
    std::size_t number = 0;
    const std::string& text = args[3];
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

}  // namespace

int RunMachineTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out << kMachineToolHelp;
      return kMachineToolOk;
    }
  }
  if (args.empty()) return Usage(err, "no command given");
  const std::string& command = args[0];
  if (command == "new") return New(args, out, err);
  if (command == "import") return Import(args, out, err);
  if (command != "mcb" && command != "locate" && command != "env" && command != "tasks") {
    return Usage(err, "unknown command " + command);
  }
  if (args.size() < 2) return Usage(err, command + " needs a machine folder");
  if (command != "env" && args.size() > 2) return Usage(err, command + " takes one machine folder");
  auto machine = MachineFolder::Open(args[1]);
  if (!machine) return Failed(err, machine.error());
  if (command == "mcb") return Mcb(machine.value(), out, err);
  if (command == "locate") return Locate(machine.value(), out);
  if (command == "tasks") return Tasks(machine.value(), out, err);
  return Env(machine.value(), args, out, err);
}

}  // namespace corvane
