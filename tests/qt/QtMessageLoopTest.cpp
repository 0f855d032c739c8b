#include <gtest/gtest.h>

#include "platform/qt/QtMessageLoop.h"
#include "support/MessageLoopContract.h"

namespace corvane::testing {

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, MessageLoopContract, QtMessageLoop);

}  // namespace corvane::testing
