#pragma once
// The batch front end: JSON Lines in, JSON Lines out, for scripts and tests.
//
// Each request line gets one result line: the output pane's whole text, the
// status fields by label, the boxes, beeps and window requests of the
// request, the mode, the master block's strings, the undo history, whether
// the program has ended, the main window with its controls and what was
// drawn. A line whose first character (after white space) is '{' is a
// request; any other line is text typed into the command edit box followed
// by Enter. Message boxes are answered by the request's "answer" ("ok"
// unless it says otherwise), so an /EXIT inside a command line quits, as OK
// in its exit question does.
//
// It is the window layer's screen without pixels: the system font 8 by 16,
// dialog fonts 6 by 13, Windows 3.1's VGA metrics, no window manager (the
// main window is active after start-up and the activation moves only on the
// activate and deactivate requests).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/LineReader.h"
#include "ui/batch/Json.h"
#include "ui/frontend/FrontendScreen.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowObserver.h"

namespace corvane {

class LineSource;
class MessageLoop;
class SignalPipe;
class WindowSystem;

// Texts of the results this front end writes on its own.
constexpr std::string_view kBatchNotUtf8 = "the line is not text of U+0000..U+00FF: ";
constexpr std::string_view kBatchBadJson = "the request is no JSON object: ";
constexpr std::string_view kBatchNoType = "the request has no \"type\" text";
constexpr std::string_view kBatchUnknownType = "unknown request type: ";
constexpr std::string_view kBatchBadField = "bad field in the request: ";
constexpr std::string_view kBatchLineTooLong = "the line is too long";
// A result lists at most the last this many DDE transactions.
constexpr std::size_t kBatchDdeKept = 1000;
// A result lists at most the first this many beeps, and counts the rest.
constexpr std::size_t kBatchBeepsKept = 1000;
constexpr std::string_view kBatchNoWindow = "the main window is not there";
// A typed line, "command", "mode", "quit" or "endsession" while a dialog
// waits; the dialog's template and caption follow.
constexpr std::string_view kBatchDialogWaits = "not while a dialog is open: ";

// A result as its line's text, without the line end.
struct ResultText {
  std::string text;
  // It lists the programs launched, which are then not listed again.
  bool reportsLaunches = false;
};

// The result fields a request asked for: every one unless it named some.
class ResultFields {
 public:
  ResultFields() = default;
  // A request's "fields": an array of field names. None when it is not one.
  static std::optional<ResultFields> FromRequest(const JsonValue& fields);

  bool Wants(std::string_view name) const;

 private:
  bool all_ = true;
  std::vector<std::string> names_;
};

class BatchFrontend : public FrontendScreen, public WindowObserver {
 public:
  std::string FrontendName() const override { return "batch"; }
  struct BoxRecord {
    std::string caption;
    std::string text;
    unsigned style = 0;
    int answer = 0;
  };

  BatchFrontend() = default;
  // Signals are watched from here on: a script of the start-up command
  // stops at a signal too, before Run has begun.
  explicit BatchFrontend(SignalPipe* signals) : signals_(signals) {}
  ~BatchFrontend() override;

  // Screen.
  DialogUnits SystemFontUnits() const override { return {8, 16}; }
  DialogUnits FontUnits(std::string_view, int) const override { return {6, 13}; }
  void Beep(unsigned type) override;
  // A message box is answered at once by the request's "answer"; any other
  // dialog is shown by the result of the request that opened it, and the
  // requests that follow, read while the window layer's modal loop runs,
  // act on it.
  void ShowModal(WindowSystem& windows, HWND dialog) override;
  void HideModal(WindowSystem& windows, HWND dialog) override;
  // Results say what was drawn, never its pixels.
  bool KeepsPixels() const override { return false; }
  // FrontendScreen.
  void Attach(MainWindow& main) override;
  void Detach() override;
  void WindowRequested(WindowRequest request) override;
  // A signal waits in the pipe: a running script stops at its next line, and
  // the signal is acted on once the request's result is written.
  bool InterruptRequested() override;
  // WindowObserver: the pane's last text is kept when the window goes.
  void Changed(HWND window, WindowChange change) override;

