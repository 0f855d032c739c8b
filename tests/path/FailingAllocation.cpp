// The replaced operator new behind FailingAllocation.

#include "path/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still to pass before the one that fails; negative: none fails.
std::atomic<long> allocationsToPass{-1};
std::atomic<bool> failed{false};

void* Allocate(std::size_t size) {
  long left = allocationsToPass.load();
  while (left >= 0 && !allocationsToPass.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace corvane::path_testing {

FailingAllocation::FailingAllocation(long skip) {
  failed = false;
  allocationsToPass = skip;
}

FailingAllocation::~FailingAllocation() {
  allocationsToPass = -1;
}

bool FailingAllocation::Failed() const {
  return failed;
}

}  // namespace corvane::path_testing
