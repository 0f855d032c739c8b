// A command line of the path language, as the command edit box hands it in.

#include <algorithm>

#include "FuzzMachine.h"
#include "command/CommandBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzEngine machine;
  machine.interpreter.scriptLineLimit = 2000;
  std::string buffer(reinterpret_cast<const char*>(data), std::min(size, corvane::kCommandRoom));
  machine.interpreter.TokenizeCommand(buffer);
  return 0;
}
