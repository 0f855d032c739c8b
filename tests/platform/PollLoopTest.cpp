// The tests' own loop keeps the same contract as the program's.
#include "support/MessageLoopContract.h"
#include "support/PollLoop.h"

namespace corvane::testing {

INSTANTIATE_TYPED_TEST_SUITE_P(Poll, MessageLoopContract, PollLoop);

}  // namespace corvane::testing
