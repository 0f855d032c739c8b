#include "ui/console/ConsoleFrontend.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "command/CommandBuffer.h"
#include "path/Shadows.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/io/LineSource.h"
#include "platform/io/SignalPipe.h"
#include "platform/loop/MessageLoop.h"
#include "platform/ports/Alerts.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Blanks.h"
#include "platform/text/ByteText.h"
#include "ui/console/DosCompletion.h"
#include "ui/console/PathWipe.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StatusBar.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

constexpr std::size_t kBoxTextWidth = 70;

constexpr std::string_view kPromptSuffix = "> ";
constexpr std::string_view kAskOkCancel = "[O]K or [C]ancel? ";
constexpr std::string_view kAskOk = "[O]K (press Enter) ";
constexpr std::string_view kAskYesNo = "[Y]es or [N]o? ";
constexpr std::string_view kLowSpace = "  (low space)";
constexpr std::string_view kEmptyHistory = "(The undo history is empty.)\n";
constexpr std::string_view kUndoLabel = "    undo: ";

// ESC and its one-byte form CSI: what a terminal's escape sequences begin
// with.
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlSequenceIntroducer = 0x9B;
constexpr uint8_t kBell = 0x07;

// The lines of a text, split at LF, CR LF and a lone CR.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    if (start == text.size()) return lines;
  }
}

bool HoldsEscapeSequence(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    auto b = static_cast<uint8_t>(c);
    return b == kEscape || b == kControlSequenceIntroducer;
  });
}

// One byte as the terminal shows it, outside line ends.
void AppendShown(std::string& out, uint8_t b) {
  if (b == '\t') {
    out.push_back('\t');
  } else if (b < 0x20 || b == 0x7F) {
    out.push_back('^');
    out.push_back(static_cast<char>(b ^ 0x40u));
  } else if (b >= 0x80 && b < 0xA0) {
    out.append("M-^");
    out.push_back(static_cast<char>((b - 0x80u) ^ 0x40u));
  } else {
    out.append(BytesToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1)));
  }
}

// Columns a byte takes on the terminal, as AppendShown shows it.
std::size_t ShownWidth(uint8_t b) {
  if (b < 0x20 || b == 0x7F) return 2;
  if (b >= 0x80 && b < 0xA0) return 4;
  return 1;
}

std::size_t ShownWidth(std::string_view bytes) {
  std::size_t width = 0;
  for (char c : bytes) width += ShownWidth(static_cast<uint8_t>(c));
  return width;
}

std::string ShownLine(std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendShown(out, c == '\t' ? ' ' : static_cast<uint8_t>(c));
  return out;
}

// The lines of a box's text: split at its line ends and wrapped at blanks.
std::vector<std::string> BoxLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (ShownWidth(line) > kBoxTextWidth) {
      std::size_t cut = 0;
      std::size_t width = 0;
      while (cut < line.size() &&
             width + ShownWidth(static_cast<uint8_t>(line[cut])) <= kBoxTextWidth)
        width += ShownWidth(static_cast<uint8_t>(line[cut++]));
      std::size_t blank = line.substr(0, cut).find_last_of(' ');
      if (blank != std::string_view::npos && blank > 0) cut = blank;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
      if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    lines.emplace_back(line);
    if (end == text.size()) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string Trimmed(std::string_view text) {
  return std::string(TrimBlanks(text));
}

}  // namespace

ConsoleFrontend::ConsoleFrontend(int inputFd, int outputFd, SignalPipe* signals)
    : windowCommands_([this](std::string_view text) { Write(text); },
                      [](std::string_view text) { return ShownLine(text); }),
      dialogCommands_([this](std::string_view text) { Write(text); },
                      [](std::string_view text) { return ShownLine(text); }),
      inputFd_(inputFd),
      outputFd_(outputFd),
      outputIsTerminal_(isatty(outputFd) == 1),
      signals_(signals),
      reader_(inputFd, signals) {
  commands_.Add(":mode", "click the Mode button (PATH <-> SET); Alt+M",
                [this](UserActions& host, RunView& run, auto) {
                  host.ClickMode();
                  host.Settle();
                  ShowListIfRefilled();
                  if (run.CurrentMode() == Mode::Path) ShowStatus();
                });
  commands_.Add(":undo", "list the undo history, newest first",
                [this](UserActions&, RunView& run, auto) { ShowUndo(run); });
  commands_.Add(":env", "list the strings of the master environment",
                [this](UserActions&, RunView& run, auto) { ShowEnvironment(run); });
  commands_.Add(":changes", "the changes since start-up, who made them, and the difference",
                [this](UserActions&, RunView& run, auto) { Write(run.ChangesReport()); });
  commands_.Add(
      ":which", "NAME: the file DOS runs for NAME, and the files it shadows",
      [this](UserActions&, RunView& run, std::string_view name) {
        if (name.empty()) return Write("which program? :which NAME\n");
        Write(WhichText(name, run.Which(name)));
      },
      true);
  commands_.Add(":shadows", "the programs found in more than one PATH directory",
                [this](UserActions&, RunView& run, auto) { Write(run.ShadowsReport()); });
  commands_.Add(":quit", "the exit command (with the exit question)",
                [](UserActions& host, RunView&, auto) { host.Exit(); });
  commands_.Add(":help", "this list", [this](UserActions&, RunView&, auto) {
    Write(commands_.HelpText());
    Write(kConsoleWindowHelp);
    Write(kConsoleDialogHelp);
    Write(kConsoleHelpTail);
  });
}