  // The start-up result, then one result per line of input until the
  // program has ended, the input ends (the program then quits without the
  // question), a signal ends it, or the output cannot be written. The lines
  // and signals are sources on the loop, which runs meanwhile.
  void Run(UserActions& host, RunView& run, MessageLoop& loop, int inputFd, int outputFd,
           SignalPipe* signals);

  // One request line carried out: its result, with what happened since the
  // last result (DDE transactions served between the two among it); the
  // events are reset after it.
  JsonValue HandleLine(UserActions& host, RunView& run, std::string_view line);
  // The same written as its line: the result is written straight to text,
  // with no value built for it.
  ResultText HandleLineText(UserActions& host, RunView& run, std::string_view line);
  // The result of what happened since the events were last reset: the
  // fields the request asked for, in the documented order.
  JsonValue Result(const RunView& run) const;
  // Forgets the boxes, beeps, requests and drawing recorded so far, and the
  // fields the last request asked for.
  void ResetEvents();

  const std::vector<BoxRecord>& boxes() const { return boxes_; }

 private:
  // Room a result's text starts with: one with the window and the drawing.
  static constexpr std::size_t kResultRoom = 16384;

  // The result written, with the members more writes after the fields, and
  // an "error" member last unless error is empty.
  ResultText Written(const RunView& run, std::string_view error = {},
                     const std::function<void(JsonWriter&)>& more = nullptr) const;
  void WriteFields(JsonWriter& writer, const RunView& run) const;
  static JsonValue ParsedResult(const ResultText& result);
  ResultText CarryLine(UserActions& host, RunView& run, std::string_view line);
  // What the input gives while a dialog waits: each request acts on the
  // dialog and gets its result, except the one that closes it, whose
  // events come with the result of the request that opened it.
  void TakeInputForDialog(UserActions& host, RunView& run, const LineReader::Result& next);
  // The dialogs that wait end with IDCANCEL: the input ended, a signal
  // came, the output takes nothing or the program ended.
  void StopDialogs();
  // Why a request of the run itself cannot be served now: none, or the
  // refusal naming the dialog that waits.
  std::optional<std::string> DialogWaits() const;
  // The refusal of a line past the limit, with what happened before it.
  ResultText LineTooLongResult(RunView& run);
  ResultText Carry(UserActions& host, RunView& run, const JsonValue& request);
  void TakeDdeTransactions(RunView& run);
  // The requests of the window: done, or why it was refused.
  InputResult CarryWindowRequest(UserActions& host, std::string_view type,
                                 const JsonValue& request);
  ResultText ErrorResult(const RunView& run, std::string_view message) const;
  std::string TranscriptText() const;
  std::string StatusText(int id, std::string_view initial) const;

  MainWindow* main_ = nullptr;
  std::vector<BoxRecord> boxes_;
  std::vector<unsigned> beeps_;  // the first kBatchBeepsKept
  std::size_t beepsLeftOut_ = 0;
  std::vector<WindowRequest> requests_;
  // The button a box's answer presses; a box without it takes its default.
  int answer_ = 1;
  // What the pane and the fields showed when the main window went.
  std::optional<std::string> lastTranscript_;
  std::vector<std::pair<int, std::string>> lastStatus_;
  ResultFields fields_;
  std::vector<DdeTransaction> dde_;
  std::size_t ddeLeftOut_ = 0;

  // While Run runs: where a modal dialog's requests come from and their
  // results go (ShowModal).
  UserActions* host_ = nullptr;
  RunView* run_ = nullptr;
  LineReader* reader_ = nullptr;
  LineSource* source_ = nullptr;
  std::function<bool(ResultText)> emit_;
  // The dialogs that wait for requests, the innermost last.
  std::vector<HWND> waiting_;
  // A modal dialog met the end of the input, a signal or an output that
  // takes nothing: the request that opened it gets no second result.
  bool modalStopped_ = false;
  bool outputFailed_ = false;
  // The input ended while a dialog waited: the program quits once the
  // request that opened it is done.
  bool inputEndedInDialog_ = false;
  SignalPipe* signals_ = nullptr;  // the pipe Run was given
};

}  // namespace corvane
