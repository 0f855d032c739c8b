/*
 * Checks the batch front end at two levels: single lines go straight to HandleLine and the
 * returned JSON is inspected, or the whole Run loop is driven over pipes. FakeHost takes the
 * program's place and logs what it is asked in calls; its onCommand and onExit callbacks act on a
 * window in the middle of a request, so that the events fall into that request's result. RunLoop
 * feeds and drains the pipes from two threads while Run works on the test's own thread, then
 * parses one result per line. Tests that use signals install a SignalPipe before any signal is
 * sent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/io/LineReader.h"
#include "platform/io/SignalPipe.h"
#include "support/PollLoop.h"
#include "ui/FakeHost.h"
#include "ui/StalledOutput.h"
#include "ui/TestWindow.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/batch/Json.h"
#include "ui/batch/WindowJson.h"

namespace corvane {
namespace {

using testing::FakeHost;
using testing::TestWindow;

class BatchFrontendTest : public ::testing::Test {
 protected:
  // The one FakeHost fills both host parameters, so whichever of them a request goes through, the
  // call lands in the same calls list.
  JsonValue Handle(std::string_view line) { return batch.HandleLine(host, host, line); }

  BatchFrontend batch;
  FakeHost host;
};

// The comparison is with the whole text, so it fixes the order of the fields as well as their
// content. No status field has been set yet, so each shows its starting label, spelled as in
// "MAxPath" and "Numdirs".
TEST_F(BatchFrontendTest, ResultCarriesEveryFieldWithTheInitialStatusTexts) {
  host.environment = {"PATH=C:\\DOS", "windir=C:\\WINDOWS"};
  host.undo = {{"+C:\\X", "-C:\\X"}};
  std::string text = WriteJson(batch.Result(host));
  EXPECT_EQ(text, R"({"transcript":"","status":{"EnvSize":"EnvSize","EnvFree":"EnvFree",)"
                  R"("PathSize":"PathSize","MaxPath":"MAxPath","NumDirs":"Numdirs"},"boxes":[],)"
                  R"("beeps":[],"requests":[],"mode":"PATH","environment":["PATH=C:\\DOS",)"
                  R"("windir=C:\\WINDOWS"],"undo":[{"command":"+C:\\X","inverse":"-C:\\X"}],)"
                  R"("exited":false,"launches":[],"dde":[],"window":null,"drawn":[]})");
}

// The "drawn" field: each window once, in the order each first drew, with
// its items in the order drawn, however the windows' drawing interleaves.
TEST(DrawnFieldTest, ItemsGoUnderTheirWindowInTheOrderEachFirstDrew) {
  // The window system is handed both the screen and the loop, so they are declared first and
  // destroyed after it.
  HeadlessScreen screen;
  testing::PollLoop loop;
  WindowSystem windows{screen, &loop};
  WNDCLASS frame;
  frame.lpszClassName = "Frame";
  frame.lpfnWndProc = [&windows](HWND h, UINT m, WPARAM w, LPARAM l) {
    return windows.DefWindowProc(h, m, w, l);
  };
  windows.RegisterClass(frame);
  // Created with 0 as its last argument, where the children get 1 and 2. The result gives those
  // numbers as the children's ids and null for this one.
  HWND top = windows.CreateWindow("Frame", "", WS_POPUP, 0, 0, 100, 100, 0, 0);
  HWND a = windows.CreateWindow("Frame", "", WS_CHILD, 0, 0, 10, 10, top, 1);
  HWND b = windows.CreateWindow("Frame", "", WS_CHILD, 0, 0, 10, 10, top, 2);
  std::vector<DrawnItem> drawn;
  // The second number is the position in the drawing sequence. The first child draws at 0, the
  // second at 1 and the top window at 3, so the groups must come out in that order, with 0, 2, 6,
  // then 1, 4, 5, then 3.
  for (auto [window, x] : std::vector<std::pair<HWND, int>>{
           {a, 0}, {b, 1}, {a, 2}, {top, 3}, {b, 4}, {b, 5}, {a, 6}}) {
    DrawnItem item;
    item.kind = DrawnItem::Kind::Fill;
    item.window = window;
    // The sequence number becomes the left edge, which is read back below as the first number of
    // "fill"; that tells the otherwise equal items apart.
    item.rect = {x, 0, x + 1, 1};
    drawn.push_back(item);
  }
  // The writer's scope ends before the text is parsed, so that the text is read only once the
  // writer is done with it.
  std::string out;
  {
    JsonWriter writer(out);
    WriteDrawnField(writer, windows, drawn);
  }
  std::optional<JsonValue> field = ParseJson(out).value;
  ASSERT_TRUE(field) << out;
  std::vector<std::pair<std::string, std::vector<int>>> grouped;
  for (const JsonValue& window : field->Items()) {
    const JsonValue* id = window.Find("id");
    grouped.push_back({id->kind() == JsonValue::Kind::Null ? "null" : WriteJson(*id), {}});
    for (const JsonValue& item : window.Find("items")->Items())
      grouped.back().second.push_back(static_cast<int>(item.Find("fill")->Items()[0].AsNumber()));
  }
  EXPECT_EQ(grouped, (std::vector<std::pair<std::string, std::vector<int>>>{
                         {"1", {0, 2, 6}}, {"2", {1, 4, 5}}, {"null", {3}}}));
}

TEST_F(BatchFrontendTest, EventsOfTheRequestAreReportedAndThenForgotten) {
  TestWindow window(batch);
  MainWindow& main = window.main;
  host.window = &main;
  // Runs inside HandleLine, so everything the window reports here belongs to the first request's
  // result. Of the three window requests only the hide is listed; the busy pair leaves no trace
  // there.
  host.onCommand = [&](std::string_view) {
    main.Clear();
    main.Append("\r\nPATH=C:\\DOS");
    main.AppendError("\r\nbad");
    main.MessageBeep(Beep::Asterisk);
    main.MessageBox(true, "no room", "Corvane v1.31", MB_ICONEXCLAMATION | MB_OK);
    main.SetStatusField(ID_ENVSIZE, 1024);
    main.SetStatusField(ID_NUMDIRS, -3);
    main.Request(WindowRequest::BeginBusy);
    main.Request(WindowRequest::Hide);
    main.Request(WindowRequest::EndBusy);
  };
  JsonValue first = Handle("+C:\\X");
  EXPECT_EQ(host.calls, std::vector<std::string>{"command:+C:\\X"});
  EXPECT_EQ(first.Find("transcript")->AsString(), "\r\nPATH=C:\\DOS\r\nbad");
  // The standard beep stands ahead of the asterisk one although no line asks for it by name: it
  // comes with the text calls before the asterisk, and the message box adds none.
  EXPECT_EQ(WriteJson(*first.Find("beeps")), R"(["standard","asterisk"])");
  EXPECT_EQ(WriteJson(*first.Find("boxes")),
            R"([{"caption":"Corvane v1.31","text":"no room","answer":"ok"}])");
  EXPECT_EQ(WriteJson(*first.Find("requests")), R"(["hide"])");
  EXPECT_EQ(first.Find("status")->Find("EnvSize")->AsString(), "1024");
  EXPECT_EQ(first.Find("status")->Find("NumDirs")->AsString(), "-3");
  // This field was not set by the command, so it still holds its label.
  EXPECT_EQ(first.Find("status")->Find("EnvFree")->AsString(), "EnvFree");

  host.onCommand = nullptr;
  JsonValue second = Handle(R"({"type":"mode"})");
  EXPECT_EQ(second.Find("boxes")->Items().size(), 0u);
  EXPECT_EQ(second.Find("beeps")->Items().size(), 0u);
  EXPECT_EQ(second.Find("requests")->Items().size(), 0u);
  // The pane and the fields keep what they show.
  EXPECT_EQ(second.Find("transcript")->AsString(), "\r\nPATH=C:\\DOS\r\nbad");
  EXPECT_EQ(second.Find("status")->Find("EnvSize")->AsString(), "1024");
  // The mode starts as PATH, and one mode request turns it to SET.
  EXPECT_EQ(second.Find("mode")->AsString(), "SET");
}

// A script that beeps on each of its many lines: the result lists the
// first beeps and counts the others.
TEST_F(BatchFrontendTest, BeepsPastTheBoundAreCountedNotListed) {
  TestWindow window(batch);
  host.window = &window.main;
  host.onCommand = [&](std::string_view) {
    // Only the very first beep is an asterisk. Finding it at the front of the list shows that the
    // earliest beeps are kept and the later ones dropped.
    for (std::size_t i = 0; i < kBatchBeepsKept + 500; ++i)
      window.main.MessageBeep(i == 0 ? Beep::Asterisk : Beep::Standard);
  };
  JsonValue many = Handle("/SCR=C:\\LOOP");
  const std::vector<JsonValue>& listed = many.Find("beeps")->Items();
  ASSERT_EQ(listed.size(), kBatchBeepsKept);
  EXPECT_EQ(listed.front().AsString(), "asterisk");
  EXPECT_EQ(many.Find("beepsLeftOut")->AsNumber(), 500);
  // The count starts afresh with each request, and with nothing left out the field is absent
  // rather than 0.
  host.onCommand = [&](std::string_view) { window.main.MessageBeep(Beep::Standard); };
  JsonValue one = Handle("+C:\\X");
  EXPECT_EQ(WriteJson(*one.Find("beeps")), R"(["standard"])");
  EXPECT_EQ(one.Find("beepsLeftOut"), nullptr);
}

TEST_F(BatchFrontendTest, RequestsReachTheHost) {
  struct Case {
    std::string line;
    std::string call;
  };
  // After any leading blanks, a line that opens with a brace is read as a JSON request; other
  // lines, even an empty one, are commands taken as they stand, blanks included. Text reaches the
  // host with one byte per character, so U+00E9 arrives as the byte E9 from either form. A quit's
  // answer does not change the call, and "refused":false equals leaving the field out.
  const Case cases[] = {
      {R"({"type":"command","text":"/C \u00e9"})", "command:/C \xe9"},
      {"PATH=C:\\\xc3\xa9", "command:PATH=C:\\\xe9"},  // a plain line, UTF-8 mapped
      {"", "command:"},
      {"  not {json", "command:  not {json"},
      {R"({"type":"mode"})", "mode"},
      {R"({"type":"quit"})", "exit"},
      {R"({"type":"quit","answer":"cancel"})", "exit"},
      {R"({"type":"endsession","refused":true})", "endsession:refused"},
      {R"({"type":"endsession","refused":false})", "endsession"},
      {R"( {"type":"endsession"})", "endsession"},
  };
  for (const Case& c : cases) {
    // A new host for each case, so that calls holds that case's call alone.
    FakeHost fresh;
    JsonValue result = batch.HandleLine(fresh, fresh, c.line);
    EXPECT_EQ(result.Find("error"), nullptr) << c.line;
    ASSERT_EQ(fresh.calls.size(), 1u) << c.line;
    EXPECT_EQ(fresh.calls[0], c.call) << c.line;
  }
}

TEST_F(BatchFrontendTest, BadRequestsGiveAnErrorAndDoNothing) {
  struct Case {
    std::string line;
    std::string errorPart;
  };
  // An object that is never closed is an error, not a plain command, because the line opens with a
  // brace. Characters without a one-byte form are refused in JSON and plain lines alike.
  const Case cases[] = {
      {R"({"type":"dance"})", "unknown request type: dance"},
      {R"({"text":"x"})", "no \"type\""},
      {R"({"type":7})", "no \"type\""},
      {R"({"type":"command"})", "bad field in the request: text"},
      {R"({"type":"command","text":5})", "bad field in the request: text"},
      {R"({"type":"quit","answer":"maybe"})", "bad field in the request: answer"},
      {R"({"type":"endsession","refused":"no"})", "bad field in the request: refused"},
      {R"({"type":"command","text":"\u0100"})", "U+0100 is outside"},
      {R"({"type":"command")", "no JSON object"},
      {"C:\\\xe2\x82\xac", "U+20AC is outside"},
      {"\xff\xfe", "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    JsonValue result = Handle(c.line);
    const JsonValue* error = result.Find("error");
    ASSERT_NE(error, nullptr) << c.line;
    EXPECT_NE(error->AsString().find(c.errorPart), std::string::npos) << error->AsString();
    // The result is whole even so.
    EXPECT_NE(result.Find("environment"), nullptr);
    EXPECT_NE(result.Find("exited"), nullptr);
  }
  // The host is shared by all the cases, so this one check covers every one of them.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(BatchFrontendTest, FieldsNameTheResultFieldsWritten) {
  host.environment = {"PATH=C:\\DOS"};
  host.undo = {{"+C:\\X", "-C:\\X"}};
  struct Case {
    std::string line;
    std::string result;
  };
  // The cases run in order on the same host: the first expects SET only because it is the first
  // mode request. The second switches the mode too, though its result shows nothing.
  const Case cases[] = {
      // The documented order, whatever the request's; a name no result has is
      // left out.
      {R"({"type":"mode","fields":["undo","mode","later"]})",
       R"({"mode":"SET","undo":[{"command":"+C:\\X","inverse":"-C:\\X"}]})"},
      {R"({"type":"mode","fields":[]})", "{}"},
      // An error is always said.
      {R"({"type":"dance","fields":["exited"]})",
       R"({"exited":false,"error":"unknown request type: dance"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteJson(Handle(c.line)), c.result) << c.line;
  // The next request without the field gets every field again.
  EXPECT_NE(Handle(R"({"type":"mode"})").Find("transcript"), nullptr);
}

// A valid mode request would have been logged by the host, so the empty calls list proves that the
// fields are checked first. One wrong element spoils the whole list, and the result then carries
// the full set of fields.
TEST_F(BatchFrontendTest, BadFieldsAreRefusedBeforeAnythingIsDone) {
  for (std::string_view line :
       {R"({"type":"mode","fields":"mode"})", R"({"type":"mode","fields":["mode",1]})"}) {
    JsonValue result = Handle(line);
    ASSERT_NE(result.Find("error"), nullptr) << line;
    EXPECT_EQ(result.Find("error")->AsString(), "bad field in the request: fields");
    EXPECT_NE(result.Find("transcript"), nullptr);
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(BatchFrontendTest, TheAnswerAnswersQuestionsOnly) {
  // The host is not told of this window; the boxes reach the result through the window's own link
  // to the front end.
  TestWindow window(batch);
  MainWindow& main = window.main;
  int questionAnswer = 0;
  int infoAnswer = 0;
  int yesNoAnswer = 0;
  host.onExit = [&] {
    questionAnswer = main.MessageBox(false, "Quit?", "Corvane 1.31",
                                     MB_TASKMODAL | MB_ICONQUESTION | MB_OKCANCEL);
    infoAnswer = main.MessageBox(false, "Note", "Corvane", MB_OK);
    yesNoAnswer = main.MessageBox(true, "Save?", "Corvane", MB_YESNO);
  };
  JsonValue result = Handle(R"({"type":"quit","answer":"cancel"})");
  EXPECT_EQ(questionAnswer, IDCANCEL);
  EXPECT_EQ(infoAnswer, IDOK);
  // A box without the answer's button takes its default one.
  EXPECT_EQ(yesNoAnswer, IDYES);
  EXPECT_EQ(WriteJson(*result.Find("boxes")),
            R"([{"caption":"Corvane 1.31","text":"Quit?","answer":"cancel"},)"
            R"({"caption":"Corvane","text":"Note","answer":"ok"},)"
            R"({"caption":"Corvane","text":"Save?","answer":"yes"}])");
  // The same box as before, but now the answer names one of its buttons, so it is used in place of
  // the default.
  host.onExit = [&] { yesNoAnswer = main.MessageBox(true, "Save?", "Corvane", MB_YESNO); };
  Handle(R"({"type":"quit","answer":"no"})");
  EXPECT_EQ(yesNoAnswer, IDNO);
  // Without an answer (as in an /EXIT inside a command line) a question gets OK.
  host.onExit = nullptr;
  host.onCommand = [&](std::string_view) {
    questionAnswer = main.MessageBox(false, "Quit?", "Corvane 1.31", MB_OKCANCEL);
  };
  Handle("/EXIT");
  EXPECT_EQ(questionAnswer, IDOK);
}

// What happened between two requests (the DDE server served a client while
// the program waited) shows in the next result, once.
TEST_F(BatchFrontendTest, TheNextResultShowsWhatTheDdeServerServedMeanwhile) {
  // Empty members are left out of the JSON: the connect has neither item nor data and so shows
  // only its type, topic and answer.
  host.dde = {{"connect", "PATH", "", "", "accepted"},
              {"request", "SET", "path", "", "PATH=C:\\DOS"},
              {"execute", "PATH", "", "/UNHIDE", "DDE_FACK"}};
  host.ddeLeftOut = 3;
  batch.WindowRequested(WindowRequest::Unhide);  // what the execute asked of the window
  JsonValue result = Handle(R"({"type":"mode"})");
  EXPECT_EQ(WriteJson(*result.Find("dde")),
            R"([{"type":"connect","topic":"PATH","answer":"accepted"},)"
            R"({"type":"request","topic":"SET","item":"path","answer":"PATH=C:\\DOS"},)"
            R"({"type":"execute","topic":"PATH","data":"/UNHIDE","answer":"DDE_FACK"}])");
  EXPECT_EQ(result.Find("ddeLeftOut")->AsNumber(), 3);
  EXPECT_EQ(WriteJson(*result.Find("requests")), R"(["unhide"])");
  // The test does not clear the host's list itself, so an empty one here means that making the
  // previous result took the entries out.
  result = Handle(R"({"type":"mode"})");
  EXPECT_EQ(WriteJson(*result.Find("dde")), "[]");
  EXPECT_EQ(result.Find("ddeLeftOut"), nullptr);
  EXPECT_EQ(WriteJson(*result.Find("requests")), "[]");
  // Only a second copy's result says whether its command line was forwarded.
  EXPECT_EQ(result.Find("forwarded"), nullptr);
  // The field has three states: absent for a first copy, as above, and otherwise true or false.
  host.forwarding = ForwardState::NotForwarded;
  EXPECT_FALSE(Handle("/D").Find("forwarded")->AsBool());
}

// Runs the loop over pipes: the lines written, the results read back.
struct LoopRun {
  // In the order written. The first is the start-up result, which comes before any line is
  // answered, so the answer to the first input line is at index 1.
  std::vector<JsonValue> results;
};

// Run works on the calling thread and must come to an end by itself: through the end of input, the
// program's exit or a signal. With closeInput false the input stays open, so the caller has to
// provide one of the other two. Input that Run leaves unread must fit in the pipe, or joining the
// writer would wait forever.
LoopRun RunLoop(BatchFrontend& batch, FakeHost& host, const std::string& input,
                SignalPipe* signals = nullptr, bool closeInput = true) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  // Written from a thread: the input may be more than a pipe holds.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      // A pipe may take only part of the data, so the rest is offered again from where this write
      // stopped.
      ssize_t put = write(in[1], input.data() + done, input.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    if (closeInput) close(in[1]);
  });
  std::string output;
  // Drained while Run is working; otherwise many results could fill the pipe and block Run.
  std::thread reader([&] {
    char chunk[4096];
    ssize_t got;
    while ((got = read(out[0], chunk, sizeof chunk)) > 0) output.append(chunk, got);
  });
  testing::PollLoop loop;
  batch.Run(host, host, loop, in[0], out[1], signals);
  writer.join();
  // The reader stops only when the last write end is closed, so this must come before the join.
  close(out[1]);
  reader.join();
  close(in[0]);
  close(out[0]);
  // The writer has closed this end already in the other case; closing it twice could hit a
  // descriptor opened since.
  if (!closeInput) close(in[1]);
  LoopRun run;
  std::size_t start = 0;
  // start is always just past the last newline found. For two results of two characters each,
  // "{}\n{}\n", it goes 0, 3, 6 and ends equal to the size; an unfinished last line would leave it
  // short of that.
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    JsonParseResult parsed = ParseJson(output.substr(start, end - start));
    EXPECT_TRUE(parsed.value) << parsed.error;
    if (parsed.value) run.results.push_back(*parsed.value);
  }
  EXPECT_EQ(start, output.size()) << "every result ends its line";
  return run;
}

TEST_F(BatchFrontendTest, LoopAnswersEveryLineThenQuitsAtTheEndOfInput) {
  // The carriage return is not part of the command, and the last line runs without a newline. The
  // quit at the end of input writes no result, which leaves four.
  LoopRun run = RunLoop(batch, host, "/A\r\n{\"type\":\"mode\"}\nlast line without end");
  ASSERT_EQ(run.results.size(), 4u);  // start-up, then one per line
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"command:/A", "mode", "command:last line without end",
                                      "quit-without-question"}));
  EXPECT_EQ(run.results[2].Find("mode")->AsString(), "SET");
}

TEST_F(BatchFrontendTest, LoopStopsReadingOnceTheProgramHasEnded) {
  // Setting exited is what ends the loop: the line after the quit is not run, and no further quit
  // is asked of a program that is already gone.
  host.onExit = [&] { host.exited = true; };
  LoopRun run = RunLoop(batch, host, "/A\n{\"type\":\"quit\"}\n/NEVER\n");
  ASSERT_EQ(run.results.size(), 3u);
  EXPECT_TRUE(run.results[2].Find("exited")->AsBool());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"command:/A", "exit"}));
}

TEST_F(BatchFrontendTest, StartupFailureIsTheOnlyResult) {
  // The program has ended before Run begins, so the start-up result carries the error and the
  // waiting line is never handled.
  host.exited = true;
  host.startupError = "Windows Version 3.1 is required!";
  LoopRun run = RunLoop(batch, host, "/A\n");
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].Find("error")->AsString(), "Windows Version 3.1 is required!");
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(BatchFrontendTest, ALineTooLongIsRefusedAndTheNextOneRuns) {
  // The overlong line is given up as a whole, through its newline. No part of it runs as a
  // command, and reading resumes cleanly at /B.
  std::string input = std::string(kDefaultLineLimit + 10, 'x') + "\n/B\n";
  LoopRun run = RunLoop(batch, host, input);
  ASSERT_EQ(run.results.size(), 3u);
  EXPECT_EQ(run.results[1].Find("error")->AsString(), kBatchLineTooLong);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"command:/B", "quit-without-question"}));
}

TEST_F(BatchFrontendTest, ASignalWhileWaitingEndsTheSessionAtOnce) {
  // Installed before the thread starts, since an uncaught SIGTERM would kill the test process. It
  // also has to outlive Run, which uses it through the reference.
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  std::thread later([] {
    // Leaves the loop time to answer /A and settle into waiting for more input.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  LoopRun run = RunLoop(batch, host, "/A\n", &signals, /*closeInput=*/false);
  later.join();
  // Start-up and /A only: ending by signal writes no result of its own.
  EXPECT_EQ(run.results.size(), 2u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"command:/A", "endsession"}));
}

