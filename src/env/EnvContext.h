#pragma once
// The pieces that every engine operation on the master block works with; one
// per running program (or per test).

namespace corvane {

class EnvironmentBlock;
class EnginePorts;
class DosFileSystem;
struct SettingsStore;

struct EnvContext {
  EnvironmentBlock& master;
  SettingsStore& settings;
  EnginePorts& frontend;
  DosFileSystem& dos;
};

}  // namespace corvane
