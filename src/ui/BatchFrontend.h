#pragma once
// The batch front end: JSON Lines in, JSON Lines out, for scripts and tests.
//
// Each request line gets one result line: the output pane's whole text, the
// status fields by label, the boxes, beeps and window requests of the
// request, the mode, the master block's strings, the undo history and
// whether the program has ended. A line whose first character (after white
// space) is '{' is a request; any other line is text typed into the command
// edit box followed by Enter. Message boxes that ask a question are
// answered by the request's "answer" ("ok" unless it says "cancel"), so an
// /EXIT inside a command line quits, as OK in its exit question does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/FrontendHost.h"
#include "ui/Json.h"
#include "ui/TextFrontend.h"

namespace corvane {

class MessageLoop;
class SignalPipe;

// Texts of the results this front end writes on its own.
constexpr std::string_view kBatchNotUtf8 = "the line is not text of U+0000..U+00FF: ";
constexpr std::string_view kBatchBadJson = "the request is no JSON object: ";
constexpr std::string_view kBatchNoType = "the request has no \"type\" text";
constexpr std::string_view kBatchUnknownType = "unknown request type: ";
constexpr std::string_view kBatchBadField = "bad field in the request: ";
constexpr std::string_view kBatchLineTooLong = "the line is too long";
// A result lists at most the last this many DDE transactions.
constexpr std::size_t kBatchDdeKept = 1000;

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

class BatchFrontend : public TextFrontend {
 public:
  struct BoxRecord {
    std::string caption;
    std::string text;
    unsigned style = 0;
    int answer = IDOK;
  };

  void MessageBeep(Beep beep) override;
  int MessageBox(bool owned, std::string_view text, std::string_view caption,
                 unsigned style) override;
  void ClearCommandEdit() override {}
  void FlashWindow() override {}
  void Request(WindowRequest request) override;
  void FillVariableList(const std::vector<std::string>&) override {}
  void ShowMode(Mode) override {}

  // The start-up result, then one result per line of input until the
  // program has ended, the input ends (the program then quits without the
  // question), a signal ends it, or the output cannot be written. The lines
  // and signals are sources on the loop, which runs meanwhile.
  void Run(FrontendHost& host, MessageLoop& loop, int inputFd, int outputFd, SignalPipe* signals);

  // One request line carried out: its result, with what happened since the
  // last result (DDE transactions served between the two among it); the
  // events are reset after it.
  JsonValue HandleLine(FrontendHost& host, std::string_view line);
  // The result of what happened since the events were last reset: the
  // fields the request asked for, in the documented order.
  JsonValue Result(const FrontendHost& host) const;
  // Forgets the boxes, beeps and requests recorded so far, and the fields
  // the last request asked for.
  void ResetEvents();

  const std::vector<BoxRecord>& boxes() const { return boxes_; }

 private:
  JsonValue CarryLine(FrontendHost& host, std::string_view line);
  JsonValue Carry(FrontendHost& host, const JsonValue& request);
  void TakeDdeTransactions(FrontendHost& host);
  JsonValue ErrorResult(const FrontendHost& host, std::string message) const;

  std::vector<BoxRecord> boxes_;
  std::vector<Beep> beeps_;
  std::vector<WindowRequest> requests_;
  int answer_ = IDOK;
  ResultFields fields_;
  std::vector<DdeTransaction> dde_;
  std::size_t ddeLeftOut_ = 0;
};

}  // namespace corvane
