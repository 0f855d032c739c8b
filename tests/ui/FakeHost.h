#pragma once
// The run for front-end tests, its actions and its view in one: records
// what the front end asked of it and lets a test say what the program does
// in answer.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/main/MainWindow.h"

namespace corvane::testing {

class FakeHost : public UserActions, public RunView {
 public:
  std::optional<std::string> EnterCommand(std::string_view text) override {
    calls.push_back("command:" + std::string(text));
    if (onCommand) onCommand(text);
    return refusal;
  }
  void ClickMode() override {
    calls.push_back("mode");
    mode = mode == Mode::Path ? Mode::Set : Mode::Path;
  }
  void Exit() override {
    calls.push_back("exit");
    if (onExit) onExit();
  }
  void EndSession(bool refused) override {
    calls.push_back(refused ? "endsession:refused" : "endsession");
    if (!refused) exited = true;
  }
  void QuitWithoutQuestion() override {
    calls.push_back("quit-without-question");
    exited = true;
  }
  MainWindow* Window() override { return window; }
  Mode CurrentMode() const override { return mode; }
  std::vector<std::string> EnvironmentStrings() const override { return environment; }
  std::vector<UndoEntry> UndoEntries() const override { return undo; }
  bool Exited() const override { return exited; }
  std::string StartupError() const override { return startupError; }
  std::vector<DdeTransaction> TakeDdeTransactions(std::size_t& leftOut) override {
    leftOut = std::exchange(ddeLeftOut, 0);
    return std::exchange(dde, {});
  }
  ForwardState Forwarding() const override { return forwarding; }

  std::vector<std::string> calls;
  std::function<void(std::string_view)> onCommand;
  std::function<void()> onExit;
  Mode mode = Mode::Path;
  std::vector<std::string> environment;
  std::vector<UndoEntry> undo;
  bool exited = false;
  std::string startupError;
  std::vector<DdeTransaction> dde;
  std::size_t ddeLeftOut = 0;
  ForwardState forwarding = ForwardState::None;
  // What EnterCommand answers; none: the text was taken.
  std::optional<std::string> refusal;
  MainWindow* window = nullptr;
};

}  // namespace corvane::testing
