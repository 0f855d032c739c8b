// The dialogs on the window layer: Undo, Settings, the file actions with the
// common dialogs, About and Help, each driven as a user drives it.

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/machine/image/MemoryLock.h"
#include "ui/DialogFixture.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/CommonFileDialog.h"
#include "ui/dialogs/FileActions.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/UndoDialog.h"

namespace corvane::testing {
namespace {

using Names = std::vector<std::string>;

TEST_F(DialogTest, UndoShowsTheHistoryAndUndoesTheSelectedEntry) {
  SetPath("C:\\DOS;C:\\X");
  Type("+C:\\A");
  Type("-C:\\X");
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(w.GetWindowText(dialog), "Undo Corvane Command");
    EXPECT_EQ(Lines(w, dialog, IDC_PREVIOUS_COMMANDS), (Names{"-C:\\X", "+C:\\A"}));
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_UNDO_COMMAND), "^+C:\\X,C:\\DOS");
    ASSERT_TRUE(UserInput(w).Select(w.GetDlgItem(dialog, IDC_PREVIOUS_COMMANDS), 1));
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_UNDO_COMMAND), "-C:\\A");
    Click(w, dialog, IDC_DO_UNDO);
  });
  Choose(ID_BUTTON_UNDO);
  EXPECT_EQ(screen.opened, Names{"UndoCommandDlg"});
  EXPECT_EQ(PathValue(), "C:\\DOS");
  EXPECT_EQ(history.PreviousCommand(2), std::nullopt) << "Do Undo records nothing";
  EXPECT_EQ(windows.GetFocus(), main.commandEdit());
  EXPECT_TRUE(OpenDialogs(windows).empty());
}

TEST_F(DialogTest, UndoRunsAgainAndRestoresTheOriginalPath) {
  Type("-C:\\DOS");
  Then([&](WindowSystem& w, HWND dialog) { Click(w, dialog, IDC_DO_PREVIOUS); });
  Choose(ID_BUTTON_UNDO);
  EXPECT_EQ(PathValue(), std::nullopt);
  Then([&](WindowSystem& w, HWND dialog) { Click(w, dialog, IDC_RESTORE_ORIGINAL); });
  Choose(ID_BUTTON_UNDO);
  EXPECT_EQ(PathValue(), "C:\\WINDOWS");
  EXPECT_EQ(history.PreviousCommand(0), "C:\\WINDOWS");
  EXPECT_EQ(history.UndoCommand(0), "=");
}

// Each change the dialog makes takes the machine's memory lock, as a
// command line does: while another holder has it, the button's change
// waits until it is given up.
TEST_F(DialogTest, UndoButtonsTakeTheMemoryLockForTheirChange) {
  TempFolder machineFolder("corvane-lock");
  MachineResult<MemoryLock> ours = MemoryLock::Open(machineFolder.root());
  MachineResult<MemoryLock> other = MemoryLock::Open(machineFolder.root());
  ASSERT_TRUE(ours && other);
  main.SetMemoryLock(&ours.value());
  Type("+C:\\A");
  for (int button : {IDC_DO_UNDO, IDC_DO_PREVIOUS, IDC_RESTORE_ORIGINAL}) {
    SCOPED_TRACE(button);
    std::atomic<bool> givenUp = false;
    Then([&](WindowSystem& w, HWND dialog) {
      other.value().Lock();
      std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        givenUp = true;
        other.value().Unlock();
      });
      Click(w, dialog, button);
      EXPECT_TRUE(givenUp) << "changed while another holder had the lock";
      holder.join();
    });
    Choose(ID_BUTTON_UNDO);
    EXPECT_EQ(ours.value().depth(), 0) << "held after the dialog";
  }
  main.SetMemoryLock(nullptr);
}

TEST_F(DialogTest, UndoWithAnEmptyHistoryShowsNothingAndRunsAnEmptyLine) {
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_TRUE(Lines(w, dialog, IDC_PREVIOUS_COMMANDS).empty());
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_UNDO_COMMAND), "");
    Click(w, dialog, IDC_DO_UNDO);
  });
  Choose(ID_BUTTON_UNDO);
  EXPECT_EQ(PathValue(), "C:\\DOS");
  EXPECT_EQ(main.PaneText(), "\r\nThe PATH is:\r\n\r\nC:\\DOS\r\n");
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DialogTest, SettingsShowsTheStoreAndOkStoresEveryKeyInOrder) {
  settings.pathStyle = "list";
  settings.exitWarning = "off";
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(w.GetWindowText(dialog), "Corvane Settings");
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_DEFAULT_DIR), "C:\\PTH");
    EXPECT_TRUE(Checked(w, dialog, IDC_STYLE_COLUMNS)) << "a stored 'list' shows Columns";
    EXPECT_TRUE(Checked(w, dialog, IDC_NO_EXIT_WARNING));
    EXPECT_TRUE(Checked(w, dialog, IDC_AUTOWIN_INSERT));
    Click(w, dialog, IDC_STYLE_LIST);
    Click(w, dialog, IDC_AUTOWIN_OFF);
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_UNDO_COUNT), "3"));
    Click(w, dialog, IDOK);
  });
  Choose(CMD_SETTINGS);
  EXPECT_EQ(settings.pathStyle, "COL");
  EXPECT_EQ(engine.state.pathStyle, 2) << "in effect at once";
  EXPECT_EQ(settings.undoLimit, 3);
  EXPECT_EQ(settings.autowinPth, "OFF");
  EXPECT_EQ(ReadFile(home.root() / "QUILLON.INI"),
            "[Corvane]\r\nDefaultDirectory=C:\\PTH\r\nAutowinPth=OFF\r\nEditor=NOTEPAD\r\n"
            "LowerCase=OFF\r\nUndoBuffer=3\r\nInvalid=ON\r\nRedundant=ON\r\nExitWarning=OFF\r\n"
            "PathStyle=COL\r\nStartupMode=Normal\r\n");
  EXPECT_EQ(windows.GetFocus(), main.commandEdit());
}

