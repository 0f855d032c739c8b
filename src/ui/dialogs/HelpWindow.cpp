#include "ui/dialogs/HelpWindow.h"

#include <filesystem>

#include "platform/ports/Alerts.h"
#include "platform/text/Format.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr int kTopicsWidth = 150;

}  // namespace

HelpWindow::HelpWindow(WindowSystem& windows) : windows_(windows) {}

HelpWindow::~HelpWindow() {
  if (hwnd_ && windows_.IsWindow(hwnd_)) windows_.DestroyWindow(hwnd_);
}

BOOL HelpWindow::WinHelp(const std::string& helpFile, UINT command, uint32_t /*data*/) {
  if (command == HELP_QUIT) {
    if (hwnd_ && windows_.IsWindow(hwnd_)) windows_.DestroyWindow(hwnd_);
    hwnd_ = 0;
    file_.reset();
    return TRUE;
  }
  if (command != HELP_CONTENTS && command != HELP_CONTEXT) return FALSE;
  Result<HelpFile> read = ReadHelpFile(helpFile);
  if (read)
    file_ = std::move(read).value();
  else
    file_.reset();
  if (!file_) {
    const std::string name = std::filesystem::path(helpFile).filename().string();
    MessageBox(windows_, 0, Wsprintf(kHelpCannotRead, {name}), kHelpCaption,
               MB_ICONEXCLAMATION | MB_OK);
    return FALSE;
  }
  if (!registered_) {
    WNDCLASS wc;
    wc.hCursor = "IDC_ARROW";
    wc.hbrBackground = windows_.gdi().GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = std::string(kHelpClass);
    wc.lpfnWndProc = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return Proc(window, message, wParam, lParam);
    };
    registered_ = windows_.RegisterClass(wc);
  }
  if (!hwnd_ || !windows_.IsWindow(hwnd_)) {
    hwnd_ = windows_.CreateWindow(kHelpClass, kHelpCaption,
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 40, 40,
                                  kWidth, kHeight, 0, 0);
    if (!hwnd_) return FALSE;
    const RECT client = windows_.GetClientRect(hwnd_);
    windows_.CreateWindow("listbox", "",
                          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0,
                          kTopicsWidth, client.Height(), hwnd_, IDC_HELP_TOPICS);
    windows_.CreateWindow(
        "edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
        kTopicsWidth, 0, client.Width() - kTopicsWidth, client.Height(), hwnd_, IDC_HELP_TEXT);
  }
  HWND topics = windows_.GetDlgItem(hwnd_, IDC_HELP_TOPICS);
  windows_.SendMessage(topics, LB_RESETCONTENT, 0, 0);
  for (const HelpTopic& topic : file_->topics)
    windows_.SendMessage(topics, LB_ADDSTRING, 0, TextParam(topic.title.c_str()));
  ShowTopic(0);
  windows_.ShowWindow(hwnd_, SW_SHOWNORMAL);
  windows_.BringWindowToTop(hwnd_);
  return TRUE;
}

void HelpWindow::ShowTopic(int index) {
  if (!file_ || index < 0 || static_cast<std::size_t>(index) >= file_->topics.size()) return;
  windows_.SendMessage(windows_.GetDlgItem(hwnd_, IDC_HELP_TOPICS), LB_SETCURSEL,
                       static_cast<WPARAM>(index), 0);
  windows_.SetDlgItemText(hwnd_, IDC_HELP_TEXT, file_->topics[index].text);
}

LRESULT HelpWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && wParam == IDC_HELP_TOPICS && HIWORD(lParam) == LBN_SELCHANGE) {
    ShowTopic(static_cast<int>(
        windows_.SendMessage(windows_.GetDlgItem(window, IDC_HELP_TOPICS), LB_GETCURSEL, 0, 0)));
    return 0;
  }
  if (message == WM_CLOSE) {
    windows_.DestroyWindow(window);
    if (window == hwnd_) hwnd_ = 0;
    return 0;
  }
  return windows_.DefWindowProc(window, message, wParam, lParam);
}

}  // namespace corvane
