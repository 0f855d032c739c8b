#include "app/MainWindowFrontend.h"

#include <optional>
#include <utility>

namespace corvane {

MainWindowFrontend::MainWindowFrontend(FrontendView& view, std::function<void()> close)
    : view_(view), close_(std::move(close)) {}

void MainWindowFrontend::Append(std::string_view text) {
  if (!destroyed_) view_.Append(text);
}

void MainWindowFrontend::Clear() {
  if (!destroyed_) view_.Clear();
}

void MainWindowFrontend::MessageBeep(Beep beep) {
  view_.MessageBeep(beep);
}

int MainWindowFrontend::MessageBox(bool owned, std::string_view text, std::string_view caption,
                                   unsigned style) {
  // A modal box waits for the user: nobody else is kept from the machine
  // meanwhile.
  std::optional<MemoryLock::Suspend> suspended;
  if (memoryLock_) suspended.emplace(*memoryLock_);
  // A box whose owner is gone has no owner.
  return view_.MessageBox(owned && !destroyed_, text, caption, style);
}

void MainWindowFrontend::ClearCommandEdit() {
  if (!destroyed_) view_.ClearCommandEdit();
}

void MainWindowFrontend::FlashWindow() {
  if (!destroyed_) view_.FlashWindow();
}

void MainWindowFrontend::SetStatusField(int id, int value) {
  if (!destroyed_) view_.SetStatusField(id, value);
}

void MainWindowFrontend::Request(WindowRequest request) {
  view_.Request(request);
  if (request == WindowRequest::Close && !destroyed_ && close_) close_();
}

}  // namespace corvane