ConsoleFrontend::~ConsoleFrontend() {
  Detach();
}

void ConsoleFrontend::Attach(MainWindow& main) {
  main_ = &main;
  main.windows().AddObserver(this);
}

void ConsoleFrontend::Detach() {
  if (main_) main_->windows().RemoveObserver(this);
  main_ = nullptr;
}

void ConsoleFrontend::Changed(HWND window, WindowChange change) {
  if (main_ && window == main_->variableList() && change == WindowChange::Lines)
    listRefilled_ = true;
}

void ConsoleFrontend::TextReplaced(HWND window, std::size_t from, std::size_t count,
                                   std::string_view inserted) {
  if (!main_ || window != main_->outputPane()) return;
  std::size_t length = main_->PaneText().size();
  if (from == 0 && inserted.empty() && length == 0) return Cleared();
  // Text added at the end is printed; the oldest text dropped from the
  // front of a full pane was printed long ago.
  if (count == 0 && from + inserted.size() == length) Appended(inserted);
}

std::string ConsoleFrontend::TerminalText(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r') {
      out.push_back('\n');
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (b == '\n') {
      out.push_back('\n');
    } else {
      AppendShown(out, b);
    }
  }
  return out;
}

std::string ConsoleFrontend::FramedBox(std::string_view text, std::string_view caption) {
  std::vector<std::string> lines = BoxLines(text);
  std::size_t width = ShownWidth(caption) + 2;
  for (const std::string& line : lines) width = std::max(width, ShownWidth(line));
  std::string out = "+- " + ShownLine(caption) + " ";
  out.append(width + 1 - ShownWidth(caption) - 2, '-');
  out.append("+\n");
  for (const std::string& line : lines) {
    out.append("| ").append(ShownLine(line));
    out.append(width - ShownWidth(line), ' ');
    out.append(" |\n");
  }
  out.push_back('+');
  out.append(width + 2, '-');
  out.append("+\n");
  return out;
}

std::string ConsoleFrontend::StatusLine() const {
  std::string line;
  for (const StatusFieldInfo& field : kStatusFields) {
    if (!line.empty()) line.append("  ");
    std::string text = main_ && main_->windows().IsWindow(main_->statusBar())
                           ? main_->StatusFieldText(field.id)
                           : std::string(field.initialText);
    line.append(field.label).append(" ").append(ShownLine(text));
  }
  std::string free = main_ ? main_->StatusFieldText(ID_ENVFREE) : std::string();
  char* end = nullptr;
  long value = std::strtol(free.c_str(), &end, 10);
  if (!free.empty() && end && *end == '\0' &&
      static_cast<uint16_t>(static_cast<uint16_t>(value & 0xFFFF)) < kLowSpaceThreshold)
    line.append(kLowSpace);
  line.push_back('\n');
  return line;
}

void ConsoleFrontend::Write(std::string_view text) {
  if (text.empty()) return;
  // Output while a person edits a line (a DDE command, say) goes above the
  // line, which comes back once the loop is idle.
  if (editor_ && editor_->editing()) {
    editor_->Hide();
    if (!showPosted_ && loop_) {
      showPosted_ = true;
      loop_->Post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        showPosted_ = false;
        EndLine();
        if (editor_) editor_->Show();
      });
    }
  }
  if (!outputFailed_ && !signalWhileWriting_) {
    WriteResult written = WriteAllUnlessSignalled(outputFd_, text, signals_);
    if (written.status == WriteResult::Status::Failed) outputFailed_ = true;
    if (written.status == WriteResult::Status::Signal) {
      // The terminal takes nothing and the program is told to end: what it
      // would still show is given up, and the signal is acted on as soon as
      // the input is read again.
      signalWhileWriting_ = true;
      reader_.PutBackSignal(written.signalNumber);
    }
  }
  atLineStart_ = text.back() == '\n';
}

