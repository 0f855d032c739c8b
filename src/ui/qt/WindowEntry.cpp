// The window module's entry points (ui/frontend/WindowModule.h): the program looks
// them up by name once it has loaded the module.

#include <QApplication>
#include <memory>

#include "ui/frontend/WindowModule.h"
#include "ui/qt/DesktopIdentity.h"
#include "ui/qt/DisplayCheck.h"
#include "ui/qt/QtWindowFrontend.h"

namespace corvane {
namespace {

// The desktop's scale taken to a whole factor, so that each of the
// window's pixels is a square block of the screen's: set before the
// application object is made.
void RoundTheScale() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

// One Qt application object per process, made before the message loop,
// which then runs on it.
class QtWindowSession final : public WindowSession {
 public:
  QtWindowSession(int& argc, char** argv) : application_((RoundTheScale(), argc), argv) {
    QApplication::setStyle("Fusion");
    frontend_ = std::make_unique<QtWindowFrontend>();
  }
  ~QtWindowSession() override { frontend_.reset(); }
  FrontendScreen& screen() override { return *frontend_; }
  void SetActions(UserActions& actions) override { frontend_->SetActions(actions); }
  void Run(UserActions& actions, const RunView& run, MessageLoop& loop,
           SignalPipe* signals) override {
    frontend_->Run(actions, run, loop, signals);
  }

 private:
  QApplication application_;
  std::unique_ptr<QtWindowFrontend> frontend_;
};

}  // namespace
}  // namespace corvane

extern "C" int CorvaneCheckDisplay() {
  return static_cast<int>(corvane::CheckDisplay());
}

extern "C" corvane::WindowSession* CorvaneOpenWindow(int* argc, char** argv) {
  corvane::SetDesktopIdentity();
  return new corvane::QtWindowSession(*argc, argv);
}
