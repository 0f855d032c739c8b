#include "platform/qt/QtMessageLoop.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

namespace corvane {
namespace {

// SetTimer with 0 ticks at the shortest interval Windows allows.
constexpr unsigned kShortestIntervalMs = 10;

}  // namespace

void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "corvane";
  static char* argv[] = {name, nullptr};
  // Qt Core's own dispatcher in place of GLib's: GLib's writes its wake-up
  // descriptor for every posted message and every watch added or removed,
  // Qt's once until the loop has woken. The choice is read when the
  // application is made, and is not handed on to the programs a run starts.
  const bool chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
  if (!chosen) qputenv("QT_NO_GLIB", "1");
  static QCoreApplication application(argc, argv);
  if (!chosen) qunsetenv("QT_NO_GLIB");
}

QtMessageLoop::QtMessageLoop() {
  EnsureQtApplication();
  context_ = std::make_unique<QObject>();
  tickCheck_ = std::make_unique<QTimer>();
  tickCheck_->setSingleShot(true);
  // A zero interval fires on the next pass of the event loop, which gives waiting events a turn
  // before DeliverTicks looks again.
  tickCheck_->setInterval(0);
  QObject::connect(tickCheck_.get(), &QTimer::timeout, context_.get(), [this] { DeliverTicks(); });
}

QtMessageLoop::~QtMessageLoop() {
  // The notifiers and timers go before context_, the receiver of their connections; calls still
  // queued by Post are dropped when context_ is deleted.
  watches_.clear();
  timers_.clear();
  retiredNotifiers_.clear();
  retiredTimers_.clear();
  tickCheck_.reset();
  context_.reset();
}

void QtMessageLoop::Dispatch(const Handler& handler) {
  // A copy: the handler may replace or remove what it belongs to.
  Handler run = handler;
  ++dispatchDepth_;
  run();
  if (--dispatchDepth_ == 0) {
    retiredNotifiers_.clear();
    retiredTimers_.clear();
  }
  EndModalRunIfDone();
}

void QtMessageLoop::EndModalRunIfDone() {
  if (running_.empty()) return;
  Running& innermost = *running_.back();
  if (innermost.done && !innermost.ending && (*innermost.done)()) {
    innermost.ending = true;
    innermost.loop->exit(0);
  }
}

bool QtMessageLoop::Ending() const {
  return !running_.empty() && running_.back()->ending;
}

int QtMessageLoop::WatchReadable(int fd, Handler handler) {
  return AddWatch(fd, true, std::move(handler));
}

int QtMessageLoop::WatchWritable(int fd, Handler handler) {
  return AddWatch(fd, false, std::move(handler));
}

int QtMessageLoop::AddWatch(int fd, bool readable, Handler handler) {
  int id = nextWatchId_++;
  auto notifier = std::make_unique<QSocketNotifier>(
      fd, readable ? QSocketNotifier::Read : QSocketNotifier::Write);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, context_.get(),
                   [this, id] { DispatchWatch(id); });
  watches_.emplace(id, Watch{fd, readable, std::move(notifier), std::move(handler)});
  return id;
}

void QtMessageLoop::Unwatch(int watchId) {
  auto found = watches_.find(watchId);
  if (found == watches_.end()) return;
  // Disabled at once, because a retired notifier lives on for a while and must not fire for a
  // descriptor its owner may since have closed.
  found->second.notifier->setEnabled(false);
  if (dispatchDepth_ > 0) retiredNotifiers_.push_back(std::move(found->second.notifier));
  watches_.erase(found);
}

void QtMessageLoop::DispatchWatch(int watchId) {
  // A descriptor that stays readable is reported again by the run around.
  if (Ending()) return;
  auto found = watches_.find(watchId);
  if (found == watches_.end()) return;
  Dispatch(found->second.handler);
}

