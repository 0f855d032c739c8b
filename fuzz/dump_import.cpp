// A raw dump of a DOS PC's first 640 KB: the dump a test imports, with the
// input's patches laid over it (FuzzPatches.h), imported and then located.

#include <fstream>
#include <iterator>

#include "FuzzPatches.h"
#include "env/MasterEnvLocator.h"
#include "platform/machine/folder/DumpImport.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "support/RecordingFrontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  static const std::vector<uint8_t> pristine = [] {
    std::ifstream in(CORVANE_SOURCE_DIR "/tests/fixtures/dos-shell-win386.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  std::vector<uint8_t> dump = pristine;
  fuzz::ApplyPatches(dump, {data, size});
  MachineImage image = MachineImage::CreateInMemory().value();
  if (!LayDumpMemory(image, dump, "fuzz.bin")) return 0;
  MachineKernel kernel(image);
  testing::RecordingFrontend frontend;
  MasterEnvLocation location;
  LocateMasterEnvironment(kernel, frontend, location);
  return 0;
}