TEST_F(BatchFrontendTest, AnInterruptQuitsWithoutTheQuestion) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGINT);
  });
  // Nothing is written and the input stays open, so only the signal can end this run. SIGINT leads
  // to a quit, where SIGTERM ends the session.
  RunLoop(batch, host, "", &signals, /*closeInput=*/false);
  later.join();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"quit-without-question"}));
}

TEST_F(BatchFrontendTest, ASignalEndsTheSessionWhileNobodyReadsTheResults) {
  auto installed = SignalPipe::Install();
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  testing::StalledOutput output;
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  // Raised before Run, so the signal is already waiting when the loop starts. The loop must notice
  // it while its output cannot be written, instead of waiting for room; the input is left open and
  // cannot end the run either.
  raise(SIGTERM);
  testing::PollLoop loop;
  batch.Run(host, host, loop, in[0], output.writeEnd(), &signals);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"endsession"}));
  close(in[0]);
  close(in[1]);
}

TEST_F(BatchFrontendTest, AGoneReaderMakesTheProgramQuit) {
  auto installed = SignalPipe::Install();  // ignores SIGPIPE, as the program does
  ASSERT_TRUE(installed) << installed.error();
  SignalPipe& signals = **installed;
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // With no read end left, a write fails with EPIPE, and without the ignored SIGPIPE it would kill
  // the process.
  close(out[0]);
  ASSERT_EQ(write(in[1], "/A\n", 3), 3);
  testing::PollLoop loop;
  batch.Run(host, host, loop, in[0], out[1], &signals);
  // The start-up result already cannot be delivered, so /A is not run. The input's write end is
  // still open, which rules out the end of input as the cause of the quit.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"quit-without-question"}));
  close(in[0]);
  close(in[1]);
  close(out[1]);
}

}  // namespace
}  // namespace corvane