void QtMessageLoop::SetTimer(std::uintptr_t owner, unsigned id, unsigned intervalMs,
                             Handler onTick) {
  // An existing timer with this owner and id is reused: it gets the new handler and interval,
  // starts counting afresh and loses a tick not yet delivered.
  Timer& timer = timers_[{owner, id}];
  if (!timer.timer) {
    timer.timer = std::make_unique<QTimer>();
    // SetTimer's interval is kept to the millisecond, not coarsened by 5%.
    timer.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.timer.get(), &QTimer::timeout, context_.get(), [this, owner, id] {
      auto found = timers_.find({owner, id});
      if (found == timers_.end()) return;
      found->second.due = true;
      ScheduleTicks();
    });
  }
  timer.onTick = std::move(onTick);
  timer.due = false;
  timer.timer->start(static_cast<int>(intervalMs == 0 ? kShortestIntervalMs : intervalMs));
}

bool QtMessageLoop::KillTimer(std::uintptr_t owner, unsigned id) {
  auto found = timers_.find({owner, id});
  if (found == timers_.end()) return false;
  found->second.timer->stop();
  if (dispatchDepth_ > 0) retiredTimers_.push_back(std::move(found->second.timer));
  timers_.erase(found);
  return true;
}

void QtMessageLoop::Post(Handler handler) {
  posted_.push_back(std::move(handler));
  QMetaObject::invokeMethod(
      context_.get(), [this] { RunPosted(); }, Qt::QueuedConnection);
  // What ends a dialog posts (EndDialog), from Qt's input too: the modal
  // run ends before anything else is served in it.
  EndModalRunIfDone();
}

void QtMessageLoop::RunPosted() {
  if (Ending()) {
    ++deferredPosts_;
    return;
  }
  if (posted_.empty()) return;
  Handler handler = std::move(posted_.front());
  posted_.pop_front();
  Dispatch(handler);
}

void QtMessageLoop::ScheduleTicks() {
  if (!tickCheck_->isActive()) tickCheck_->start();
}

bool QtMessageLoop::SomethingWaits() const {
  if (!posted_.empty()) return true;
  std::vector<pollfd> fds;
  fds.reserve(watches_.size());
  for (const auto& [id, watch] : watches_)
    fds.push_back({watch.fd, static_cast<short>(watch.readable ? POLLIN : POLLOUT), 0});
  if (fds.empty()) return false;
  // A timeout of 0 makes poll only look, never block; a failed poll counts as nothing waiting, so
  // ticks still come.
  if (poll(fds.data(), fds.size(), 0) <= 0) return false;
  for (const pollfd& fd : fds)
    if (fd.revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) return true;
  return false;
}

void QtMessageLoop::DeliverTicks() {
  if (SomethingWaits() || Ending()) {
    // Looked at again once the loop has served what waits.
    ScheduleTicks();
    return;
  }
  std::vector<TimerKey> due;
  for (const auto& [key, timer] : timers_)
    if (timer.due) due.push_back(key);
  for (const TimerKey& key : due) {
    auto found = timers_.find(key);
    if (found == timers_.end() || !found->second.due) continue;
    found->second.due = false;
    Dispatch(found->second.onTick);
  }
}

void QtMessageLoop::PostQuit(int exitCode) {
  if (running_.empty()) {
    pendingQuit_ = exitCode;
    return;
  }
  Running& innermost = *running_.back();
  innermost.quit = exitCode;
  innermost.ending = true;
  innermost.loop->exit(exitCode);
}

void QtMessageLoop::Exec(Running& running) {
  running_.push_back(&running);
  running.loop->exec();
  running_.pop_back();
  // The turns of posted messages that came while the run was ending.
  for (; deferredPosts_ > 0; --deferredPosts_)
    QMetaObject::invokeMethod(
        context_.get(), [this] { RunPosted(); }, Qt::QueuedConnection);
}

int QtMessageLoop::Run() {
  if (pendingQuit_) {
    int code = *pendingQuit_;
    pendingQuit_.reset();
    return code;
  }
  QEventLoop loop;
  Running running{&loop, nullptr, false, std::nullopt};
  Exec(running);
  return running.quit.value_or(0);
}

bool QtMessageLoop::RunUntil(const std::function<bool()>& done) {
  if (done()) return true;
  // A quit that waits ends the modal run at once and still waits.
  if (pendingQuit_) return false;
  QEventLoop loop;
  Running running{&loop, &done, false, std::nullopt};
  Exec(running);
  if (running.quit) {
    // Handed on to the run around this one.
    PostQuit(*running.quit);
    return false;
  }
  return true;
}

}  // namespace corvane
