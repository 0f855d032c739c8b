#pragma once
// The pieces that every engine operation on the master block works with; one
// per running program (or per test).

namespace corvane {

class EnvironmentBlock;
class Frontend;
class DosFileSystem;
struct SettingsStore;

struct EnvContext {
  EnvironmentBlock& master;
  SettingsStore& settings;
  Frontend& frontend;
  DosFileSystem& dos;
};

}  // namespace corvane
