#pragma once
// The main window with the engine and the dialogs on a screen whose modal
// dialogs run a script: each ShowModal takes the next step, which looks at
// the dialog and acts on it as a user would (UserInput). A dialog with no
// step left is cancelled, as the headless screen cancels it.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "support/TempFolder.h"
#include "ui/dialogs/DialogCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/MessageBox.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowSystem.h"

namespace corvane::testing {

class ScriptedScreen : public HeadlessScreen {
 public:
  using Step = std::function<void(WindowSystem&, HWND)>;
  void ShowModal(WindowSystem& windows, HWND dialog) override {
    auto* model = windows.ModelOf<DialogModel>(dialog);
    opened.push_back(model ? model->templateName() : std::string());
    if (IsMessageBox(windows, dialog)) boxes.push_back(MessageBoxText(windows, dialog));
    if (steps.empty()) return;
    Step step = std::move(steps.front());
    steps.pop_front();
    step(windows, dialog);
  }
  std::deque<Step> steps;
  std::vector<std::string> opened;  // templates, in order
  std::vector<std::string> boxes;   // message box texts
};

class DialogTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kCapacity = 1024;

  DialogTest() {
    for (const char* dir : {"PTH", "DOS", "WINDOWS", "A", "X"}) drive.MakeDir(dir);
    drive.WriteFile("PTH/DEV.PTH", "C:\\A\r\n");
    settings.defaultDirectory = "C:\\PTH";
    settings.helpFilePath = (drive.root() / "Corvane.hlp").string();
    main.RegisterClasses();
    main.AttachEngine(interpreter, env);
    main.SetMessageHandler(WM_CREATE, [this](HWND, UINT, WPARAM, LPARAM) {
      main.CreateChildWindows();
      return 0;
    });
    main.Create("Normal", SW_SHOWNORMAL);
    dialogs.Install();
    SetPath("C:\\DOS");
    std::string text = "PATH=C:\\WINDOWS";
    snapshot.SetVariable(text);
  }

  void SetPath(const std::string& value) {
    master.Clear();
    std::string text = "PATH=" + value;
    master.SetVariable(text);
  }
  std::optional<std::string> PathValue() const {
    std::string name = "PATH";
    std::optional<std::string_view> value = master.ValueOf(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  }
  void Type(const std::string& line) {
    windows.SetWindowText(main.commandEdit(), line);
    windows.SendMessage(main.hwnd(), WM_COMMAND, 1, 0);
  }
  void Then(ScriptedScreen::Step step) { screen.steps.push_back(std::move(step)); }
  // A click on the control of the dialog, as a user gives it.
  static void Click(WindowSystem& windows, HWND dialog, int id) {
    ASSERT_TRUE(UserInput(windows).Click(windows.GetDlgItem(dialog, id))) << id;
  }
  static std::vector<std::string> Lines(WindowSystem& windows, HWND dialog, int id) {
    HWND control = windows.GetDlgItem(dialog, id);
    if (auto* combo = windows.ModelOf<ComboBoxModel>(control)) return combo->lines();
    auto* list = windows.ModelOf<ListBoxModel>(control);
    return list ? list->lines() : std::vector<std::string>();
  }
  static bool Checked(WindowSystem& windows, HWND dialog, int id) {
    return windows.SendMessage(windows.GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) != 0;
  }
  void Choose(int menuId) { windows.SendMessage(main.hwnd(), WM_COMMAND, menuId, 0); }

  TempFolder drive;
  TempFolder home;
  ScriptedScreen screen;
  WindowSystem windows{screen, nullptr};
  MainWindow main{windows};
  SettingsStore settings;
  std::vector<uint8_t> area = std::vector<uint8_t>(kCapacity, 0);
  std::vector<uint8_t> snapshotArea = std::vector<uint8_t>(kCapacity, 0);
  EnvironmentBlock master{std::span<uint8_t>(area), settings};
  EnvironmentBlock snapshot{std::span<uint8_t>(snapshotArea), settings};
  DosFileSystem dos{DriveMap{{'C', drive.root()}}};
  EnvContext env{master, settings, main, dos};
  PathEngine engine{env};
  UndoHistory history{master, settings};
  CommandInterpreter interpreter{engine, history};
  std::vector<std::string> launched;
  // Where a missing help file was looked for, as the run reports it.
  std::string helpFileMissing;
  DialogCommands dialogs{DialogContext{main, interpreter, snapshot, settings,
                                       home.root() / "QUILLON.INI", dos, engine,
                                       [this](std::string_view line, uint16_t) {
                                         launched.emplace_back(line);
                                         return uint16_t{33};
                                       },
                                       helpFileMissing}};
};

}  // namespace corvane::testing
