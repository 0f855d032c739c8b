// The dialogs in the real window: opened from the keyboard and the menu,
// their controls Qt widgets at the template's places, answered by clicks.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine/image/MemoryLock.h"
#include "qtwindow/WindowFixture.h"
#include "ui/dialogs/CommonFileDialog.h"
#include "ui/qt/TextControlWidgets.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/ListBoxControl.h"

namespace corvane::testing {
namespace {

using DialogWidgetsTest = WindowFixture;

// Once the dialog shows: checks it, then clicks its button.
void ClickLater(QtWindowFrontend& frontend, WindowSystem& windows, int buttonId,
                std::function<void(HWND)> check) {
  // The timer must be armed before the key or menu call that opens the dialog, since that call
  // returns only after the dialog has closed, and the click has to come while it is still open.
  // check is captured by value because ClickLater has returned by the time it runs.
  QTimer::singleShot(0, [&frontend, &windows, buttonId, check] {
    std::vector<HWND> dialogs = OpenDialogs(windows);
    ASSERT_FALSE(dialogs.empty());
    // An ASSERT that fails inside check leaves only check, so the button is still clicked and the
    // dialog gets its answer.
    check(dialogs.back());
    QWidget* button = frontend.WidgetOf(windows.GetDlgItem(dialogs.back(), buttonId));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

TEST_F(DialogWidgetsTest, AltUOpensTheUndoDialogAndDoUndoPutsTheDirectoryBack) {
  Start();
  app->EnterCommand("-C:\\B");
  ASSERT_EQ(PaneText().find("C:\\A;C:\\B"), std::string::npos);
  bool checked = false;
  ClickLater(*frontend, Windows(), 1016, [&](HWND dialog) {
    auto* list = qobject_cast<QListWidget*>(frontend->WidgetOf(Windows().GetDlgItem(dialog, 1018)));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "-C:\\B");
    EXPECT_TRUE(frontend->WidgetOf(dialog)->isVisible());
    checked = true;
  });
  QTest::keyClick(Widget(ID_COMMANDEDIT), Qt::Key_U, Qt::AltModifier);
  // Set only if the timer ran during keyClick, so a dialog that did not open cannot go unnoticed.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
  EXPECT_NE(PaneText().find("C:\\B"), std::string::npos) << PaneText();
  // Closing the dialog has to give the focus back to the box in which Alt+U was pressed.
  EXPECT_EQ(Windows().GetFocus(), Control(ID_COMMANDEDIT));
}

// Do Undo clicked in the window takes the machine's memory lock for its
// change: while another process's holder has it, the click's change waits.
TEST_F(DialogWidgetsTest, DoUndoWaitsForTheMemoryLockAnotherHolderHas) {
  Start();
  app->EnterCommand("-C:\\B");
  MachineResult<MemoryLock> other = MemoryLock::Open(machine.folder());
  ASSERT_TRUE(other);
  std::atomic<bool> givenUp = false;
  std::thread holder;
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    std::vector<HWND> dialogs = OpenDialogs(Windows());
    ASSERT_FALSE(dialogs.empty());
    QWidget* button = frontend->WidgetOf(Windows().GetDlgItem(dialogs.back(), 1016));
    ASSERT_NE(button, nullptr);
    other.value().Lock();
    holder = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      givenUp = true;
      other.value().Unlock();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(givenUp) << "changed while another holder had the lock";
    clicked = true;
  });
  QTest::keyClick(Widget(ID_COMMANDEDIT), Qt::Key_U, Qt::AltModifier);
  if (holder.joinable()) holder.join();
  EXPECT_TRUE(clicked);
  EXPECT_NE(PaneText().find("C:\\B"), std::string::npos) << PaneText();
}

TEST_F(DialogWidgetsTest, TheSettingsDialogShowsTheSettingsAndCancelChangesNothing) {
  Start();
  const std::string before = app->settings().defaultDirectory;
  bool checked = false;
  ClickLater(*frontend, Windows(), IDCANCEL, [&](HWND dialog) {
    auto* directory =
        dynamic_cast<EditWidget*>(frontend->WidgetOf(Windows().GetDlgItem(dialog, 105)));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->text(), before);
    EXPECT_EQ(Windows().GetWindowText(dialog), "Corvane Settings");
    checked = true;
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_SETTINGS); });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
  EXPECT_EQ(app->settings().defaultDirectory, before);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The Open dialog's type combo box, driven by keys in its widget: F4 drops
// its list in a window of its own, Down and Enter choose "All Files", and
// the file name box and the file list follow; so do the lists on screen
// when a double click goes up a folder.
TEST_F(DialogWidgetsTest, TheTypeComboDropsItsListAndAKeyChoosesAType) {
  Start();
  bool checked = false;
  ClickLater(*frontend, Windows(), IDCANCEL, [&](HWND dialog) {
    HWND types = Windows().GetDlgItem(dialog, IDC_TYPE_LIST);
    auto* combo = dynamic_cast<ComboWidget*>(frontend->WidgetOf(types));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->height(), Windows().ModelOf<ComboBoxModel>(types)->fieldHeight());
    QTest::keyClick(combo, Qt::Key_F4);
    ASSERT_NE(combo->droppedList(), nullptr);
    EXPECT_TRUE(combo->droppedList()->isVisible());
    EXPECT_GE(combo->droppedList()->geometry().top(), combo->mapToGlobal(QPoint(0, 0)).y());
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(combo->droppedList(), nullptr);
    EXPECT_EQ(Windows().GetWindowText(types), "All Files (*.*)");
    auto* name =
        dynamic_cast<EditWidget*>(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDC_FILE_NAME)));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "*.*");
    auto* files =
        qobject_cast<QListWidget*>(frontend->WidgetOf(Windows().GetDlgItem(dialog, IDC_FILE_LIST)));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(
        files->count(),
        static_cast<int>(Windows()
                             .ModelOf<ListBoxModel>(Windows().GetDlgItem(dialog, IDC_FILE_LIST))
                             ->lines()
                             .size()));
    // A double click on ".." goes up: the lists on screen follow the model.
    auto* folders = qobject_cast<QListWidget*>(
        frontend->WidgetOf(Windows().GetDlgItem(dialog, IDC_FOLDER_LIST)));
    ASSERT_NE(folders, nullptr);
    ASSERT_GT(folders->count(), 0);
    ASSERT_EQ(folders->item(0)->text().toStdString(), "..");
    const QPoint up = folders->visualItemRect(folders->item(0)).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, up);
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, up);
    auto* fileModel = Windows().ModelOf<ListBoxModel>(Windows().GetDlgItem(dialog, IDC_FILE_LIST));
    auto* folderModel =
        Windows().ModelOf<ListBoxModel>(Windows().GetDlgItem(dialog, IDC_FOLDER_LIST));
    EXPECT_EQ(Windows().GetWindowText(Windows().GetDlgItem(dialog, IDC_FOLDER)), "C:\\");
    auto shown = [](QListWidget* list) {
      std::vector<std::string> lines;
      for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
      return lines;
    };
    EXPECT_EQ(shown(files), fileModel->lines());
    EXPECT_EQ(shown(folders), folderModel->lines());
    checked = true;
  });
  frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), CMD_OPEN); });
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace corvane::testing