void ConsoleFrontend::EndLine() {
  if (!atLineStart_) Write("\n");
}

void ConsoleFrontend::Appended(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (b == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = b == '\r';
    if (b == '\r' || b == '\n') {
      // The line break that opens a fresh pane shows as nothing.
      if (!paneFresh_) out.push_back('\n');
      paneFresh_ = false;
      continue;
    }
    paneFresh_ = false;
    // The transcript's bell (as in "--->ERROR:\aCannot read script file.")
    // rings a terminal and is nothing elsewhere: never the letters ^G.
    if (b == kBell) {
      if (outputIsTerminal_) out.push_back('\a');
      continue;
    }
    AppendShown(out, b);
  }
  const bool atLineStart = atLineStart_;
  Write(out);
  // A bell does not move the cursor.
  const std::size_t last = out.find_last_not_of('\a');
  atLineStart_ = last == std::string::npos ? atLineStart : out[last] == '\n';
}

void ConsoleFrontend::Cleared() {
  EndLine();
  paneFresh_ = true;
  afterCr_ = false;
}

void ConsoleFrontend::Beep(unsigned) {
  // The bell does not move the cursor.
  bool atLineStart = atLineStart_;
  Write("\a");
  atLineStart_ = atLineStart;
}

// A wait for input for its lifetime: the taker before it is held meanwhile.
class ConsoleFrontend::TakingInput {
 public:
  TakingInput(ConsoleFrontend& console, InputTaker& taker) : console_(console) {
    if (!console_.takers_.empty() && console_.takers_.back()->hold) console_.takers_.back()->hold();
    console_.takers_.push_back(&taker);
  }
  ~TakingInput() {
    console_.takers_.pop_back();
    if (!console_.takers_.empty() && console_.takers_.back()->release)
      console_.takers_.back()->release();
  }
  TakingInput(const TakingInput&) = delete;
  TakingInput& operator=(const TakingInput&) = delete;

 private:
  ConsoleFrontend& console_;
};

// One message box waiting for its answer, typed at the terminal (with the
// line editor) or read from the input, while the window layer's modal loop
// serves everything else. A box that gets no answer (the input ended, a
// signal came) is declined; Ctrl-C at the terminal declines it too, and any
// other signal is kept to be acted on.
class ConsoleFrontend::BoxQuestion {
 public:
  BoxQuestion(ConsoleFrontend& console, WindowSystem& windows, HWND box)
      : console_(console), windows_(windows), box_(box), loop_(windows.loop()) {
    buttons_ = MessageBoxButtons(windows, box);
    question_ = buttons_.size() > 1;
    yesNo_ = std::find(buttons_.begin(), buttons_.end(), IDYES) != buttons_.end() &&
             std::find(buttons_.begin(), buttons_.end(), IDNO) != buttons_.end();
    ask_ = yesNo_ ? kAskYesNo : question_ ? kAskOkCancel : kAskOk;
  }
  ~BoxQuestion() {
    StopTaking();
    taking_.reset();
    if (!answered_ && editor_) {
      // The run was ended from elsewhere (the program quit meanwhile).
      editor_->Abandon();
      console_.atLineStart_ = true;
    }
  }
  BoxQuestion(const BoxQuestion&) = delete;
  BoxQuestion& operator=(const BoxQuestion&) = delete;

  HWND box() const { return box_; }

  void Ask() {
    if (!loop_) {
      // Nobody runs a loop: the answer is waited for here.
      console_.Write(ask_);
      while (!answered_) Take(console_.reader_.Next());
    } else if (console_.editor_) {
      AskAtTerminal();
    } else {
      console_.Write(ask_);
      source_.emplace(*loop_, console_.reader_, console_.inputFd_, console_.signals_,
                      [this](const LineReader::Result& next) { Take(next); });
      taker_ = {[this] { source_->Hold(); }, [this] { source_->Release(); },
                [this] { console_.Write(ask_); }};
      taking_ = std::make_unique<TakingInput>(console_, taker_);
    }
  }

 private:
  int Declined() const { return question_ ? (yesNo_ ? IDNO : IDCANCEL) : IDOK; }

  std::optional<int> AnswerOf(std::string_view typed) const {
    std::string word = LowerAscii(TrimBlanks(typed));
    if (yesNo_) {
      if (word.empty() || word == "y" || word == "yes") return IDYES;
      if (word == "n" || word == "no") return IDNO;
      return std::nullopt;
    }
    if (word.empty() || word == "o" || word == "ok") return IDOK;
    if (question_ && (word == "c" || word == "cancel")) return IDCANCEL;
    return std::nullopt;
  }

