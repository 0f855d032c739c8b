// A .pth path list file, added to the path, removed from it and read as a
// replacement, then stored.

#include "FuzzMachine.h"
#include "command/PathListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  fuzz::FuzzEngine machine;
  const std::string file = fuzz::InputFile("FUZZ.PTH", data, size);
  for (DirectoryOperation op : {DirectoryOperation::Add, DirectoryOperation::Remove}) {
    LoadList(machine.engine);
    ReadPathFile(machine.engine, file, op);
    StoreList(machine.engine);
  }
  return 0;
}