TEST_F(DialogTest, SettingsCancelChangesNothing) {
  const SettingsStore before = settings;
  Then([&](WindowSystem& w, HWND dialog) {
    Click(w, dialog, IDC_STYLE_LIST);
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_EDITOR), "EDIT"));
    Click(w, dialog, IDCANCEL);
  });
  Choose(CMD_SETTINGS);
  EXPECT_EQ(settings.pathStyle, before.pathStyle);
  EXPECT_EQ(settings.editor, before.editor);
  EXPECT_EQ(settings.startupMode, before.startupMode);
  EXPECT_FALSE(std::filesystem::exists(home.root() / "QUILLON.INI"));
}

TEST_F(DialogTest, SettingsOffersToCreateAMissingDirectory) {
  auto answer = [](int id) { return [id](WindowSystem& w, HWND box) { Click(w, box, id); }; };
  Then([&](WindowSystem& w, HWND dialog) {
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_DEFAULT_DIR), "C:\\NEW"));
    Then(answer(IDNO));
    Click(w, dialog, IDOK);
    EXPECT_EQ(OpenDialogs(w).back(), dialog) << "No keeps the dialog open";
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_DEFAULT_DIR), "C:\\NO\\NEW"));
    Then(answer(IDYES));
    Then(answer(IDOK));
    Click(w, dialog, IDOK);
    EXPECT_EQ(OpenDialogs(w).back(), dialog) << "a failed creation keeps it open";
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_DEFAULT_DIR), "C:\\NEW"));
    Then(answer(IDYES));
    Click(w, dialog, IDOK);
  });
  Choose(CMD_SETTINGS);
  EXPECT_EQ(screen.boxes,
            (Names{"Default .PTH directory not found.\n Create ?",
                   "Default .PTH directory not found.\n Create ?", "Failed to create directory.",
                   "Default .PTH directory not found.\n Create ?"}));
  EXPECT_TRUE(std::filesystem::is_directory(drive.root() / "NEW"));
  EXPECT_EQ(settings.defaultDirectory, "C:\\NEW");
}

TEST_F(DialogTest, OpenInsertsTheFileChosenInTheCommonDialog) {
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(w.GetWindowText(dialog), "Open");
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_FOLDER), "C:\\PTH");
    EXPECT_EQ(Lines(w, dialog, IDC_FILE_LIST), Names{"DEV.PTH"});
    EXPECT_EQ(Lines(w, dialog, IDC_TYPE_LIST), (Names{"Path Files (*.pth)", "All Files (*.*)"}));
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_FILE_NAME), "dev"));
    Click(w, dialog, IDOK);
  });
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(w.GetWindowText(dialog), "Corvane Open File");
    EXPECT_EQ(w.GetDlgItemText(dialog, IDC_OPEN_FILE_NAME), "C:\\PTH\\DEV.PTH");
    Click(w, dialog, IDC_ACTION_INSERT);
  });
  Choose(CMD_OPEN);
  EXPECT_EQ(screen.opened, (Names{"CommonOpen", "OpenFileDlg"}));
  EXPECT_EQ(PathValue(), "C:\\A;C:\\DOS");
  EXPECT_EQ(history.PreviousCommand(0), "^@C:\\PTH\\DEV.PTH");
  EXPECT_EQ(history.UndoCommand(0), "-C:\\A");
  EXPECT_EQ(windows.GetWindowText(main.commandEdit()), "");
}

TEST_F(DialogTest, OpenInSetModeLoadsTheFileAndStaysInSetMode) {
  drive.WriteFile("PTH/VARS.ENV", "TMP=C:\\TMP\r\n");
  main.SetMode(Mode::Set);
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(Lines(w, dialog, IDC_FILE_LIST), Names{"VARS.ENV"});
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_FILE_NAME), "VARS"));
    Click(w, dialog, IDOK);
  });
  Then([&](WindowSystem& w, HWND dialog) { Click(w, dialog, IDC_ACTION_ADD); });
  Choose(CMD_OPEN);
  EXPECT_EQ(main.mode(), Mode::Set);
  std::string name = "TMP";
  EXPECT_TRUE(master.FindVariable(name));
  auto* list = windows.ModelOf<ListBoxModel>(main.variableList());
  EXPECT_EQ(list->lines(), (Names{"PATH=C:\\DOS", "TMP=C:\\TMP"}));
}