  // The next line, end or signal of the input.
  void Take(const LineReader::Result& next) {
    switch (next.status) {
      case LineReader::Status::Signal:
        console_.reader_.PutBackSignal(next.signalNumber);
        console_.EndLine();
        return Answer(Declined());
      case LineReader::Status::End:
        console_.EndLine();
        return Answer(Declined());
      case LineReader::Status::TooLong:
        console_.atLineStart_ = true;
        return console_.Write(ask_);
      case LineReader::Status::Line:
        console_.atLineStart_ = true;
        if (std::optional<int> answer = AnswerOf(next.line)) return Answer(*answer);
        return console_.Write(ask_);
    }
  }

  void AskAtTerminal() {
    editor_ = console_.editor_;
    console_.EndLine();
    editor_->Begin(ask_);
    taker_ = {[this] { StopTaking(); },
              [this] {
                // A box asked meanwhile took the line: the question comes
                // back.
                if (!answered_ && !editor_->editing()) {
                  console_.EndLine();
                  editor_->Begin(ask_);
                }
                WatchTerminal();
              },
              nullptr};
    taking_ = std::make_unique<TakingInput>(console_, taker_);
    WatchTerminal();
  }

  void WatchTerminal() {
    inputWatch_ = loop_->WatchReadable(console_.inputFd_, [this] { TakeKeys(true); });
    if (console_.signals_)
      signalWatch_ = loop_->WatchReadable(console_.signals_->fd(), [this] {
        if (!answered_) Signalled();
      });
    // Keys typed ahead answer first; a signal handed back is not left
    // waiting.
    loop_->Post([this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) TakeKeys(false);
    });
  }

  void StopTaking() {
    if (source_) source_->Stop();
    if (inputWatch_ >= 0) loop_->Unwatch(std::exchange(inputWatch_, -1));
    if (signalWatch_ >= 0) loop_->Unwatch(std::exchange(signalWatch_, -1));
  }

  bool Signalled() {
    std::optional<int> signal = console_.reader_.TakeSignal();
    if (!signal) return false;
    editor_->Abandon();
    console_.atLineStart_ = true;
    if (*signal != SIGINT) console_.reader_.PutBackSignal(*signal);
    Answer(Declined());
    return true;
  }

  void TakeKeys(bool read) {
    if (answered_ || Signalled()) return;
    if (read) {
      editor_->ReadKeys();
    } else {
      editor_->FeedKeys();
    }
    std::optional<LineEditor::Accepted> accepted = editor_->TakeAccepted();
    if (!accepted) return;
    console_.atLineStart_ = !accepted->end;
    if (accepted->end) return Answer(Declined());
    if (std::optional<int> answer = AnswerOf(accepted->line)) return Answer(*answer);
    console_.EndLine();
    editor_->Begin(ask_);
  }

  // The button of the answer is pressed: the box ends, and so does the
  // window layer's loop for it.
  void Answer(int answer) {
    answered_ = true;
    StopTaking();
    int pressed = MessageBoxDefault(windows_, box_);
    for (int id : buttons_)
      if (id == answer) pressed = id;
    HWND button = windows_.GetDlgItem(box_, pressed);
    windows_.SendMessage(button, WM_LBUTTONDOWN, 0, 0);
    windows_.SendMessage(button, WM_LBUTTONUP, 0, 0);
  }

  ConsoleFrontend& console_;
  WindowSystem& windows_;
  HWND box_;
  MessageLoop* loop_;
  std::vector<int> buttons_;
  bool question_ = false;
  bool yesNo_ = false;
  std::string_view ask_;
  bool answered_ = false;
  LineEditor* editor_ = nullptr;
  std::optional<LineSource> source_;
  int inputWatch_ = -1;
  int signalWatch_ = -1;
  InputTaker taker_;
  std::unique_ptr<TakingInput> taking_;
  // What is posted finds the question gone once it has ended.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void ConsoleFrontend::ShowModal(WindowSystem& windows, HWND dialog) {
  // The other dialogs are reached through the console's own commands.
  if (!IsMessageBox(windows, dialog)) {
    EndDialog(windows, dialog, IDCANCEL);
    return;
  }
  EndLine();
  Write(FramedBox(MessageBoxText(windows, dialog), windows.GetWindowText(dialog)));
  auto question = std::make_unique<BoxQuestion>(*this, windows, dialog);
  BoxQuestion& asked = *question;
  questions_.push_back(std::move(question));
  // A box that only informs waits for Enter only at a terminal, so that
  // piped input is not taken for an answer.
  if (MessageBoxButtons(windows, dialog).size() == 1 && !isatty(inputFd_)) {
    HWND ok = windows.GetDlgItem(dialog, IDOK);
    windows.SendMessage(ok, WM_LBUTTONDOWN, 0, 0);
    windows.SendMessage(ok, WM_LBUTTONUP, 0, 0);
    return;
  }
  asked.Ask();
}

