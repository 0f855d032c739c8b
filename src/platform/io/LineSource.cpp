#include "platform/io/LineSource.h"

#include <optional>
#include <utility>

#include "platform/io/SignalPipe.h"
#include "platform/loop/MessageLoop.h"

namespace corvane {

LineSource::LineSource(MessageLoop& loop, LineReader& reader, int inputFd, SignalPipe* signals,
                       Handler handler)
    : loop_(loop),
      reader_(reader),
      signals_(signals),
      handler_(std::move(handler)),
      inputFd_(inputFd),
      self_(std::make_shared<LineSource*>(this)) {
  WatchSignals();
  // What was read before (or a signal handed back) is not left waiting.
  Schedule();
}

void LineSource::WatchSignals() {
  if (signals_ && signalWatch_ < 0)
    signalWatch_ = loop_.WatchReadable(signals_->fd(), [this] { Schedule(); });
}

LineSource::~LineSource() {
  Stop();
  *self_ = nullptr;
}

void LineSource::Stop() {
  stopped_ = true;
  UnwatchInput();
  if (signalWatch_ >= 0) loop_.Unwatch(std::exchange(signalWatch_, -1));
}

void LineSource::Hold() {
  if (stopped_) return;
  held_ = true;
  UnwatchInput();
  if (signalWatch_ >= 0) loop_.Unwatch(std::exchange(signalWatch_, -1));
}

void LineSource::Release() {
  if (stopped_ || !held_) return;
  held_ = false;
  WatchSignals();
  Schedule();
}

void LineSource::WatchInput() {
  if (inputWatch_ >= 0 || stopped_ || held_) return;
  // Read only when no whole line waits, so that the input is never taken in
  // faster than it is carried out.
  inputWatch_ = loop_.WatchReadable(inputFd_, [this] {
    reader_.ReadSome();
    UnwatchInput();
    Schedule();
  });
}

void LineSource::UnwatchInput() {
  if (inputWatch_ >= 0) loop_.Unwatch(std::exchange(inputWatch_, -1));
}

void LineSource::Schedule() {
  if (scheduled_ || stopped_ || held_) return;
  scheduled_ = true;
  loop_.Post([weak = std::weak_ptr<LineSource*>(self_)] {
    std::shared_ptr<LineSource*> self = weak.lock();
    if (self && *self) (*self)->Deliver();
  });
}

void LineSource::Deliver() {
  scheduled_ = false;
  if (stopped_ || held_) return;
  std::optional<LineReader::Result> next;
  if (std::optional<int> signal = reader_.TakeSignal()) {
    next.emplace();
    next->status = LineReader::Status::Signal;
    next->signalNumber = *signal;
  } else if (endHandedOver_) {
    return;
  } else {
    next = reader_.NextBuffered();
  }
  if (!next) return WatchInput();
  if (next->status == LineReader::Status::End) endHandedOver_ = true;
  handler_(std::move(*next));
  // Another line may wait in what was read; it gets a turn of its own.
  Schedule();
}

}  // namespace corvane
