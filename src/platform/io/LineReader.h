#pragma once
// Lines from a file descriptor, read with poll() together with a signal
// pipe, so that a signal ends a wait for input at once. A line ends at "\n";
// a carriage return before it is dropped. A line longer than the limit is
// reported as too long and its rest skipped up to the next "\n".

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class SignalPipe;

constexpr std::size_t kDefaultLineLimit = 1 << 20;

class LineReader {
 public:
  enum class Status {
    Line,     // line holds the text, without its line end
    TooLong,  // a line past the limit was skipped
    Signal,   // signalNumber holds a signal that was caught
    End,      // end of input (or an input error)
  };
  struct Result {
    Status status = Status::End;
    std::string line;
    int signalNumber = 0;
  };

  // signals may be null: then only the input is polled.
  LineReader(int fd, SignalPipe* signals, std::size_t limit = kDefaultLineLimit);

  // Waits for the next line or signal. A signal caught before the call is
  // reported before any buffered line.
  Result Next();
  // The pieces of Next for a caller that waits on a message loop instead:
  // a line, a skipped line or the end from what has been read (none when
  // more input is needed) ...
  std::optional<Result> NextBuffered();
  // ... one read, once the loop has said the input is readable ...
  void ReadSome();
  // ... and a signal caught or handed back, which comes before any line.
  std::optional<int> TakeSignal();
  // Hands a signal taken by Next back, to be reported by the next call (for
  // a caller that could not act on it where it met it).
  void PutBackSignal(int signalNumber) { pendingSignal_ = signalNumber; }
  // The signal the next call reports before anything else, or 0.
  int pendingSignal() const { return pendingSignal_; }

 private:
  bool Fill();  // false at end of input; sets pendingSignal_ when one came

  int fd_;
  SignalPipe* signals_;
  std::size_t limit_;
  std::string buffer_;
  bool ended_ = false;
  bool skipping_ = false;
  int pendingSignal_ = 0;
};

struct WriteResult {
  enum class Status {
    Written,  // all of the text
    Failed,   // the reader has gone or the write failed
    Signal,   // a signal came while the reader took nothing: signalNumber
  };
  Status status = Status::Written;
  int signalNumber = 0;
};

// What an output descriptor takes in one write without waiting, learnt from
// the descriptor once: a file or /dev/null all of a text, a pipe that its
// reader has emptied as much as it holds; anything else (a terminal, a
// socket, a pipe not yet read) is asked with poll() first.
class OutputRoom {
 public:
  explicit OutputRoom(int fd);
  bool TakesWhole(std::size_t bytes) const;

 private:
  enum class Kind { Unbounded, Pipe, Unknown };
  int fd_;
  Kind kind_ = Kind::Unknown;
  std::size_t pipeSize_ = 0;
};

// WriteAll that waits for the reader with poll() together with the signal
// pipe (signals may be null: then it is WriteAll). When a signal is caught
// while the reader takes nothing, the rest of the text is given up and the
// signal taken and reported: a reader that stopped reading must not keep
// the program from ending. With patience, a reader that merely has not
// caught up yet is waited for as long as that since it last took bytes,
// so that a text (a result line) reaches a reader that reads whole. While
// the output flows, a signal stays in the pipe for the input loop. With
// room (of fd), a text that fd takes whole without waiting goes in one
// write, without a poll.
WriteResult WriteAllUnlessSignalled(int fd, std::string_view text, SignalPipe* signals,
                                    std::chrono::milliseconds patience = {},
                                    const OutputRoom* room = nullptr);

}  // namespace corvane
