#pragma once
// A DOS session on the machine: the other end of the shared environment.
// It finds its blocks as DOS programs find them: the master environment is
// the environment of the first shell (the PSP that is its own parent, up the
// parent chain from WIN386's PSP), and the environment a session started
// now gets is a copy of the block WIN386's PSP names at this moment (the
// master block while Corvane runs, WIN386's own copy otherwise). Without
// WIN386 in the chain both are the first shell's.
//
// Every read and write holds the machine's memory lock, once for the whole
// operation; waits for the launch bridge's answer take it afresh for each
// look (lock, look, unlock, sleep).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/folder/MachineFolder.h"
#include "platform/machine/folder/MachineResult.h"

namespace corvane {

constexpr std::string_view kOutOfEnvironmentSpace = "Out of environment space";
// The writer a session's changes of the master environment are noted as.
constexpr std::string_view kDosSessionProgram = "corvane-dos";

// Where a session finds its blocks (paragraphs, capacities in bytes).
struct SessionBlocks {
  uint16_t master = 0;
  uint32_t masterCapacity = 0;
  uint16_t session = 0;  // what WIN386's PSP names now
  uint32_t sessionCapacity = 0;
};

struct LaunchRequest {
  std::string commandLine;
  std::optional<std::string> directory;  // _WINXCWD
  std::optional<std::string> show;       // _WINXSHW
  std::chrono::milliseconds wait{10000};
};

struct LaunchAnswer {
  enum class Outcome { Answered, NoRoom, Busy, NoAnswer };
  Outcome outcome = Outcome::NoAnswer;
  std::string value;  // _WINEXRT's value when answered
};

class DosSession {
 public:
  // The session opens the machine on its own (its own memory lock).
  static MachineResult<DosSession> Open(const std::filesystem::path& folder);
  static MachineResult<DosSession> OpenDefault();

  // The strings of the environment a session started now gets.
  MachineResult<std::vector<std::string>> Environment();
  // SET NAME=VALUE into the master environment: the name upper-cased, an
  // empty value removes it. ENV_DONE, ENV_NO_ROOM or ENV_BAD_SYNTAX; an
  // error when the machine's blocks cannot be found.
  MachineResult<uint16_t> Set(std::string assignment);
  // Removes a variable of the master environment; true when it was there.
  MachineResult<bool> Remove(std::string name);
  // The launch request of a DOS session, and its answer.
  MachineResult<LaunchAnswer> RequestLaunch(const LaunchRequest& request);
  // The programs a session would run for NAME from its current directory
  // (the root of drive C unless directory names another), the first the
  // one that runs, then those it shadows, as full DOS paths.
  MachineResult<std::vector<std::string>> Which(std::string_view name,
                                                const std::optional<std::string>& directory);

  MachineFolder& machine() { return machine_; }
  // Where the blocks lie now; the caller holds the memory lock.
  MachineResult<SessionBlocks> FindBlocks() const;

 private:
  explicit DosSession(MachineFolder machine) : machine_(std::move(machine)) {}
  std::span<uint8_t> Block(uint16_t paragraph, uint32_t capacity) const;
  // The change counter and the note (EnvChangeNotes.h); under the lock.
  void NoteChange(const std::vector<std::string>& names);

  MachineFolder machine_;
};

}  // namespace corvane
