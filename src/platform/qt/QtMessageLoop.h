#pragma once
// The message loop on Qt Core's event loop: descriptors as QSocketNotifiers,
// timers as QTimers, posted messages as queued calls. Runs nest (a modal
// box or dialog runs its own), and PostQuit ends the innermost run, the one
// whose handler posted it; a quit posted while nothing runs ends the next
// Run at once, as WM_QUIT waits in the queue on Windows.
//
// A timer that falls due only marks itself; its tick is delivered once no
// posted message and no readable descriptor waits, so ticks of one timer
// that fall due meanwhile come out as one.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/loop/MessageLoop.h"

class QEventLoop;
class QObject;
class QSocketNotifier;
class QTimer;

namespace corvane {

// The process's one Qt application object: a QCoreApplication, made on
// first use unless the program made one already (the window front end
// makes its QApplication before any loop).
void EnsureQtApplication();

class QtMessageLoop final : public MessageLoop {
 public:
  QtMessageLoop();
  ~QtMessageLoop() override;
  QtMessageLoop(const QtMessageLoop&) = delete;
  QtMessageLoop& operator=(const QtMessageLoop&) = delete;

  int WatchReadable(int fd, Handler handler) override;
  int WatchWritable(int fd, Handler handler) override;
  void Unwatch(int watchId) override;
  void SetTimer(std::uintptr_t owner, unsigned id, unsigned intervalMs, Handler onTick) override;
  bool KillTimer(std::uintptr_t owner, unsigned id) override;
  void Post(Handler handler) override;
  void PostQuit(int exitCode) override;
  int Run() override;

 private:
  struct Watch {
    int fd;
    bool readable;
    std::unique_ptr<QSocketNotifier> notifier;
    Handler handler;
  };
  struct Timer {
    std::unique_ptr<QTimer> timer;
    Handler onTick;
    bool due = false;
  };
  using TimerKey = std::pair<std::uintptr_t, unsigned>;

  int AddWatch(int fd, bool readable, Handler handler);
  void DispatchWatch(int watchId);
  void RunPosted();
  void ScheduleTicks();
  void DeliverTicks();
  bool SomethingWaits() const;
  // Runs a handler; what was retired meanwhile goes once no handler runs.
  void Dispatch(const Handler& handler);

  std::unique_ptr<QObject> context_;
  std::unique_ptr<QTimer> tickCheck_;
  std::map<int, Watch> watches_;
  int nextWatchId_ = 1;
  std::map<TimerKey, Timer> timers_;
  std::deque<Handler> posted_;
  std::vector<QEventLoop*> running_;
  std::optional<int> pendingQuit_;
  // Notifiers and timers removed while a handler runs: Qt objects are not
  // deleted under their own signal.
  std::vector<std::unique_ptr<QSocketNotifier>> retiredNotifiers_;
  std::vector<std::unique_ptr<QTimer>> retiredTimers_;
  int dispatchDepth_ = 0;
};

}  // namespace corvane