void ConsoleFrontend::HideModal(WindowSystem&, HWND dialog) {
  std::erase_if(questions_, [dialog](const std::unique_ptr<BoxQuestion>& question) {
    return question->box() == dialog;
  });
}

void ConsoleFrontend::WindowRequested(WindowRequest request) {
  std::string_view note;
  switch (request) {
    case WindowRequest::Hide:
      note = "(window request: hide)";
      break;
    case WindowRequest::Unhide:
      note = "(window request: unhide)";
      break;
    case WindowRequest::Minimize:
      note = "(window request: minimize)";
      break;
    case WindowRequest::Restore:
      note = "(window request: restore)";
      break;
    case WindowRequest::Help:
      note = kConsoleNoHelpFile;
      break;
    case WindowRequest::Close:
    case WindowRequest::BeginBusy:
    case WindowRequest::EndBusy:
      return;
  }
  EndLine();
  Write(note);
  Write("\n");
}

void ConsoleFrontend::ShowVariableList() {
  if (!main_) return;
  EndLine();
  std::string out;
  for (const std::string& line :
       main_->windows().ModelOf<ListBoxModel>(main_->variableList())->lines())
    out.append("  ").append(ShownLine(line)).append("\n");
  Write(out);
}

void ConsoleFrontend::ShowListIfRefilled() {
  // The list box keeps its lines in its own order (Lstrcmpi).
  if (listRefilled_ && main_ && main_->mode() == Mode::Set) ShowVariableList();
  listRefilled_ = false;
}

void ConsoleFrontend::StartupSucceeded() {
  EndLine();
  Write(kConsoleBanner);
}

bool ConsoleFrontend::InterruptRequested() {
  if (reader_.pendingSignal() != 0) return true;
  if (!signals_) return false;
  std::optional<int> caught = signals_->Take();
  if (!caught) return false;
  // The interrupt is spent on the command; another signal still ends the
  // program once the command is done.
  if (*caught != SIGINT) reader_.PutBackSignal(*caught);
  return true;
}

void ConsoleFrontend::ShowStatus() {
  EndLine();
  Write(StatusLine());
}

void ConsoleFrontend::ShowUndo(const RunView& run) {
  std::vector<UndoEntry> entries = run.UndoEntries();
  if (entries.empty()) return Write(kEmptyHistory);
  std::string out;
  int number = 1;
  for (const UndoEntry& entry : entries) {
    out.append("  ").append(std::to_string(number++)).append(". ").append(ShownLine(entry.command));
    out.append(kUndoLabel).append(ShownLine(entry.inverse)).append("\n");
  }
  Write(out);
}

void ConsoleFrontend::ShowEnvironment(const RunView& run) {
  std::string out;
  for (const std::string& line : run.EnvironmentStrings())
    out.append("  ").append(ShownLine(line)).append("\n");
  Write(out);
}

void ConsoleFrontend::ConsoleCommand(UserActions& host, RunView& run, std::string_view line) {
  // The window's buttons, keys and list first (ConsoleWindowCommands.h),
  // then the console's own table.
  std::string command = LowerAscii(TrimBlanks(line));
  std::string argument;
  if (std::size_t blank = command.find_first_of(kBlanks); blank != std::string::npos) {
    argument = Trimmed(command.substr(blank));
    command.resize(blank);
  }
  // The dialogs' commands take their argument as typed: file names and the
  // editor command keep their case.
  std::string typedArgument = Trimmed(line);
  const std::size_t blank = typedArgument.find_first_of(kBlanks);
  typedArgument = blank == std::string::npos ? std::string() : Trimmed(typedArgument.substr(blank));
  const Result<std::string> argumentBytes = Utf8ToBytes(typedArgument);
  if (dialogCommands_.Run(host, run, command,
                          argumentBytes ? argumentBytes.value() : typedArgument)) {
    host.Settle();
    ShowListIfRefilled();
    if (RunsACommand(command)) ShowStatus();
  } else if (windowCommands_.Run(host, command, argument)) {
    host.Settle();
    ShowListIfRefilled();
    if (command != ":list" && command != ":select" && command != ":edit") ShowStatus();
  } else if (!commands_.Run(host, run, line)) {
    Write(std::string(kConsoleUnknown) + ShownLine(Trimmed(line)) + "\n");
  }
  EndLine();
}

