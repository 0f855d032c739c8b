#include <iostream>
#include <string>
#include <vector>

#include "tool/DosTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::RunDosTool(args, std::cout, std::cerr);
}
