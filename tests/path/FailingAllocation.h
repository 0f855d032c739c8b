#pragma once
// Makes one chosen allocation of the test binary fail with std::bad_alloc,
// so a test can walk an operation through every point where memory may run
// out. The binary's operator new is replaced for this (FailingAllocation.cpp).

namespace corvane::path_testing {

class FailingAllocation {
 public:
  // The allocation `skip` allocations from now (0: the next) throws, once.
  explicit FailingAllocation(long skip);
  ~FailingAllocation();  // disarms a failure that has not come yet
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation came and failed.
  bool Failed() const;
};

}  // namespace corvane::path_testing