void ConsoleFrontend::EnterLine(UserActions& host, RunView& run, std::string_view line) {
  const Result<std::string> bytes = Utf8ToBytes(line);
  if (!bytes) return Write(std::string(kConsoleNotText) + bytes.error() + "\n");
  if (HoldsEscapeSequence(*bytes)) return Write(std::string(kConsoleEscapeSequence) + "\n");
  // Blanks may come before a console command's name as after it: "  :mode"
  // is the command, never a path list to replace PATH with.
  if (TrimBlanks(*bytes).starts_with(':')) {
    ConsoleCommand(host, run, *bytes);
    return;
  }
  // The edit box's text ends at its first zero byte.
  // Refused before any question about it, as the run would refuse it.
  if (!FitsCommandBuffer(*bytes))
    return Write(std::string(kConsoleRefused) + std::string(kLineTooLongText) + "\n");
  // Shell habits: "exit" and "quit" would replace the PATH with a
  // directory of that name.
  if (const std::string typed = LowerAscii(TrimBlanks(*bytes));
      typed == "exit" || typed == "quit") {
    Write(typed + std::string(kConsoleQuitTaken) + "\n");
    host.Exit();
    return;
  }
  // A person is asked before a line that would leave no PATH; a script or
  // piped input never is.
  if (run.CurrentMode() == Mode::Path && isatty(inputFd_) == 1 && host.DosFiles()) {
    if (std::optional<PathWipe> wipe = FindPathWipe(*host.DosFiles(), *bytes);
        wipe && !Confirm(PathWipeQuestion(*wipe)))
      return Write(std::string(kConsoleNotRunAnswered) + "\n");
  }
  if (std::optional<std::string> refused = host.EnterCommand(*bytes))
    return Write(std::string(kConsoleRefused) + *refused + "\n");
  host.Settle();
  ShowListIfRefilled();
  if (!run.Exited()) ShowStatus();
}

bool ConsoleFrontend::Confirm(std::string_view question) {
  EndLine();
  auto yes = [](std::string_view answer) {
    const std::string word = LowerAscii(TrimBlanks(answer));
    return word == "y" || word == "yes";
  };
  if (editor_) {
    std::optional<std::string> answer = AnswerAtTerminal(question);
    return answer && yes(*answer);
  }
  Write(question);
  LineReader::Result next = AnswerFromInput(question);
  if (next.status == LineReader::Status::Signal) reader_.PutBackSignal(next.signalNumber);
  if (next.status != LineReader::Status::Line) {
    EndLine();
    return false;
  }
  atLineStart_ = true;
  return yes(next.line);
}

void ConsoleFrontend::Prompt(const RunView& run) {
  std::string prompt = std::string(ModeName(run.CurrentMode())) + std::string(kPromptSuffix);
  if (editor_) return editor_->Begin(prompt);
  Write(prompt);
}

bool ConsoleFrontend::TakeInput(UserActions& host, RunView& run, const LineReader::Result& next) {
  // The terminal echoed the line end of what was typed.
  atLineStart_ = true;
  switch (next.status) {
    case LineReader::Status::Line:
      EnterLine(host, run, next.line);
      break;
    case LineReader::Status::TooLong:
      Write(std::string(kConsoleRefused) + std::string(kLineTooLongText) + "\n");
      break;
    case LineReader::Status::Signal:
      Write("\n");
      host.EndBySignal(next.signalNumber);
      return false;
    case LineReader::Status::End:
      Write("\n");
      host.QuitWithoutQuestion();
      return false;
  }
  return PromptAgain(host, run);
}

bool ConsoleFrontend::PromptAgain(UserActions& host, RunView& run) {
  if (run.Exited()) {
    EndLine();
    return false;
  }
  if (outputFailed_) {
    host.QuitWithoutQuestion();
    return false;
  }
  Prompt(run);
  return true;
}

void ConsoleFrontend::Run(UserActions& host, RunView& run, MessageLoop& loop) {
  if (run.Exited()) return EndLine();
  ShowStatus();
  if (outputFailed_) return host.QuitWithoutQuestion();
  if (isatty(inputFd_) && isatty(outputFd_)) {
    if (std::unique_ptr<LineEditor> editor = OpenEditor(host))
      return RunAtTerminal(host, run, loop, *editor);
  }
  Prompt(run);
  run_ = &run;
  loop_ = &loop;
  std::optional<LineSource> source;
  source.emplace(loop, reader_, inputFd_, signals_, [&](const LineReader::Result& next) {
    if (TakeInput(host, run, next)) return;
    source->Stop();
    loop.PostQuit(0);
  });
  InputTaker prompt{[&] { source->Hold(); }, [&] { source->Release(); }, [&] { Prompt(run); }};
  {
    TakingInput taking(*this, prompt);
    loop.Run();
  }
  run_ = nullptr;
  loop_ = nullptr;
}

