// A script file run by /SCR= (it may run itself, and the files of the drive).

#include "FuzzMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::fuzz::FuzzEngine machine;
  machine.interpreter.scriptLineLimit = 2000;
  corvane::fuzz::InputFile("FUZZ.TXT", data, size);
  std::string line = "/SCR=C:\\FUZZ.TXT";
  machine.interpreter.TokenizeCommand(line);
  return 0;
}
