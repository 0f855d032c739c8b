#pragma once
// The program's one message loop, as the window layer and the run see it:
// file descriptors (readable: standard input, the DDE sockets, the signal
// pipe; writable: a DDE socket with replies waiting), timers in the manner of SetTimer/KillTimer,
// posted messages (PostMessage) and the quit (PostQuitMessage). Everything runs on the one thread
// that calls Run.
//
// As on Windows, a timer tick is delivered only when nothing else waits:
// posted messages and readable descriptors go first, and ticks of one timer
// that fall due while the loop is busy come out as one.
//
// The front ends run it on Qt Core's event loop (src/platform/qt/); tests
// use a loop of their own that they drive by hand.

#include <cstdint>
#include <functional>

namespace corvane {

class MessageLoop {
 public:
  using Handler = std::function<void()>;

  virtual ~MessageLoop() = default;

  // Calls handler whenever fd has input (or has reached its end) until the
  // watch is removed; the id names the watch.
  virtual int WatchReadable(int fd, Handler handler) = 0;
  // Calls handler whenever fd takes output (a socket whose reader was slow).
  virtual int WatchWritable(int fd, Handler handler) = 0;
  virtual void Unwatch(int watchId) = 0;

  // SetTimer: a timer of owner (a window) with the id, ticking every
  // intervalMs milliseconds (0: the loop's shortest interval, never a busy
  // loop); setting it again replaces interval and handler.
  virtual void SetTimer(std::uintptr_t owner, unsigned id, unsigned intervalMs, Handler onTick) = 0;
  // KillTimer: false when there was no such timer.
  virtual bool KillTimer(std::uintptr_t owner, unsigned id) = 0;

  // PostMessage: handler runs later, after everything posted before it.
  virtual void Post(Handler handler) = 0;
  // PostQuitMessage: Run returns exitCode once the running handler is done.
  virtual void PostQuit(int exitCode) = 0;

  // Runs until the quit; its exit code. Runs nest: a quit ends the
  // innermost run, the one whose handler posted it.
  virtual int Run() = 0;
  // The modal loop of a dialog or a message box: runs, nested inside the
  // caller, until done() holds (asked before the first handler and after
  // each one), serving everything meanwhile. A quit posted while it runs
  // ends it and every run around it, as a dialog's loop hands WM_QUIT on:
  // false then; true once done() holds.
  virtual bool RunUntil(const std::function<bool()>& done) = 0;
};

}  // namespace corvane