void ConsoleFrontend::CommandFromOutside() {
  if (!run_ || run_->Exited()) return;
  ShowStatus();
  // At a terminal the line being edited comes back by itself once the
  // output is out (Write); else the prompt, or the question of the box
  // that waits, is shown again.
  if (!editor_ && !takers_.empty() && takers_.back()->showAgain) takers_.back()->showAgain();
}

void ConsoleFrontend::EnvironmentChangedElsewhere(const std::vector<std::string>& notice) {
  if (!run_ || run_->Exited() || notice.empty()) return;
  EndLine();
  std::string text;
  for (const std::string& line : notice) text.append(line).append("\n");
  Write(text);
  // As after a DDE command: the prompt comes back below the lines.
  if (!editor_ && !takers_.empty() && takers_.back()->showAgain) takers_.back()->showAgain();
}

LineReader::Result ConsoleFrontend::AnswerFromInput(std::string_view question) {
  if (!loop_) return reader_.Next();
  std::optional<LineReader::Result> taken;
  std::optional<LineSource> source;
  source.emplace(*loop_, reader_, inputFd_, signals_, [&](LineReader::Result next) {
    taken = std::move(next);
    source->Stop();
  });
  InputTaker box{[&] { source->Hold(); }, [&] { source->Release(); }, [&] { Write(question); }};
  TakingInput taking(*this, box);
  loop_->RunUntil([&] { return taken.has_value(); });
  // Without a line, the run was ended from elsewhere (the program quit
  // meanwhile): as if the input had ended.
  return taken ? std::move(*taken) : LineReader::Result{};
}

std::optional<std::string> ConsoleFrontend::AnswerAtTerminal(std::string_view question) {
  EndLine();
  editor_->Begin(question);
  bool answered = false;
  std::string answer;
  bool given = false;  // a line, not the end
  auto finish = [&] { answered = true; };
  // A signal gives the question up (Ctrl-C answers it as declined); any
  // other is kept to be acted on.
  auto signalled = [&] {
    std::optional<int> signal = reader_.TakeSignal();
    if (!signal) return false;
    editor_->Abandon();
    atLineStart_ = true;
    if (*signal != SIGINT) reader_.PutBackSignal(*signal);
    finish();
    return true;
  };
  auto takeKeys = [&](bool read) {
    if (answered || signalled()) return;
    if (read) {
      editor_->ReadKeys();
    } else {
      editor_->FeedKeys();
    }
    if (std::optional<LineEditor::Accepted> accepted = editor_->TakeAccepted()) {
      atLineStart_ = !accepted->end;
      given = !accepted->end;
      answer = std::move(accepted->line);
      finish();
    }
  };
  // What is posted finds the wait gone once it has ended.
  auto waiting = std::make_shared<bool>(true);
  int inputWatch = -1;
  int signalWatch = -1;
  auto watch = [&] {
    inputWatch = loop_->WatchReadable(inputFd_, [&] { takeKeys(true); });
    if (signals_)
      signalWatch = loop_->WatchReadable(signals_->fd(), [&] {
        if (!answered) signalled();
      });
    // Keys typed ahead answer first; a signal handed back is not left
    // waiting.
    loop_->Post([&, alive = std::weak_ptr<bool>(waiting)] {
      if (!alive.expired()) takeKeys(false);
    });
  };
  auto unwatch = [&] {
    if (inputWatch >= 0) loop_->Unwatch(std::exchange(inputWatch, -1));
    if (signalWatch >= 0) loop_->Unwatch(std::exchange(signalWatch, -1));
  };
  InputTaker box{unwatch,
                 [&] {
                   // A box asked meanwhile took the line: the question comes
                   // back.
                   if (!answered && !editor_->editing()) {
                     EndLine();
                     editor_->Begin(question);
                   }
                   watch();
                 },
                 nullptr};
  {
    TakingInput taking(*this, box);
    watch();
    loop_->RunUntil([&] { return answered; });
    unwatch();
  }
  if (!answered) {
    // The run was ended from elsewhere (the program quit meanwhile).
    editor_->Abandon();
    atLineStart_ = true;
  }
  if (!given) return std::nullopt;
  return answer;
}

