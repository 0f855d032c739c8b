// A memory image: the default machine's, with the input's patches laid over
// it (each: a 3-byte offset, a length byte, that many bytes), checked as an
// opened image is checked, then located and switched on and off.

#include <cstring>

#include "FuzzPatches.h"
#include "env/MasterEnvLocator.h"
#include "env/TaskEnvSwitch.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/image/MachineImage.h"
#include "platform/machine/kernel/MachineKernel.h"
#include "support/RecordingFrontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  struct Images {
    MachineImage image = MachineImage::CreateInMemory().value();
    std::vector<uint8_t> pristine;
    Images() {
      LayDefaultMemory(image).value();
      pristine.assign(image.Bytes().begin(), image.Bytes().end());
    }
  };
  static Images images;
  std::span<uint8_t> bytes = images.image.Bytes();
  std::memcpy(bytes.data(), images.pristine.data(), bytes.size());
  fuzz::ApplyPatches(bytes, {data, size});
  if (!MachineImage::CheckHeader(bytes, bytes.size())) return 0;
  MachineKernel kernel(images.image);
  testing::RecordingFrontend frontend;
  MasterEnvLocation location;
  if (LocateMasterEnvironment(kernel, frontend, location) != 0) return 0;
  SwitchEnvironmentOn(kernel, frontend, location);
  SwitchEnvironmentOff(kernel, frontend, location);
  return 0;
}
