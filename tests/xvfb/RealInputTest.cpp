// The window under a real X server, driven as a user drives it: keys typed
// with xdotool move the caret and edit the command edit box, the host
// clipboard pastes into it, a name typed into the Save dialog saves a file,
// and a click on the type combo box lists all files.

#include <QListWidget>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "ui/dialogs/CommonFileDialog.h"
#include "ui/main/MainMenu.h"
#include "ui/qt/TextControlWidgets.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "xvfb/XvfbWindowFixture.h"

namespace corvane::testing {
namespace {

using RealInputTest = XvfbWindowFixture;

std::string EditText(WindowSystem& windows, HWND edit) {
  return windows.GetWindowText(edit);
}

TEST_F(RealInputTest, TheCaretMovesInTheCommandBoxAndDeleteDeletes) {
  Start();
  HWND edit = Control(ID_COMMANDEDIT);
  ClickOn(frontend->WidgetOf(edit));
  Xdo({"type", "--delay", "20", "C:\\DS"});
  Xdo({"key", "Left"});
  Xdo({"type", "O"});
  Xdo({"key", "Home"});
  Xdo({"type", "+"});
  EXPECT_EQ(EditText(Windows(), edit), "+C:\\DOS");
  Xdo({"key", "Home"});
  Xdo({"key", "Delete"});
  EXPECT_EQ(EditText(Windows(), edit), "C:\\DOS") << "Delete deletes, it inserts no 7Fh";
  Xdo({"key", "shift+End"});
  Xdo({"key", "Delete"});
  EXPECT_EQ(EditText(Windows(), edit), "");
}

TEST_F(RealInputTest, APathPastesFromTheHostClipboard) {
  Start();
  ASSERT_EQ(TestServer().Run({"xclip", "-selection", "clipboard"}, nullptr, "C:\\TEMP\nsecond"), 0);
  HWND edit = Control(ID_COMMANDEDIT);
  ClickOn(frontend->WidgetOf(edit));
  Xdo({"type", "+"});
  Xdo({"key", "ctrl+v"});
  EXPECT_EQ(EditText(Windows(), edit), "+C:\\TEMP") << "one line up to its end";
  // And back: what is copied reaches the host clipboard.
  Xdo({"key", "shift+Home"});
  Xdo({"key", "ctrl+Insert"});
  EXPECT_EQ(HostClipboard(), "+C:\\TEMP");
}

// Runs the steps once the modal dialog the command opens shows.
void WhileOpen(std::function<void()> steps) {
  QTimer::singleShot(200, std::move(steps));
}

TEST_F(RealInputTest, ANameTypedIntoSaveSavesTheFile) {
  Start();
  bool typed = false;
  WhileOpen([&] {
    ASSERT_FALSE(OpenDialogs(Windows()).empty());
    HWND dialog = OpenDialogs(Windows()).back();
    ASSERT_EQ(Windows().GetFocus(), Windows().GetDlgItem(dialog, IDC_FILE_NAME));
    QWidget* top = frontend->WidgetOf(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // The pattern is selected: typing replaces it, and Backspace edits.
    Xdo({"type", "--delay", "20", "mypathx"});
    Xdo({"key", "BackSpace"});
    EXPECT_EQ(EditText(Windows(), Windows().GetDlgItem(dialog, IDC_FILE_NAME)), "mypath");
    typed = true;
    Xdo({"key", "Return"});
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_SAVE); });
  EXPECT_TRUE(typed);
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
  const auto pth = machine.machine().drives().at('C') / "PTH";
  EXPECT_TRUE(std::filesystem::exists(pth / "MYPATH.PTH") ||
              std::filesystem::exists(pth / "mypath.pth"));
}

TEST_F(RealInputTest, AllFilesPickedFromTheTypeComboListsEveryFile) {
  AppMachine::WriteHostFile(machine.machine().drives().at('C') / "PTH" / "NOTES.TXT", "x");
  Start();
  bool picked = false;
  WhileOpen([&] {
    ASSERT_FALSE(OpenDialogs(Windows()).empty());
    HWND dialog = OpenDialogs(Windows()).back();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frontend->WidgetOf(dialog)));
    HWND types = Windows().GetDlgItem(dialog, IDC_TYPE_LIST);
    auto* combo = dynamic_cast<ComboWidget*>(frontend->WidgetOf(types));
    ASSERT_NE(combo, nullptr);
    ClickOn(combo);
    ASSERT_TRUE(Windows().ModelOf<ComboBoxModel>(types)->dropped());
    QWidget* list = combo->droppedList();
    ASSERT_NE(list, nullptr);
    const int line = Windows().ModelOf<ComboBoxModel>(types)->itemHeight();
    ClickOn(list, QPoint(10, 1 + line + line / 2));
    EXPECT_EQ(Windows().ModelOf<ComboBoxModel>(types)->selected(), 1);
    EXPECT_FALSE(Windows().ModelOf<ComboBoxModel>(types)->dropped());
    EXPECT_EQ(EditText(Windows(), Windows().GetDlgItem(dialog, IDC_FILE_NAME)), "*.*");
    // The list on screen shows the new files.
    auto* files =
        qobject_cast<QListWidget*>(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDC_FILE_LIST)));
    ASSERT_NE(files, nullptr);
    EXPECT_FALSE(files->findItems("NOTES.TXT", Qt::MatchExactly).isEmpty());
    picked = true;
    Xdo({"key", "Escape"});
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_OPEN); });
  EXPECT_TRUE(picked);
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
}

}  // namespace
}  // namespace corvane::testing