DosCompletion ConsoleFrontend::CompleteTyped(UserActions& host, std::string_view typed) const {
  DosCompletion completion;
  if (typed.starts_with(':') && typed.find(' ') == std::string_view::npos) {
    completion.candidates = commands_.NamesStartingWith(typed);
    return completion;
  }
  DosFileSystem* dos = host.DosFiles();
  const Result<std::string> bytes = Utf8ToBytes(typed);
  if (!dos || !bytes) return completion;
  completion = CompleteDosPath(*dos, *bytes);
  // Back from DOS bytes to what the terminal shows.
  completion.start = BytesToUtf8(std::string_view(*bytes).substr(0, completion.start)).size();
  for (std::string& candidate : completion.candidates) candidate = BytesToUtf8(candidate);
  return completion;
}

std::unique_ptr<LineEditor> ConsoleFrontend::OpenEditor(UserActions& host) {
  auto opened =
      openEditor_(inputFd_, outputFd_, ConsoleHistoryFile(),
                  [this, &host](std::string_view typed) { return CompleteTyped(host, typed); });
  if (!opened) {
    EndLine();
    std::fputs(NoLineEditorNotice(opened.error()).c_str(), stderr);
    return nullptr;
  }
  return std::move(opened).value();
}

void ConsoleFrontend::RunAtTerminal(UserActions& host, RunView& run, MessageLoop& loop,
                                    LineEditor& editor) {
  editor_ = &editor;
  loop_ = &loop;
  run_ = &run;
  // What is posted finds the run gone once it has ended.
  auto running = std::make_shared<bool>(true);
  int inputWatch = -1;
  int signalWatch = -1;
  bool finished = false;
  // A line of the prompt is being carried out.
  bool carrying = false;
  auto unwatch = [&] {
    if (inputWatch >= 0) loop.Unwatch(std::exchange(inputWatch, -1));
    if (signalWatch >= 0) loop.Unwatch(std::exchange(signalWatch, -1));
  };
  auto finish = [&] {
    if (std::exchange(finished, true)) return;
    unwatch();
    loop.PostQuit(0);
  };
  // Signals, and those handed back while a command ran: Ctrl-C at the
  // prompt empties the line (one that came while a command ran was spent
  // on it); any other ends the program.
  auto actOnSignals = [&]() -> bool {
    while (std::optional<int> signal = reader_.TakeSignal()) {
      if (*signal == SIGINT) {
        editor.ClearLine();
        continue;
      }
      LineReader::Result next;
      next.status = LineReader::Status::Signal;
      next.signalNumber = *signal;
      TakeInput(host, run, next);
      return false;
    }
    return true;
  };
  // Keys from the terminal (read now, or left from a line before) until a
  // line is accepted; then the line, and the next prompt.
  std::function<void(bool)> takeKeys = [&](bool read) {
    if (!actOnSignals()) return finish();
    if (read) {
      editor.ReadKeys();
    } else {
      editor.FeedKeys();
    }
    std::optional<LineEditor::Accepted> accepted = editor.TakeAccepted();
    if (!accepted) return;
    if (accepted->end) {
      TakeInput(host, run, LineReader::Result{});
      return finish();
    }
    // A paste of several lines runs them one after the other.
    carrying = true;
    for (std::string_view line : LinesOf(accepted->line)) {
      editor.Remember(line);
      atLineStart_ = true;
      EnterLine(host, run, line);
      if (run.Exited() || outputFailed_ || reader_.pendingSignal() != 0) break;
    }
    carrying = false;
    if (!actOnSignals() || !PromptAgain(host, run)) return finish();
    // Keys typed ahead go to the new line, in a turn of their own.
    if (editor.HasKeys()) {
      loop.Post([&, running = std::weak_ptr<bool>(running)] {
        if (!running.expired()) takeKeys(false);
      });
    }
  };
  auto watch = [&] {
    inputWatch = loop.WatchReadable(inputFd_, [&] { takeKeys(true); });
    if (signals_) {
      signalWatch = loop.WatchReadable(signals_->fd(), [&] {
        if (!actOnSignals()) finish();
      });
    }
  };
  InputTaker prompt{unwatch,
                    [&] {
                      if (finished) return;
                      watch();
                      // A box of a DDE command took the line being edited:
                      // the prompt comes back.
                      if (carrying || editor.editing() || run.Exited()) return;
                      Prompt(run);
                      if (editor.HasKeys()) {
                        loop.Post([&, running = std::weak_ptr<bool>(running)] {
                          if (!running.expired()) takeKeys(false);
                        });
                      }
                    },
                    nullptr};
  TakingInput taking(*this, prompt);
  watch();
  Prompt(run);
  // A signal handed back before the run is not left waiting.
  loop.Post([&, running = std::weak_ptr<bool>(running)] {
    if (!running.expired() && !actOnSignals()) finish();
  });
  loop.Run();
  editor_ = nullptr;
  loop_ = nullptr;
  run_ = nullptr;
}

}  // namespace corvane
