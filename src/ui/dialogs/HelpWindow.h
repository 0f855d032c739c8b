#pragma once
// Our WinHelp: a help window of its own (class "CorvaneHelp"), not owned by
// the program's windows, that shows the topics of a help file (HelpFile.h):
// the list of topics and the text of the one chosen. A help file that
// cannot be read is reported by the help window itself, in a box of its
// own; the program that asked is told nothing.

#include <optional>
#include <string>

#include "platform/help/HelpFile.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

constexpr std::string_view kHelpClass = "CorvaneHelp";
constexpr std::string_view kHelpCaption = "Corvane Help";
constexpr std::string_view kHelpCannotRead = "The help file %s cannot be read.";
constexpr int IDC_HELP_TOPICS = 10;
constexpr int IDC_HELP_TEXT = 11;

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;

class HelpWindow {
 public:
  explicit HelpWindow(WindowSystem& windows);
  ~HelpWindow();
  HelpWindow(const HelpWindow&) = delete;
  HelpWindow& operator=(const HelpWindow&) = delete;

  // HELP_CONTENTS: the file's first topic in the help window (made, or
  // brought up); HELP_QUIT: the window goes. TRUE when it did so.
  BOOL WinHelp(const std::string& helpFile, UINT command, uint32_t data);

  HWND hwnd() const { return hwnd_; }
  const std::optional<HelpFile>& file() const { return file_; }

 private:
  LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void ShowTopic(int index);

  WindowSystem& windows_;
  bool registered_ = false;
  HWND hwnd_ = 0;
  std::optional<HelpFile> file_;
};

}  // namespace corvane
