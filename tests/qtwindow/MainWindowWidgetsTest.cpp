#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "qtwindow/WindowFixture.h"

namespace corvane::testing {
namespace {

using MainWindowWidgetsTest = WindowFixture;

TEST_F(MainWindowWidgetsTest, Picture) {
  Start();
  QImage picture = Picture();
  const char* out = std::getenv("CORVANE_SHOT");
  if (out) picture.save(out);
  EXPECT_FALSE(picture.isNull());
}

}  // namespace
}  // namespace corvane::testing
