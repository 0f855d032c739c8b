#pragma once
// Standard input and the signal pipe as sources on the message loop: the
// lines of a LineReader, its end and the signals caught, handed one at a
// time to a handler, each in its own turn of the loop, so that everything
// else on the loop (DDE transactions, timers) is served between two lines.
// A signal is handed over before any line already read.

#include <functional>
#include <memory>

#include "platform/io/LineReader.h"

namespace corvane {

class MessageLoop;
class SignalPipe;

class LineSource {
 public:
  using Handler = std::function<void(LineReader::Result)>;

  // signals may be null. The end of input is handed over once; signals
  // still come after it.
  LineSource(MessageLoop& loop, LineReader& reader, int inputFd, SignalPipe* signals,
             Handler handler);
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // Nothing more is handed over.
  void Stop();
  // The running handler waits on a modal run of the loop for what comes
  // next (a dialog its line opened): lines, the end and signals are handed
  // over meanwhile, each nested in it in a turn of its own.
  void KeepDelivering() { Schedule(); }
  // Another wait takes the input for a while (a message box's answer, on a
  // nested run of the loop): nothing is handed over meanwhile; what waits
  // comes once it is released.
  void Hold();
  void Release();

 private:
  void Schedule();
  void Deliver();
  void WatchInput();
  void WatchSignals();
  void UnwatchInput();

  MessageLoop& loop_;
  LineReader& reader_;
  SignalPipe* signals_;
  Handler handler_;
  int inputFd_;
  int inputWatch_ = -1;
  int signalWatch_ = -1;
  bool scheduled_ = false;
  bool stopped_ = false;
  bool held_ = false;
  bool endHandedOver_ = false;
  // Posted deliveries that outlive this source find it gone.
  std::shared_ptr<LineSource*> self_;
};

}  // namespace corvane
