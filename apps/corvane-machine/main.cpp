#include <iostream>
#include <string>
#include <vector>

#include "tool/MachineTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::RunMachineTool(args, std::cout, std::cerr);
}
