#include "ui/console/readline/TerminalLineEditor.h"

// Readline's headers need stdio first.
#include <cstdio>
// clang-format off
#include <readline/readline.h>
#include <readline/history.h>
// clang-format on

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace corvane {
namespace {

constexpr char kReadlineName[] = "Corvane";
// Where a word of the path language begins (DosCompletion.h).
constexpr char kWordBreaks[] = " ;,=";
constexpr std::string_view kInterruptShown = "^C";
constexpr std::string_view kUtf8Codeset = "UTF-8";
constexpr char kUtf8Locale[] = "C.UTF-8";
// How long a key sequence cut in two may take to come whole; past it, the
// sequence is ended as if by its final byte.
constexpr int kSequenceWaitMs = 500;
constexpr int kSequenceEnd = '~';
constexpr std::size_t kReadChunk = 4096;

// The one editor readline's callbacks reach.
TerminalLineEditor* liveEditor = nullptr;

// An SS3 key (ESC O and one character: F1 to F4, the keypad) that readline
// does not bind: its last character is read and dropped.
int SkipSs3Key(int, int) {
  rl_read_key();
  return rl_ding();
}

// How a candidate is listed: its last component.
std::string ListedName(std::string_view candidate) {
  std::string_view stem = candidate;
  if (stem.ends_with('\\')) stem.remove_suffix(1);
  std::size_t cut = stem.find_last_of("\\:");
  if (cut == std::string_view::npos || cut + 1 >= stem.size()) return std::string(candidate);
  return std::string(candidate.substr(cut + 1));
}

// Each missing folder of the history file's path is made private (0700).
bool MakePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !MakePrivateFolders(folder.parent_path()))
    return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string LocaleOf(int category) {
  const char* name = std::setlocale(category, nullptr);
  return name ? name : "C";
}

}  // namespace

TerminalLineEditor::TerminalLineEditor(int inputFd, int outputFd,
                                       std::optional<std::filesystem::path> historyFile,
                                       Completer completer)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      historyFile_(std::move(historyFile)),
      completer_(std::move(completer)) {
  if (liveEditor) throw std::logic_error("a TerminalLineEditor lives already");
  int in = dup(inputFd_);
  int out = dup(outputFd_);
  in_ = in >= 0 ? fdopen(in, "r") : nullptr;
  out_ = out >= 0 ? fdopen(out, "w") : nullptr;
  if (!in_ || !out_) {
    if (in_)
      std::fclose(in_);
    else if (in >= 0)
      close(in);
    if (out_)
      std::fclose(out_);
    else if (out >= 0)
      close(out);
    throw std::system_error(errno, std::generic_category(), "the terminal's streams");
  }
  liveEditor = this;

  // The console speaks UTF-8 whatever the locale; readline counts the
  // characters of the line by it.
  savedLocale_ = LocaleOf(LC_CTYPE);
  if (!std::setlocale(LC_CTYPE, "") || kUtf8Codeset != nl_langinfo(CODESET))
    std::setlocale(LC_CTYPE, kUtf8Locale);

  rl_instream = in_;
  rl_outstream = out_;
  rl_readline_name = kReadlineName;
  rl_catch_signals = 0;
  rl_catch_sigwinch = 1;
  rl_persistent_signal_handlers = 1;
  rl_change_environment = 0;
  rl_getc_function = NextKey;
  rl_input_available_hook = KeysWaiting;
  rl_attempted_completion_function = OnComplete;
  rl_completion_display_matches_hook = ShowCandidates;
  rl_completer_word_break_characters = kWordBreaks;
  rl_initialize();
  rl_variable_bind("completion-ignore-case", "on");
  rl_variable_bind("input-meta", "on");
  rl_variable_bind("output-meta", "on");
  rl_variable_bind("convert-meta", "off");
  // Sequences that no more specific binding takes are swallowed whole.
  rl_bind_keyseq_in_map("\033[", rl_skip_csi_sequence, emacs_standard_keymap);
  rl_bind_keyseq_in_map("\033O", SkipSs3Key, emacs_standard_keymap);

  using_history();
  stifle_history(kHistoryLines);
  LoadHistory();
}

TerminalLineEditor::~TerminalLineEditor() {
  if (editing_) rl_callback_handler_remove();
  if (historyFile_) history_truncate_file(historyFile_->c_str(), kHistoryLines);
  clear_history();
  rl_getc_function = rl_getc;
  rl_input_available_hook = nullptr;
  rl_attempted_completion_function = nullptr;
  rl_completion_display_matches_hook = nullptr;
  rl_instream = nullptr;
  rl_outstream = nullptr;
  std::fclose(in_);
  std::fclose(out_);
  std::setlocale(LC_CTYPE, savedLocale_.c_str());
  liveEditor = nullptr;
}

void TerminalLineEditor::LoadHistory() {
  if (!historyFile_) return;
  if (!MakePrivateFolders(historyFile_->parent_path())) {
    historyFile_.reset();
    return;
  }
  // append_history needs the file to be there.
  int fd = ::open(historyFile_->c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    historyFile_.reset();
    return;
  }
  ::close(fd);
  read_history(historyFile_->c_str());
  history_truncate_file(historyFile_->c_str(), kHistoryLines);
}

void TerminalLineEditor::Begin(std::string_view prompt) {
  prompt_ = std::string(prompt);
  accepted_.reset();
  editing_ = true;
  hidden_ = false;
  rl_callback_handler_install(prompt_.c_str(), OnLine);
}

