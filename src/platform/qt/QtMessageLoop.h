#pragma once
// The message loop on Qt Core's event loop: descriptors as QSocketNotifiers,
// timers as QTimers, posted messages as queued calls. Runs nest (a modal
// box or dialog runs RunUntil), and PostQuit ends the innermost run, the one
// whose handler posted it (and the modal runs around it); a quit posted
// while nothing runs ends the next Run at once, as WM_QUIT waits in the
// queue on Windows. Qt's own events (the widgets' input and painting) are
// served by every run, the modal ones too.
//
// A run that has been told to end serves nothing more of ours: what comes
// meanwhile waits for the run around it.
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
  bool RunUntil(const std::function<bool()>& done) override;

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
  struct Running {
    QEventLoop* loop;
    const std::function<bool()>* done;  // none for Run
    bool ending = false;
    std::optional<int> quit;
  };

  int AddWatch(int fd, bool readable, Handler handler);
  void DispatchWatch(int watchId);
  void RunPosted();
  void ScheduleTicks();
  void DeliverTicks();
  bool SomethingWaits() const;
  // Runs a handler; what was retired meanwhile goes once no handler runs.
  // Then the innermost modal run ends if its condition holds.
  void Dispatch(const Handler& handler);
  // The innermost run has been told to end.
  bool Ending() const;
  // The innermost run is modal and its condition holds: it is told to end.
  void EndModalRunIfDone();
  // Runs the event loop as the innermost run until it is told to end.
  void Exec(Running& running);

  std::unique_ptr<QObject> context_;
  std::unique_ptr<QTimer> tickCheck_;
  std::map<int, Watch> watches_;
  int nextWatchId_ = 1;
  std::map<TimerKey, Timer> timers_;
  std::deque<Handler> posted_;
  std::vector<Running*> running_;
  std::optional<int> pendingQuit_;
  // Posted messages whose turn came while a run was ending: their turns
  // are given again once it has.
  int deferredPosts_ = 0;
  // Notifiers and timers removed while a handler runs: Qt objects are not
  // deleted under their own signal.
  std::vector<std::unique_ptr<QSocketNotifier>> retiredNotifiers_;
  std::vector<std::unique_ptr<QTimer>> retiredTimers_;
  int dispatchDepth_ = 0;
};

}  // namespace corvane
