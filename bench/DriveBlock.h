#pragma once
// A benchmark's drive C in a fresh temporary folder (removed at the end) and
// a master block of its own, with the context the engine works in: what the
// path and .env benchmarks build their machines on.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "NullFrontend.h"
#include "TempRoot.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"

namespace corvane {

struct DriveBlock {
  DriveBlock(std::string_view stem, std::size_t capacity)
      : root(MakeTempRoot(stem)),
        bytes(capacity, 0),
        block(bytes, settings),
        dos(DriveMap{{'C', root}}),
        env{block, settings, frontend, dos} {}
  DriveBlock(const DriveBlock&) = delete;
  DriveBlock& operator=(const DriveBlock&) = delete;
  ~DriveBlock() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path root;
  SettingsStore settings;
  std::vector<uint8_t> bytes;
  EnvironmentBlock block;
  NullFrontend frontend;
  DosFileSystem dos;
  EnvContext env;
};

// The one Machine made with size, made at its first use and kept for the
// run, so that every benchmark of that size shares it.
template <class Machine>
Machine& MachineOfSize(int size) {
  static std::map<int, std::unique_ptr<Machine>> machines;
  std::unique_ptr<Machine>& machine = machines[size];
  if (!machine) machine = std::make_unique<Machine>(size);
  return *machine;
}

}  // namespace corvane
