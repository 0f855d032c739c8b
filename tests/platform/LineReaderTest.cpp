#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/io/LineReader.h"
#include "platform/io/LineSource.h"
#include "platform/io/SignalPipe.h"
#include "support/PollLoop.h"

namespace corvane {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int readEnd() const { return fds_[0]; }
  void Write(std::string_view text) {
    EXPECT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseWrite() {
    close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

TEST(LineReaderTest, SplitsLinesAndSkipsOnesTooLong) {
  Pipe input;
  input.Write("one\r\n\ntwo\r\r\n" + std::string(20, 'x') + "\nthree");
  input.CloseWrite();
  LineReader reader(input.readEnd(), nullptr, 10);
  std::vector<std::string> seen;
  for (;;) {
    LineReader::Result next = reader.Next();
    if (next.status == LineReader::Status::End) break;
    seen.push_back(next.status == LineReader::Status::TooLong ? "<too long>" : next.line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "", "two\r", "<too long>", "three"}));
}

TEST(LineReaderTest, ASignalComesBeforeLinesAlreadyWaiting) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  Pipe input;
  input.Write("first\n");
  raise(SIGHUP);
  LineReader reader(input.readEnd(), &signals);
  LineReader::Result next = reader.Next();
  EXPECT_EQ(next.status, LineReader::Status::Signal);
  EXPECT_EQ(next.signalNumber, SIGHUP);
  EXPECT_EQ(ActionOfSignal(next.signalNumber), SignalAction::EndSession);
  next = reader.Next();
  EXPECT_EQ(next.status, LineReader::Status::Line);
  EXPECT_EQ(next.line, "first");
}

// A text goes in one write only where it cannot wait: a file, /dev/null, an
// empty pipe that holds all of it; a pipe with unread bytes, a text past a
// pipe's size and a socket are asked with poll() first.
TEST(OutputRoomTest, TakesATextWholeOnlyWhereTheWriteCannotWait) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::size_t pipeSize = static_cast<std::size_t>(fcntl(fds[1], F_GETPIPE_SZ));
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int devNull = open("/dev/null", O_WRONLY);
  FILE* file = tmpfile();
  ASSERT_TRUE(file);
  {
    const OutputRoom emptyPipe(fds[1]);
    const OutputRoom socket(sockets[0]);
    const OutputRoom null(devNull);
    const OutputRoom regular(fileno(file));
    EXPECT_TRUE(emptyPipe.TakesWhole(pipeSize));
    EXPECT_FALSE(emptyPipe.TakesWhole(pipeSize + 1));
    EXPECT_FALSE(socket.TakesWhole(1));
    EXPECT_TRUE(null.TakesWhole(1 << 20));
    EXPECT_TRUE(regular.TakesWhole(1 << 20));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_FALSE(emptyPipe.TakesWhole(1));
  }
  fclose(file);
  close(devNull);
  for (int fd : {fds[0], fds[1], sockets[0], sockets[1]}) close(fd);
}

// On the loop: each line in a turn of its own, so that what else the loop
// has (here a posted message) is served between two lines read at once; a
// signal before lines already read; the end of input handed over once.
TEST(LineSourceTest, HandsOverOneLineATurnSignalsFirstAndTheEndOnce) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  Pipe input;
  input.Write("one\ntwo\nthree\n");
  testing::PollLoop loop;
  LineReader reader(input.readEnd(), &signals);
  std::vector<std::string> seen;
  LineSource source(loop, reader, input.readEnd(), &signals, [&](LineReader::Result next) {
    switch (next.status) {
      case LineReader::Status::Line:
        seen.push_back(next.line);
        if (next.line == "one") {
          loop.Post([&] { seen.push_back("(posted)"); });
          raise(SIGINT);
        }
        if (next.line == "three") input.CloseWrite();
        break;
      case LineReader::Status::Signal:
        seen.push_back("signal " + std::to_string(next.signalNumber));
        break;
      case LineReader::Status::TooLong:
        seen.push_back("<too long>");
        break;
      case LineReader::Status::End:
        seen.push_back("end");
        loop.Post([&] { loop.PostQuit(0); });
        break;
    }
  });
  loop.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "(posted)", "signal " + std::to_string(SIGINT),
                                            "two", "three", "end"}));
}

TEST(SignalPipeTest, SortsSignalsIntoTheirActions) {
  EXPECT_EQ(ActionOfSignal(SIGTERM), SignalAction::EndSession);
  EXPECT_EQ(ActionOfSignal(SIGHUP), SignalAction::EndSession);
  EXPECT_EQ(ActionOfSignal(SIGINT), SignalAction::Quit);
  EXPECT_EQ(ActionOfSignal(SIGQUIT), SignalAction::Quit);
  EXPECT_EQ(ActionOfSignal(SIGPWR), SignalAction::EndSession);
  EXPECT_EQ(ActionOfSignal(SIGUSR1), SignalAction::Quit);
  // Only one may live; once it is gone the signal's own disposition is back.
  {
    auto installed = SignalPipe::Install();
    ASSERT_TRUE(installed) << installed.error();
    SignalPipe& signals = **installed;
    EXPECT_FALSE(SignalPipe::Install()) << "a second pipe was installed";
    raise(SIGINT);
    EXPECT_EQ(signals.Take(), SIGINT);
    EXPECT_EQ(signals.Take(), std::nullopt);
  }
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A pipe kept to the exit leaves its handlers behind, and a signal that
// comes after it has gone still ends the process as its default does.
TEST(SignalPipeDeathTest, ASignalAfterAPipeKeptToTheExitEndsTheProcess) {
  for (int signalNumber : {SIGTERM, SIGUSR1}) {
    EXPECT_EXIT(
        {
          {
            auto installed = SignalPipe::Install();
            if (!installed) _exit(2);
            (*installed)->KeepHandlersToExit();
          }
          struct sigaction left = {};
          sigaction(signalNumber, nullptr, &left);
          if (left.sa_handler == SIG_DFL) _exit(3);
          raise(signalNumber);
          _exit(4);
        },
        ::testing::KilledBySignal(signalNumber), "");
  }
}

}  // namespace
}  // namespace corvane
