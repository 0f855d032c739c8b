#include <cstdio>

int main() {
  std::puts("Corvane: the front ends are not built yet.");
  return 0;
}