TEST_F(DialogTest, EditStartsTheEditorAndLeavesTheActionDialogOpen) {
  Then([&](WindowSystem& w, HWND dialog) {
    ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_FILE_NAME), "DEV.PTH"));
    Click(w, dialog, IDOK);
  });
  Then([&](WindowSystem& w, HWND dialog) {
    Click(w, dialog, IDC_ACTION_EDIT);
    EXPECT_EQ(OpenDialogs(w).back(), dialog);
    Click(w, dialog, IDCANCEL);
  });
  Choose(CMD_OPEN);
  EXPECT_EQ(launched, Names{"NOTEPAD C:\\PTH\\DEV.PTH"});
  EXPECT_EQ(PathValue(), "C:\\DOS");
}

TEST_F(DialogTest, SaveAsksBeforeReplacingAndRefusesAReadOnlyFile) {
  drive.WriteFile("PTH/RO.PTH", "");
  std::filesystem::permissions(drive.root() / "PTH/RO.PTH", std::filesystem::perms::owner_read);
  auto give = [](std::string name) {
    return [name](WindowSystem& w, HWND dialog) {
      ASSERT_TRUE(UserInput(w).SetText(w.GetDlgItem(dialog, IDC_FILE_NAME), name));
      Click(w, dialog, IDOK);
    };
  };
  auto answer = [](int id) { return [id](WindowSystem& w, HWND box) { Click(w, box, id); }; };
  Then([&](WindowSystem& w, HWND dialog) {
    Then(answer(IDOK));
    give("RO")(w, dialog);
    Then(answer(IDNO));
    give("DEV")(w, dialog);
    EXPECT_EQ(OpenDialogs(w).back(), dialog);
    Then(answer(IDYES));
    give("DEV")(w, dialog);
  });
  Choose(CMD_SAVE);
  EXPECT_EQ(screen.boxes, (Names{"C:\\PTH\\RO.PTH\nThis file is read-only.\nChoose another name.",
                                 "C:\\PTH\\DEV.PTH already exists.\nDo you want to replace it?",
                                 "C:\\PTH\\DEV.PTH already exists.\nDo you want to replace it?"}));
  EXPECT_EQ(ReadFile(drive.root() / "PTH/DEV.PTH"), "C:\\DOS\r\n");
  EXPECT_TRUE(history.PreviousCommand(0) == std::nullopt) << "a save is not recorded";
}

TEST_F(DialogTest, ACancelledCommonDialogDoesNothing) {
  Choose(CMD_OPEN);
  Choose(CMD_SAVE);
  EXPECT_EQ(screen.opened, (Names{"CommonOpen", "CommonSave"}));
  EXPECT_EQ(PathValue(), "C:\\DOS");
}

TEST_F(DialogTest, AboutShowsItsTextsAndCloses) {
  Then([&](WindowSystem& w, HWND dialog) {
    EXPECT_EQ(w.GetWindowText(dialog), "About Corvane ");
    EXPECT_EQ(w.GetDlgItemText(dialog, 1021), "1.31");
    EXPECT_EQ(w.GetDlgItemText(dialog, 205), kAboutAddress);
    Click(w, dialog, IDOK);
  });
  Choose(CMD_ABOUT);
  EXPECT_EQ(screen.opened, Names{"ABOUTBOX"});
  EXPECT_EQ(windows.GetFocus(), main.commandEdit());
}

TEST_F(DialogTest, HelpShowsTheFileOrSaysItself) {
  Then([&](WindowSystem& w, HWND box) { Click(w, box, IDOK); });
  Choose(CMD_HELP);
  EXPECT_EQ(screen.boxes, Names{"The help file Corvane.hlp cannot be read."});
  EXPECT_EQ(main.PaneText(), "") << "the program reports nothing";

  drive.WriteFile("Corvane.hlp", "## Contents\r\nAll about it.\r\n## Undo\r\nUndoing.\r\n");
  Choose(CMD_HELP);
  HWND help = dialogs.help().hwnd();
  ASSERT_TRUE(windows.IsWindow(help));
  EXPECT_EQ(windows.GetDlgItemText(help, IDC_HELP_TEXT), "All about it.\r\n");
  ASSERT_TRUE(UserInput(windows).Select(windows.GetDlgItem(help, IDC_HELP_TOPICS), 1));
  EXPECT_EQ(windows.GetDlgItemText(help, IDC_HELP_TEXT), "Undoing.\r\n");
  dialogs.QuitHelp();
  EXPECT_FALSE(windows.IsWindow(help));
}

}  // namespace
}  // namespace corvane::testing