bool TerminalLineEditor::TakeInput() {
  if (inputEnded_) return false;
  // Non-blocking for this one read only: the descriptor is shared with
  // whoever started the program.
  int flags = fcntl(inputFd_, F_GETFL);
  if (flags >= 0) fcntl(inputFd_, F_SETFL, flags | O_NONBLOCK);
  char chunk[kReadChunk];
  ssize_t got = read(inputFd_, chunk, sizeof chunk);
  int error = errno;
  if (flags >= 0) fcntl(inputFd_, F_SETFL, flags);
  if (got > 0) {
    keys_.append(chunk, static_cast<std::size_t>(got));
  } else if (got == 0 || (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
    // The end, or the terminal gone (EIO).
    inputEnded_ = true;
  }
  return !inputEnded_;
}

void TerminalLineEditor::ReadKeys() {
  TakeInput();
  FeedKeys();
}

void TerminalLineEditor::FeedKeys() {
  while (editing_ && !keys_.empty()) rl_callback_read_char();
  if (editing_ && keys_.empty() && inputEnded_) {
    rl_callback_read_char();  // readline is told of the end
    // A line readline keeps after the end is given up.
    if (editing_) {
      rl_callback_handler_remove();
      editing_ = false;
      accepted_ = Accepted{true, std::string()};
    }
  }
}

int TerminalLineEditor::NextKey(std::FILE*) {
  TerminalLineEditor& editor = *liveEditor;
  if (editor.keys_.empty() && !editor.inputEnded_) {
    // Readline wants the rest of a key sequence that came cut in two.
    struct pollfd fd = {editor.inputFd_, POLLIN, 0};
    if (poll(&fd, 1, kSequenceWaitMs) <= 0 || !editor.TakeInput() || editor.keys_.empty())
      return editor.inputEnded_ ? EOF : kSequenceEnd;
  }
  if (editor.keys_.empty()) return EOF;
  auto key = static_cast<unsigned char>(editor.keys_.front());
  editor.keys_.erase(0, 1);
  return key;
}

int TerminalLineEditor::KeysWaiting() {
  return liveEditor->keys_.empty() ? 0 : 1;
}

std::optional<TerminalLineEditor::Accepted> TerminalLineEditor::TakeAccepted() {
  std::optional<Accepted> accepted = std::move(accepted_);
  accepted_.reset();
  return accepted;
}

void TerminalLineEditor::OnLine(char* line) {
  TerminalLineEditor& editor = *liveEditor;
  editor.accepted_ = line ? Accepted{false, line} : Accepted{true, std::string()};
  std::free(line);
  editor.editing_ = false;
  // No prompt of readline's own after the handler: the program shows the
  // next one when the command is done.
  rl_callback_handler_remove();
}

void TerminalLineEditor::ShowInterrupt() {
  Show();
  rl_callback_sigcleanup();
  rl_free_line_state();
  rl_point = rl_end;
  rl_redisplay();
  std::fwrite(kInterruptShown.data(), 1, kInterruptShown.size(), out_);
  rl_crlf();
}

void TerminalLineEditor::ClearLine() {
  if (!editing_) return;
  ShowInterrupt();
  rl_replace_line("", 1);
  rl_on_new_line();
  rl_redisplay();
  std::fflush(out_);
}

void TerminalLineEditor::Abandon() {
  if (!editing_) return;
  ShowInterrupt();
  rl_replace_line("", 1);
  std::fflush(out_);
  rl_callback_handler_remove();
  editing_ = false;
}

void TerminalLineEditor::Hide() {
  if (!editing_ || hidden_) return;
  rl_clear_visible_line();
  std::fflush(out_);
  hidden_ = true;
}

void TerminalLineEditor::Show() {
  if (!editing_ || !hidden_) return;
  hidden_ = false;
  rl_on_new_line();
  rl_forced_update_display();
  std::fflush(out_);
}

void TerminalLineEditor::Remember(std::string_view line) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return;
  std::string text(line);
  if (history_length > 0) {
    HIST_ENTRY* last = history_get(history_base + history_length - 1);
    if (last && text == last->line) return;
  }
  add_history(text.c_str());
  if (historyFile_) append_history(1, historyFile_->c_str());
}

char** TerminalLineEditor::OnComplete(const char* text, int start, int /*end*/) {
  TerminalLineEditor& editor = *liveEditor;
  rl_attempted_completion_over = 1;
  rl_completion_append_character = '\0';
  rl_completion_suppress_append = 1;
  editor.candidates_.clear();
  editor.nextCandidate_ = 0;
  if (!editor.completer_) return nullptr;
  DosCompletion completion =
      editor.completer_(std::string_view(rl_line_buffer, static_cast<std::size_t>(rl_point)));
  // Readline's word and ours begin at the same break characters.
  if (completion.start != static_cast<std::size_t>(start) || completion.candidates.empty())
    return nullptr;
  editor.candidates_ = std::move(completion.candidates);
  return rl_completion_matches(text, NextCandidate);
}

char* TerminalLineEditor::NextCandidate(const char*, int) {
  TerminalLineEditor& editor = *liveEditor;
  if (editor.nextCandidate_ >= editor.candidates_.size()) return nullptr;
  // Readline frees what it is given.
  return strdup(editor.candidates_[editor.nextCandidate_++].c_str());
}

void TerminalLineEditor::ShowCandidates(char** matches, int count, int /*longest*/) {
  std::vector<std::string> names;
  names.emplace_back(matches[0] ? matches[0] : "");
  std::size_t longest = 0;
  for (int i = 1; i <= count; ++i) {
    names.push_back(ListedName(matches[i]));
    longest = std::max(longest, names.back().size());
  }
  std::vector<char*> list;
  list.reserve(names.size() + 1);
  for (std::string& name : names) list.push_back(name.data());
  list.push_back(nullptr);
  rl_display_match_list(list.data(), count, static_cast<int>(longest));
  rl_forced_update_display();
}

}  // namespace corvane
