// corvane-dde: the DDE client for scripts and people.
#include <iostream>
#include <string>
#include <vector>

#include "tool/DdeTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::RunDdeTool(args, std::cout, std::cerr);
}
