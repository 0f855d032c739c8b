/*
 * Builds the default machine in two halves and decides where it lives. LayDefaultMemory writes the
 * low memory, the chain of DOS programs and the Windows part into an image, while
 * DefaultMachineFiles produces the texts and stub programs of drive C; CreateDefaultMachine hands
 * both to MachineFolder::Make. The same options feed both halves, so the environment in memory
 * agrees with AUTOEXEC.BAT and CONFIG.SYS. OpenDefaultMachine finds the location from the process
 * environment, and OpenOrCreateMachine then chooses between making and opening.
 */
#include "platform/machine/folder/DefaultMachine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/exec/DesktopOpener.h"
#include "platform/machine/guest/GuestBytes.h"
#include "platform/machine/guest/GuestMcb.h"

namespace corvane {

namespace {

// Conventional memory of the default machine (paragraphs and sizes).
constexpr uint16_t kFirstMcb = 0x0253;  // behind DOS's resident code (DOS=HIGH)
// A paragraph is 16 bytes, so 0x0120 paragraphs are 4608 bytes and the shell's 0x00A4 are 2624.
constexpr uint16_t kDosDataParagraphs = 0x0120;
constexpr uint16_t kShellParagraphs = 0x00A4;
constexpr uint16_t kSmartdrvParagraphs = 0x02A0;
constexpr uint16_t kMouseParagraphs = 0x0390;
constexpr uint16_t kWinParagraphs = 0x0180;
constexpr uint16_t kWin386Paragraphs = 0x0520;

// These paths go into the program blocks in memory, and two of them into AUTOEXEC.BAT too.
// DefaultMachineFiles makes the files under host paths spelled out there, so a change here needs
// the same change in that list.
constexpr char kShellPath[] = "C:\\DOS\\COMMAND.COM";
constexpr char kSmartdrvPath[] = "C:\\DOS\\SMARTDRV.EXE";
constexpr char kMousePath[] = "C:\\DOS\\MOUSE.COM";
constexpr char kWinPath[] = "C:\\WINDOWS\\WIN.COM";
constexpr char kWin386Path[] = "C:\\WINDOWS\\SYSTEM\\WIN386.EXE";
constexpr char kWindirString[] = "windir=C:\\WINDOWS";

// Must stay relative: appending an absolute path with the path operator / would discard the data
// folder in front of it.
constexpr std::string_view kMachineDataFolder = "corvane/machines/default";

// Notepad is the desktop's opener, run directly, so that a start that
// cannot happen is WinExec's failure; where no opener can run, the user's
// editor in a terminal emulator stands in, or the start fails
// (DesktopOpener.h). Machines made before keep their machine.ini.
constexpr std::string_view kNotepadHostCommand = kDesktopOpener;

// The interrupt table and BIOS data of a plain PC: every vector at the
// BIOS's IRET, DOS's at its entry points.
void LayLowMemory(MachineBuilder& builder) {
  auto memory = builder.Linear();
  // An entry takes four bytes, offset before segment, so vector 0x21 lies at address 0x84. It
  // falls in the DOS range and gets 0070:0104, since its offset is 0x0100 + 4 * 1.
  for (std::size_t vector = 0; vector < 0x100; ++vector) {
    uint16_t segment = 0xF000, offset = 0xFF53;
    if (vector >= 0x20 && vector <= 0x2F) {
      segment = 0x0070;
      offset = static_cast<uint16_t>(0x0100 + 4 * (vector - 0x20));
    }
    Write16le(memory, vector * 4, offset);
    Write16le(memory, vector * 4 + 2, segment);
  }
  Write16le(memory, 0x410, 0x4427);  // equipment: FPU, VGA, two serial ports
  Write16le(memory, 0x413, 640);     // conventional memory in KB
}

std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A .COM file has no header, so these two bytes are a whole program that ends at once.
std::string ComStub() {
  return std::string("\xCD\x20", 2);
}  // INT 20h

// A minimal MZ program that ends at once (MOV AX,4C00h; INT 21h).
std::string ExeStub() {
  std::string bytes(32, '\0');
  // The length is given because the code contains a zero byte, at which a plain C string would
  // end.
  const std::string code("\xB8\x00\x4C\xCD\x21", 5);
  // Stores the low byte first, as MZ headers need: 0x5A4D becomes the bytes 4D 5A, which read
  // "MZ".
  auto put = [&](std::size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  put(0x00, 0x5A4D);                                   // "MZ"
  // 32 header bytes and 5 of code make 37, all in the single page declared next. The two header
  // paragraphs tell the loader that the code starts at byte 32; a longer header must change both.
  put(0x02, static_cast<uint16_t>(32 + code.size()));  // bytes in the last page
  put(0x04, 1);                                        // pages
  put(0x08, 2);                                        // header paragraphs
  put(0x0C, 0xFFFF);                                   // maximum allocation
  put(0x10, 0x0100);                                   // SP
  put(0x18, 0x001C);                                   // relocation table
  // The initial CS and IP were left zero, so the program starts at the first byte behind the
  // header.
  return bytes + code;
}

// A device driver header that links to nothing.
std::string SysStub(std::string_view device) {
  // The explicit length keeps the zero bytes in the string. The name behind them is cut or padded
  // with spaces to exactly 8 characters, which makes the stub 18 bytes long.
  std::string bytes("\xFF\xFF\xFF\xFF\x00\xA0\x00\x00\x00\x00", 10);
  std::string name(device.substr(0, 8));
  name.resize(8, ' ');
  return bytes + name;
}

// The search starts at the second character, so a leading '=' counts as part of the name: "=X=1"
// gives "=X". A string without a later '=' is returned whole.
std::string NameOf(const std::string& assignment) {
  const auto equals = assignment.find('=', 1);
  return assignment.substr(0, equals);
}

}  // namespace

Result<Done> CheckDefaultMachineOptions(const DefaultMachineOptions& options) {
  if (options.shellEnvironmentSize < kMinShellEnvironment ||
      options.shellEnvironmentSize > kMaxShellEnvironment) {
    return Error{"the shell's environment size " + std::to_string(options.shellEnvironmentSize) +
                 " is not between " + std::to_string(kMinShellEnvironment) + " and " +
                 std::to_string(kMaxShellEnvironment) + " bytes (" +
                 std::string(kShellEnvironmentLimitReason) + ")"};
  }
  // Each string costs its length and a closing zero. The four default strings take 27 + 12 + 23 +
  // 13 bytes, with this one 76 of the 1024 available.
  std::size_t used = 1;  // the closing empty string
  for (const auto& text : options.shellEnvironment) {
    // The same search as in NameOf, so a string that passes can be split there. A zero byte inside
    // would end the string early in the memory block.
    const auto equals = text.find('=', 1);
    if (text.empty() || equals == std::string::npos || text.find('\0') != std::string::npos) {
      return Error{"\"" + text + "\" is not a NAME=VALUE string"};
    }
    used += text.size() + 1;
  }
  // Rounds up to whole paragraphs: 1000 bytes give 63 paragraphs, or 1008 bytes of room.
  const auto room = (options.shellEnvironmentSize + 15u) / 16u * 16u;
  if (used > room) {
    return Error{"the shell's strings take " + std::to_string(used) + " bytes, more than its " +
                 std::to_string(room) + "-byte environment"};
  }
  return Done{};
}

// A replaced string keeps its place, so a new PATH stays third among the defaults. Names are
// compared with case, and only the first match is changed.
void SetShellString(std::vector<std::string>& strings, const std::string& assignment) {
  const auto name = NameOf(assignment);
  for (auto& text : strings) {
    if (NameOf(text) == name) {
      text = assignment;
      return;
    }
  }
  strings.push_back(assignment);
}

MachineResult<DefaultMachineLayout> LayDefaultMemory(MachineImage& image,
                                                     const DefaultMachineOptions& options) {
  if (auto checked = CheckDefaultMachineOptions(options); !checked) return checked.failure();
  MachineBuilder builder(image);
  LayLowMemory(builder);

  const auto& strings = options.shellEnvironment;
  DefaultMachineLayout layout;
  builder.BeginChain(kFirstMcb);
  layout.dosMcb = builder.NextMcb();
  builder.AppendBlock(kMcbOwnerDos, kDosDataParagraphs, "SD");
  // The shell comes first because the programs below name its PSP as their parent. Its flags are
  // the reverse of theirs: its environment goes behind the PSP, with no program path after the
  // strings.
  layout.shell = builder.AppendProgram({.name = "COMMAND",
                                        .path = kShellPath,
                                        .pspParagraphs = kShellParagraphs,
                                        .environment = strings,
                                        .environmentSize = options.shellEnvironmentSize,
                                        .environmentAfterPsp = true,
                                        .pathBehindEnvironment = false,
                                        .parent = 0});
  auto child = [&](const char* name, const char* path, uint16_t paragraphs, uint16_t parent) {
    return builder.AppendProgram({.name = name,
                                  .path = path,
                                  .pspParagraphs = paragraphs,
                                  .environment = strings,
                                  .environmentSize = 0,
                                  .environmentAfterPsp = false,
                                  .pathBehindEnvironment = true,
                                  .parent = parent});
  };
  layout.smartdrv = child("SMARTDRV", kSmartdrvPath, kSmartdrvParagraphs, layout.shell.psp);
  layout.mouse = child("MOUSE", kMousePath, kMouseParagraphs, layout.shell.psp);
  layout.win = child("WIN", kWinPath, kWinParagraphs, layout.shell.psp);
  // WIN386 is the child of WIN, not of the shell, so WIN has to be laid before it.
  layout.win386 = child("WIN386", kWin386Path, kWin386Paragraphs, layout.win.psp);
  layout.freeMcb = builder.NextMcb();
  builder.EndChain();

  WindowsSetup windows;
  windows.environment = strings;
  // Added to a copy, so the DOS programs laid above do not carry windir; only Windows gets it.
  windows.environment.push_back(kWindirString);
  auto laid = builder.AddWindows(windows);
  if (!laid) return MachineError{laid.error()};
  layout.windows = laid.value();
  return layout;
}

// Expects options that CheckDefaultMachineOptions has accepted: for a string without '=', the
// substr that cuts out the value would start past the end and throw.
MachineFolderContents DefaultMachineFiles(const DefaultMachineOptions& options) {
  MachineFolderContents contents;
  // Parents are made along the way, so WINDOWS needs no entry of its own. TEMP has to be listed
  // because no file below would bring it into being.
  contents.directories = {"drive_c/WINDOWS/SYSTEM", "drive_c/DOS", "drive_c/PTH", "drive_c/TEMP",
                          "drive_c/UTIL"};

  std::vector<std::string> autoexec = {"@ECHO OFF"};
  for (const auto& text : options.shellEnvironment) {
    const auto name = NameOf(text);
    const auto value = text.substr(name.size() + 1);
    if (name == "COMSPEC") continue;  // the shell sets it from its own path
    // PROMPT and PATH are written as batch commands of their own, such as "PATH
    // C:\WINDOWS;C:\DOS"; the rest become lines such as "SET TEMP=C:\TEMP".
    if (name == "PROMPT" || name == "PATH") {
      autoexec.push_back(std::string(name).append(" ").append(value));
    } else {
      autoexec.push_back("SET " + text);
    }
  }
  // The same order in which LayDefaultMemory puts the programs into memory, with WIN last.
  autoexec.insert(autoexec.end(), {kSmartdrvPath, kMousePath, "WIN"});

  const std::string shellSize = std::to_string(options.shellEnvironmentSize);
  // machine.ini has to match the directories above: Open refuses the new folder if drive_c or its
  // WINDOWS is missing. The /E: value in CONFIG.SYS is the size given to the shell's block in
  // memory.
  contents.files = {
      {std::string(kMachineIniName),
       "; A simulated Windows 3.1 PC. [Drives] maps each DOS drive letter to a host\n"
       "; folder relative to this folder; [Windows] names the Windows directory;\n"
       "; [Programs] gives the host commands of DOS programs that WinExec starts.\n"
       "[Drives]\nC=drive_c\n\n[Windows]\nDirectory=C:\\WINDOWS\n\n[Programs]\n"
       "NOTEPAD.EXE=" +
           std::string(kNotepadHostCommand) + "\n"},
      {"drive_c/AUTOEXEC.BAT", DosText(autoexec)},
      {"drive_c/CONFIG.SYS",
       DosText({"DEVICE=C:\\DOS\\HIMEM.SYS", "DEVICE=C:\\DOS\\EMM386.EXE NOEMS", "DOS=HIGH,UMB",
                "FILES=40", "BUFFERS=20",
                "SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:" + shellSize + " /P"})},
      {"drive_c/COMMAND.COM", ComStub()},
      {"drive_c/DOS/COMMAND.COM", ComStub()},
      {"drive_c/DOS/HIMEM.SYS", SysStub("XMSXXXX0")},
      {"drive_c/DOS/EMM386.EXE", ExeStub()},
      {"drive_c/DOS/SMARTDRV.EXE", ExeStub()},
      {"drive_c/DOS/MOUSE.COM", ComStub()},
      {"drive_c/DOS/MEM.EXE", ExeStub()},
      {"drive_c/WINDOWS/WIN.COM", ComStub()},
      {"drive_c/WINDOWS/PROGMAN.EXE", ExeStub()},
      {"drive_c/WINDOWS/CLOCK.EXE", ExeStub()},
      {"drive_c/WINDOWS/NOTEPAD.EXE", ExeStub()},
      {"drive_c/WINDOWS/WIN.INI",
       DosText({"[windows]", "load=", "run=", "", "[Desktop]", "Wallpaper=(None)"})},
      {"drive_c/WINDOWS/SYSTEM.INI",
       DosText({"[boot]", "shell=progman.exe", "", "[386Enh]", "device=*vpicd"})},
      {"drive_c/WINDOWS/SYSTEM/WIN386.EXE", ExeStub()},
      {"drive_c/PTH/autowin.pth", DosText({"C:\\WINDOWS\\SYSTEM", "C:\\UTIL"})},
      {"drive_c/UTIL/LIST.COM", ComStub()},
  };
  return contents;
}

MachineResult<MachineFolder> CreateDefaultMachine(const std::filesystem::path& folder,
                                                  const DefaultMachineOptions& options) {
  // Checked ahead of Make, so bad options leave nothing on the disk, and the message can name the
  // folder.
  if (auto checked = CheckDefaultMachineOptions(options); !checked) {
    return MachineError{folder.string() + ": " + checked.error()};
  }
  return MachineFolder::Make(folder, DefaultMachineFiles(options),
                             [&](MachineImage& image) -> MachineResult<MachineDone> {
                               auto laid = LayDefaultMemory(image, options);
                               if (!laid) return MachineError{laid.error()};
                               return MachineDone{};
                             });
}

MachineResult<MachineFolder> OpenOrCreateMachine(const std::filesystem::path& folder) {
  std::error_code error;
  // An existing path that is not a directory goes to Open, which refuses it with a message. If two
  // processes both find nothing here, Make settles which machine is used.
  if (!std::filesystem::exists(folder, error) ||
      (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error))) {
    return CreateDefaultMachine(folder);
  }
  return MachineFolder::Open(folder);
}

std::optional<std::filesystem::path> DefaultMachineLocation(const char* xdgDataHome,
                                                            const char* home) {
  // A relative XDG_DATA_HOME is invalid and ignored (XDG base directory rules).
  if (xdgDataHome && *xdgDataHome && std::filesystem::path(xdgDataHome).is_absolute()) {
    return std::filesystem::path(xdgDataHome) / kMachineDataFolder;
  }
  if (home && *home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local/share" / kMachineDataFolder;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DefaultMachineLocation() {
  const char* home = std::getenv("HOME");
  std::string fromPasswd;
  // An empty HOME counts as unset, but a relative one is kept and then turned down by the other
  // overload.
  if (!home || !*home) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
      // Copied because a later password lookup may overwrite the entry. The copy is declared
      // outside the block, since home points into it until the return.
      fromPasswd = entry->pw_dir;
      home = fromPasswd.c_str();
    }
  }
  return DefaultMachineLocation(std::getenv("XDG_DATA_HOME"), home);
}

MachineResult<MachineFolder> OpenDefaultMachine() {
  const auto location = DefaultMachineLocation();
  if (!location) {
    return MachineError{
        "the default machine has no place: neither XDG_DATA_HOME nor HOME "
        "names an absolute folder"};
  }
  return OpenOrCreateMachine(*location);
}

}  // namespace corvane
