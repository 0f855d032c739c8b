#include "ui/batch/BatchFrontend.h"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/io/LineReader.h"
#include "platform/io/LineSource.h"
#include "platform/io/SignalPipe.h"
#include "platform/loop/MessageLoop.h"
#include "platform/machine/image/MemoryLock.h"
#include "platform/ports/Alerts.h"
#include "platform/text/ByteText.h"
#include "ui/batch/WindowJson.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StatusBar.h"
#include "ui/window/Dialog.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

std::string_view BeepName(unsigned type) {
  // 0 is a control's own beep (MessageBeep(0)), at what it refuses.
  if (type == 0) return "ok";
  return type == MB_ICONASTERISK ? "asterisk" : "standard";
}

struct AnswerName {
  int id;
  std::string_view name;
};
constexpr AnswerName kAnswers[] = {
    {IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"}};

std::string_view NameOfAnswer(int answer) {
  for (const AnswerName& a : kAnswers)
    if (a.id == answer) return a.name;
  return "ok";
}

// The protocol's name of a request; empty for the busy cursor, which the
// results do not report.
std::string_view RequestName(WindowRequest request) {
  switch (request) {
    case WindowRequest::Hide:
      return "hide";
    case WindowRequest::Unhide:
      return "unhide";
    case WindowRequest::Minimize:
      return "minimize";
    case WindowRequest::Restore:
      return "restore";
    case WindowRequest::Close:
      return "close";
    case WindowRequest::Help:
      return "help";
    case WindowRequest::BeginBusy:
    case WindowRequest::EndBusy:
      return "";
  }
  return "";
}

bool IsJsonWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A signal that comes while a result line is being written waits this long
// for a reader that has not caught up, so that the line reaches it whole.
constexpr std::chrono::milliseconds kResultPatience{1000};

}  // namespace

BatchFrontend::~BatchFrontend() {
  Detach();
}

bool BatchFrontend::InterruptRequested() {
  return signals_ != nullptr && signals_->Pending();
}

void BatchFrontend::Beep(unsigned type) {
  // A script of a million lines may beep on each: a result stays small.
  if (beeps_.size() < kBatchBeepsKept) {
    beeps_.push_back(type);
  } else {
    ++beepsLeftOut_;
  }
}

void BatchFrontend::ShowModal(WindowSystem& windows, HWND dialog) {
  if (IsMessageBox(windows, dialog)) {
    std::vector<int> buttons = MessageBoxButtons(windows, dialog);
    int pressed = MessageBoxDefault(windows, dialog);
    for (int id : buttons)
      if (id == answer_) pressed = id;
    boxes_.push_back({windows.GetWindowText(dialog), MessageBoxText(windows, dialog),
                      MessageBoxStyle(windows, dialog), pressed});
    HWND button = windows.GetDlgItem(dialog, pressed);
    windows.SendMessage(button, WM_LBUTTONDOWN, 0, 0);
    windows.SendMessage(button, WM_LBUTTONUP, 0, 0);
    return;
  }
  // Nobody can answer it outside Run.
  if (!host_ || !run_ || !source_) {
    modalStopped_ = true;
    EndDialog(windows, dialog, IDCANCEL);
    return;
  }
  // The result of the request that opened the dialog shows it.
  TakeDdeTransactions(*run_);
  ResultText opened = Written(*run_);
  ResetEvents();
  if (!emit_(std::move(opened))) {
    modalStopped_ = outputFailed_ = true;
    EndDialog(windows, dialog, IDCANCEL);
    return;
  }
  waiting_.push_back(dialog);
  source_->KeepDelivering();
}

void BatchFrontend::HideModal(WindowSystem&, HWND dialog) {
  std::erase(waiting_, dialog);
}

void BatchFrontend::StopDialogs() {
  modalStopped_ = true;
  if (!main_) return;
  for (HWND dialog : waiting_) EndDialog(main_->windows(), dialog, IDCANCEL);
}

std::optional<std::string> BatchFrontend::DialogWaits() const {
  if (waiting_.empty() || !main_) return std::nullopt;
  WindowSystem& windows = main_->windows();
  HWND dialog = waiting_.back();
  const auto* model = windows.ModelOf<DialogModel>(dialog);
  std::string named = model ? model->templateName() : std::string();
  return std::string(kBatchDialogWaits) + named + " \"" + windows.GetWindowText(dialog) + "\"";
}

void BatchFrontend::TakeInputForDialog(UserActions& host, RunView& run,
                                       const LineReader::Result& next) {
  const HWND dialog = waiting_.back();
  auto waits = [&] {
    DialogModel* model = main_ ? DialogOf(main_->windows(), dialog) : nullptr;
    return model && !model->ended();
  };
  switch (next.status) {
    case LineReader::Status::Line: {
      // HandleLine, but the events of a request that closes the dialog
      // stay for the result that comes after it.
      answer_ = IDOK;
      TakeDdeTransactions(run);
      ResultText result = CarryLine(host, run, next.line);
      if (modalStopped_ || !waits()) return;
      ResetEvents();
      if (!emit_(std::move(result))) {
        outputFailed_ = true;
        return StopDialogs();
      }
      if (run.Exited()) StopDialogs();
      return;
    }
    case LineReader::Status::TooLong:
      if (!emit_(LineTooLongResult(run))) {
        outputFailed_ = true;
        StopDialogs();
      }
      return;
    case LineReader::Status::Signal:
      // Acted on once the dialog has gone.
      reader_->PutBackSignal(next.signalNumber);
      return StopDialogs();
    case LineReader::Status::End:
      inputEndedInDialog_ = true;
      return StopDialogs();
  }
}

ResultText BatchFrontend::LineTooLongResult(RunView& run) {
  TakeDdeTransactions(run);
  ResultText refusal = ErrorResult(run, std::string(kBatchLineTooLong));
  ResetEvents();
  return refusal;
}

void BatchFrontend::Attach(MainWindow& main) {
  main_ = &main;
  main.windows().AddObserver(this);
  // The results say what was drawn.
  main.windows().gdi().SetRecording(true);
}

void BatchFrontend::Detach() {
  if (main_) main_->windows().RemoveObserver(this);
  main_ = nullptr;
}

void BatchFrontend::WindowRequested(WindowRequest request) {
  if (!RequestName(request).empty()) requests_.push_back(request);
}

void BatchFrontend::Changed(HWND window, WindowChange change) {
  if (change != WindowChange::Destroyed || !main_ || window != main_->hwnd()) return;
  lastTranscript_ = main_->PaneText();
  lastStatus_.clear();
  for (const StatusFieldInfo& field : kStatusFields)
    lastStatus_.emplace_back(field.id, main_->StatusFieldText(field.id));
}

void BatchFrontend::ResetEvents() {
  boxes_.clear();
  beeps_.clear();
  beepsLeftOut_ = 0;
  requests_.clear();
  dde_.clear();
  ddeLeftOut_ = 0;
  fields_ = ResultFields();
  if (main_) {
    main_->windows().gdi().ClearDrawn();
    main_->windows().gdi().SetRecording(true);
  }
}

std::optional<ResultFields> ResultFields::FromRequest(const JsonValue& fields) {
  if (!fields.IsArray()) return std::nullopt;
  ResultFields wanted;
  wanted.all_ = false;
  for (const JsonValue& name : fields.Items()) {
    if (!name.IsString()) return std::nullopt;
    wanted.names_.push_back(name.AsString());
  }
  return wanted;
}

bool ResultFields::Wants(std::string_view name) const {
  if (all_) return true;
  for (const std::string& wanted : names_)
    if (wanted == name) return true;
  return false;
}

std::string BatchFrontend::TranscriptText() const {
  if (main_ && main_->windows().IsWindow(main_->outputPane())) return main_->PaneText();
  return lastTranscript_.value_or(std::string());
}

std::string BatchFrontend::StatusText(int id, std::string_view initial) const {
  if (main_ && main_->windows().IsWindow(main_->statusBar())) return main_->StatusFieldText(id);
  for (const auto& [field, text] : lastStatus_)
    if (field == id) return text;
  return std::string(initial);
}

JsonValue BatchFrontend::Result(const RunView& run) const {
  return ParsedResult(Written(run));
}

JsonValue BatchFrontend::ParsedResult(const ResultText& result) {
  JsonParseResult parsed = ParseJson(result.text);
  return parsed.value ? std::move(*parsed.value) : JsonValue(nullptr);
}

ResultText BatchFrontend::Written(const RunView& run, std::string_view error,
                                  const std::function<void(JsonWriter&)>& more) const {
  ResultText result;
  result.reportsLaunches = fields_.Wants("launches");
  result.text.reserve(kResultRoom);
  JsonWriter writer(result.text);
  WriteFields(writer, run);
  if (more) more(writer);
  if (!error.empty()) writer.Key("error").String(error);
  writer.EndObject();
  return result;
}

void BatchFrontend::WriteFields(JsonWriter& writer, const RunView& run) const {
  writer.BeginObject();
  if (fields_.Wants("transcript")) writer.Key("transcript").String(TranscriptText());

  if (fields_.Wants("status")) {
    writer.Key("status").BeginObject();
    for (const StatusFieldInfo& field : kStatusFields)
      writer.Key(field.label).String(StatusText(field.id, field.initialText));
    writer.EndObject();
  }

  if (fields_.Wants("boxes")) {
    writer.Key("boxes").BeginArray();
    for (const BoxRecord& box : boxes_) {
      writer.BeginObject();
      writer.Key("caption").String(box.caption);
      writer.Key("text").String(box.text);
      writer.Key("answer").String(NameOfAnswer(box.answer));
      writer.EndObject();
    }
    writer.EndArray();
  }

  if (fields_.Wants("beeps")) {
    writer.Key("beeps").BeginArray();
    for (unsigned beep : beeps_) writer.String(BeepName(beep));
    writer.EndArray();
    if (beepsLeftOut_ > 0) writer.Key("beepsLeftOut").Int(static_cast<int64_t>(beepsLeftOut_));
  }

  if (fields_.Wants("requests")) {
    writer.Key("requests").BeginArray();
    for (WindowRequest request : requests_) writer.String(RequestName(request));
    writer.EndArray();
  }

  if (fields_.Wants("mode")) writer.Key("mode").String(ModeName(run.CurrentMode()));

  if (fields_.Wants("environment")) {
    writer.Key("environment").BeginArray();
    for (const std::string& text : run.EnvironmentStrings()) writer.String(text);
    writer.EndArray();
  }

  if (fields_.Wants("undo")) {
    writer.Key("undo").BeginArray();
    for (const UndoEntry& entry : run.UndoEntries()) {
      writer.BeginObject();
      writer.Key("command").String(entry.command);
      writer.Key("inverse").String(entry.inverse);
      writer.EndObject();
    }
    writer.EndArray();
  }

  if (fields_.Wants("exited")) writer.Key("exited").Bool(run.Exited());
  if (fields_.Wants("launches")) {
    writer.Key("launches").BeginArray();
    for (const LaunchedProgram& program : run.Launches()) {
      writer.BeginObject();
      writer.Key("commandLine").String(program.commandLine);
      writer.Key("directory").String(program.directory);
      writer.Key("show").Int(static_cast<int>(program.show));
      writer.Key("result").Int(static_cast<int>(program.result));
      writer.EndObject();
    }
    writer.EndArray();
  }

  if (fields_.Wants("dde")) {
    writer.Key("dde").BeginArray();
    for (const DdeTransaction& transaction : dde_) {
      writer.BeginObject();
      writer.Key("type").String(transaction.type);
      writer.Key("topic").String(transaction.topic);
      if (transaction.type == "request") writer.Key("item").String(transaction.item);
      if (transaction.type == "execute") writer.Key("data").String(transaction.data);
      writer.Key("answer").String(transaction.answer);
      writer.EndObject();
    }
    writer.EndArray();
    if (ddeLeftOut_ > 0) writer.Key("ddeLeftOut").Int(static_cast<int64_t>(ddeLeftOut_));
  }

  if (run.Forwarding() != ForwardState::None && fields_.Wants("forwarded")) {
    writer.Key("forwarded").Bool(run.Forwarding() == ForwardState::Forwarded);
    std::optional<long> pid = run.RunningCopyPid();
    writer.Key("runningPid");
    if (pid) {
      writer.Int(*pid);
    } else {
      writer.Null();
    }
    writer.Key("notice").String(SecondCopyNotice(run.Forwarding(), pid, true));
  }
  if (fields_.Wants("window")) {
    writer.Key("window");
    if (main_) {
      WriteWindowField(writer, main_->windows(), main_->hwnd());
    } else {
      writer.Null();
    }
  }
  if (fields_.Wants("drawn")) {
    writer.Key("drawn");
    if (main_) {
      WriteDrawnField(writer, main_->windows(), main_->windows().gdi().drawn());
    } else {
      writer.BeginArray().EndArray();
    }
  }
}

void BatchFrontend::TakeDdeTransactions(RunView& run) {
  std::size_t leftOut = 0;
  std::vector<DdeTransaction> taken = run.TakeDdeTransactions(leftOut);
  ddeLeftOut_ += leftOut;
  for (DdeTransaction& transaction : taken) dde_.push_back(std::move(transaction));
  // The last ones are kept, as the server keeps them.
  if (dde_.size() > kBatchDdeKept) {
    std::size_t extra = dde_.size() - kBatchDdeKept;
    dde_.erase(dde_.begin(), dde_.begin() + static_cast<std::ptrdiff_t>(extra));
    ddeLeftOut_ += extra;
  }
}

ResultText BatchFrontend::ErrorResult(const RunView& run, std::string_view message) const {
  return Written(run, message);
}

JsonValue BatchFrontend::HandleLine(UserActions& host, RunView& run, std::string_view line) {
  return ParsedResult(HandleLineText(host, run, line));
}

ResultText BatchFrontend::HandleLineText(UserActions& host, RunView& run, std::string_view line) {
  answer_ = IDOK;
  // What the DDE server served since the last result, before this request.
  TakeDdeTransactions(run);
  ResultText result = CarryLine(host, run, line);
  ResetEvents();
  return result;
}

ResultText BatchFrontend::CarryLine(UserActions& host, RunView& run, std::string_view line) {
  // The request and the reading of its result are one hold of the machine
  // (a box or a dialog gives it up while it waits).
  std::optional<MemoryLock::Hold> hold;
  if (MemoryLock* lock = run.MachineMemoryLock()) hold.emplace(*lock);
  std::size_t first = 0;
  while (first < line.size() && IsJsonWhiteSpace(line[first])) ++first;
  if (first < line.size() && line[first] == '{') {
    JsonParseResult parsed = ParseJson(line);
    if (!parsed.value) return ErrorResult(run, std::string(kBatchBadJson) + parsed.error);
    if (const JsonValue* names = parsed.value->Find("fields")) {
      std::optional<ResultFields> wanted = ResultFields::FromRequest(*names);
      if (!wanted) return ErrorResult(run, std::string(kBatchBadField) + "fields");
      fields_ = std::move(*wanted);
    }
    // What is drawn is gathered only for a result that shows it.
    if (main_) main_->windows().gdi().SetRecording(fields_.Wants("drawn"));
    return Carry(host, run, *parsed.value);
  }
  const auto bytes = Utf8ToBytes(line);
  if (!bytes) return ErrorResult(run, std::string(kBatchNotUtf8) + bytes.error());
  if (std::optional<std::string> waits = DialogWaits()) return ErrorResult(run, *waits);
  std::optional<std::string> refused = host.EnterCommand(*bytes);
  host.Settle();
  if (refused) return ErrorResult(run, *refused);
  return Written(run);
}

ResultText BatchFrontend::Carry(UserActions& host, RunView& run, const JsonValue& request) {
  const JsonValue* type = request.Find("type");
  if (!type || !type->IsString()) return ErrorResult(run, std::string(kBatchNoType));

  if (const JsonValue* answer = request.Find("answer")) {
    bool known = false;
    for (const AnswerName& a : kAnswers) {
      if (answer->IsString() && answer->AsString() == a.name) {
        answer_ = a.id;
        known = true;
      }
    }
    if (!known) return ErrorResult(run, std::string(kBatchBadField) + "answer");
  }

  const std::string& name = type->AsString();
  // What the run does itself waits for the dialog, as the main window
  // it belongs to does.
  if (name == "command" || name == "mode" || name == "quit" || name == "endsession") {
    if (std::optional<std::string> waits = DialogWaits()) return ErrorResult(run, *waits);
  }
  std::optional<std::string> refused;
  if (name == "command") {
    const JsonValue* text = request.Find("text");
    if (!text || !text->IsString()) return ErrorResult(run, std::string(kBatchBadField) + "text");
    refused = host.EnterCommand(text->AsString());
  } else if (name == "mode") {
    host.ClickMode();
  } else if (name == "timer") {
    host.TimerTick();
  } else if (name == "which") {
    const JsonValue* program = request.Find("name");
    if (!program || !program->IsString() || program->AsString().empty())
      return ErrorResult(run, std::string(kBatchBadField) + "name");
    std::vector<std::string> found = run.Which(program->AsString());
    host.Settle();
    return Written(run, {}, [&](JsonWriter& out) {
      out.Key("which").BeginArray();
      for (const std::string& file : found) out.String(file);
      out.EndArray();
    });
  } else if (name == "shadows") {
    std::string report = run.ShadowsReport();
    host.Settle();
    return Written(run, {}, [&](JsonWriter& out) { out.Key("shadows").String(report); });
  } else if (name == "changes") {
    std::string report = run.ChangesReport();
    host.Settle();
    return Written(run, {}, [&](JsonWriter& out) { out.Key("changes").String(report); });
  } else if (name == "quit") {
    host.Exit();
  } else if (name == "endsession") {
    bool refusedSession = false;
    if (const JsonValue* field = request.Find("refused")) {
      if (!field->IsBool()) return ErrorResult(run, std::string(kBatchBadField) + "refused");
      refusedSession = field->AsBool();
    }
    host.EndSession(refusedSession);
  } else {
    if (const InputResult given = CarryWindowRequest(host, name, request); !given)
      refused = given.error();
  }
  host.Settle();
  if (refused) return ErrorResult(run, *refused);
  return Written(run);
}

void BatchFrontend::Run(UserActions& host, RunView& run, MessageLoop& loop, int inputFd,
                        int outputFd, SignalPipe* signals) {
  signals_ = signals;
  // A signal that comes while the reader of the results takes nothing is
  // acted on at once: it must not wait for a reader that may never read.
  int signalWhileWriting = 0;
  const OutputRoom room(outputFd);
  auto emit = [&](ResultText result) {
    result.text.push_back('\n');
    WriteResult written =
        WriteAllUnlessSignalled(outputFd, result.text, signals, kResultPatience, &room);
    if (written.status == WriteResult::Status::Signal) signalWhileWriting = written.signalNumber;
    // The programs reported are not reported again.
    if (written.status == WriteResult::Status::Written && result.reportsLaunches)
      run.ForgetLaunches();
    return written.status == WriteResult::Status::Written;
  };
  // The reader of the results has gone (or a signal came while it took
  // nothing): nobody can drive the program any more, so it quits and puts
  // the environment back, or does what the signal says.
  auto outputStopped = [&] {
    if (run.Exited()) return;
    if (signalWhileWriting != 0) {
      host.EndBySignal(signalWhileWriting);
    } else {
      host.QuitWithoutQuestion();
    }
  };

  ResultText startup = Written(run, run.StartupError());
  ResetEvents();
  if (!emit(std::move(startup))) return outputStopped();

  if (run.Exited()) return;
  LineReader reader(inputFd, signals);
  host_ = &host;
  run_ = &run;
  reader_ = &reader;
  emit_ = emit;
  struct Unhook {
    BatchFrontend& batch;
    ~Unhook() {
      batch.host_ = nullptr;
      batch.run_ = nullptr;
      batch.reader_ = nullptr;
      batch.source_ = nullptr;
      batch.emit_ = nullptr;
    }
  } unhook{*this};
  std::optional<LineSource> source;
  auto stop = [&] {
    source->Stop();
    loop.PostQuit(0);
  };
  source.emplace(loop, reader, inputFd, signals, [&](const LineReader::Result& next) {
    if (!waiting_.empty()) return TakeInputForDialog(host, run, next);
    switch (next.status) {
      case LineReader::Status::Line: {
        ResultText result = HandleLineText(host, run, next.line);
        if (std::exchange(modalStopped_, false)) {
          // A dialog of this request met the end: the output that failed,
          // the end of input, or a signal, which the source hands over
          // next.
          if (std::exchange(outputFailed_, false)) {
            outputStopped();
            return stop();
          }
          if (std::exchange(inputEndedInDialog_, false)) {
            host.QuitWithoutQuestion();
            return stop();
          }
          break;
        }
        if (!emit(std::move(result))) {
          outputStopped();
          return stop();
        }
        break;
      }
      case LineReader::Status::TooLong:
        if (!emit(LineTooLongResult(run))) {
          outputStopped();
          return stop();
        }
        break;
      case LineReader::Status::Signal:
        host.EndBySignal(next.signalNumber);
        return stop();
      case LineReader::Status::End:
        host.QuitWithoutQuestion();
        return stop();
    }
    if (run.Exited()) stop();
  });
  source_ = &*source;
  loop.Run();
}

}  // namespace corvane
