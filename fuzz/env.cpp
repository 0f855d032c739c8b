// A .env file, loaded into the master block and then removed from it.

#include "FuzzMachine.h"
#include "setmode/SetMode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  fuzz::FuzzEngine machine;
  const std::string file = fuzz::InputFile("FUZZ.ENV", data, size);
  LoadEnvFile(machine.env, file);
  RemoveEnvFileVariables(machine.env, file);
  return 0;
}
