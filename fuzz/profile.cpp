// A settings file: loaded as start-up loads it (which writes the keys back),
// then one key written and read again.

#include "platform/text/Profile.h"

#include <cstdlib>

#include "FuzzMachine.h"
#include "settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  fuzz::FuzzEngine machine;
  fuzz::InputFile("WINDOWS/QUILLON.INI", data, size);
  const std::filesystem::path file = fuzz::SharedDrive().root() / "WINDOWS" / "QUILLON.INI";
  LoadSettings(machine.settings, file, "/corvane");
  // A value written is the value read, whatever else the file holds.
  if (WritePrivateProfileString("Corvane", "Editor", "EDIT.COM", file) &&
      GetPrivateProfileString("Corvane", "Editor", "", 39, file) != "EDIT.COM")
    std::abort();
  return 0;
}
