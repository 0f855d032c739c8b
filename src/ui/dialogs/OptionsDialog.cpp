#include "ui/dialogs/OptionsDialog.h"

#include <array>
#include <string>

#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "platform/ports/Alerts.h"
#include "settings/SettingsStore.h"
#include "ui/main/MainWindow.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr uint32_t kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr uint32_t kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr uint32_t kCheck = kChild | BS_AUTOCHECKBOX;
constexpr uint32_t kGroupBox = kChild | BS_GROUPBOX;

constexpr std::array<int, 4> kAutowinButtons = {IDC_AUTOWIN_INSERT, IDC_AUTOWIN_ADD,
                                                IDC_AUTOWIN_REPLACE, IDC_AUTOWIN_OFF};
constexpr std::array<int, 3> kStartupButtons = {IDC_STARTUP_NORMAL, IDC_STARTUP_MIN,
                                                IDC_STARTUP_HIDDEN};
constexpr std::array<int, 3> kStyleButtons = {IDC_STYLE_DOS, IDC_STYLE_LIST, IDC_STYLE_COLUMNS};

bool Checked(WindowSystem& windows, HWND dialog, int id) {
  return windows.SendMessage(windows.GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) != 0;
}

void Check(WindowSystem& windows, HWND dialog, int id, bool on) {
  windows.SendMessage(windows.GetDlgItem(dialog, id), BM_SETCHECK, on ? 1 : 0, 0);
}

// The checked button of a group, or its last one when none is.
template <std::size_t N>
int CheckedOf(WindowSystem& windows, HWND dialog, const std::array<int, N>& group) {
  for (int id : group)
    if (Checked(windows, dialog, id)) return id;
  return group.back();
}

void ShowForm(WindowSystem& windows, HWND dialog, const SettingsForm& form) {
  windows.SetDlgItemText(dialog, IDC_DEFAULT_DIR, form.defaultDirectory);
  windows.SetDlgItemText(dialog, IDC_UNDO_COUNT, form.undoBuffer);
  windows.SetDlgItemText(dialog, IDC_EDITOR, form.editor);
  Check(windows, dialog, form.autowin, true);
  Check(windows, dialog, form.startup, true);
  Check(windows, dialog, form.pathStyle, true);
  Check(windows, dialog, IDC_VALIDITY, form.validity);
  Check(windows, dialog, IDC_REDUNDANCY, form.redundancy);
  Check(windows, dialog, IDC_LOWER_CASE, form.lowerCase);
  Check(windows, dialog, IDC_NO_EXIT_WARNING, form.noExitWarning);
}

SettingsForm ReadForm(WindowSystem& windows, HWND dialog) {
  SettingsForm form;
  // GetDlgItemText into the working buffers: their rooms plus the zero.
  form.defaultDirectory =
      windows.GetDlgItemText(dialog, IDC_DEFAULT_DIR, kDefaultDirectoryRoom + 1);
  form.undoBuffer = windows.GetDlgItemText(dialog, IDC_UNDO_COUNT, kUndoBufferRoom + 1);
  form.editor = windows.GetDlgItemText(dialog, IDC_EDITOR, kEditorRoom + 1);
  form.autowin = CheckedOf(windows, dialog, kAutowinButtons);
  form.startup = CheckedOf(windows, dialog, kStartupButtons);
  form.pathStyle = CheckedOf(windows, dialog, kStyleButtons);
  form.validity = Checked(windows, dialog, IDC_VALIDITY);
  form.redundancy = Checked(windows, dialog, IDC_REDUNDANCY);
  form.lowerCase = Checked(windows, dialog, IDC_LOWER_CASE);
  form.noExitWarning = Checked(windows, dialog, IDC_NO_EXIT_WARNING);
  return form;
}

}  // namespace

const DialogTemplate& OptionsTemplate() {
  static const DialogTemplate dialog = {
      std::string(kOptionsTemplate),
      kDialogStyle,
      40,
      20,
      211,
      238,
      "Corvane Settings",
      8,
      "MS Sans Serif",
      {
          {"Static", "Default .&PTH Directory", 110, kChild | SS_LEFT | WS_GROUP, 4, 8, 75, 8},
          {"edit", "", IDC_DEFAULT_DIR, kEdit, 4, 18, 200, 12},
          {"Static", "&Editor Command", IDC_STATIC, kChild | SS_LEFT | WS_GROUP, 4, 36, 54, 8},
          {"edit", "", IDC_EDITOR, kEdit, 4, 46, 65, 12},
          {"Static", "# &Undo Commands", 112, kChild | SS_LEFT | WS_GROUP, 140, 36, 62, 8},
          {"edit", "", IDC_UNDO_COUNT, kEdit, 140, 46, 65, 12},
          {"button", "Startup Mode", IDC_STATIC, kGroupBox, 4, 60, 65, 60},
          {"button", "Normal", IDC_STARTUP_NORMAL, kRadio | WS_GROUP | WS_TABSTOP, 11, 73, 34, 10},
          {"button", "Minimized", IDC_STARTUP_MIN, kRadio | WS_TABSTOP, 11, 84, 43, 10},
          {"button", "Hidden", IDC_STARTUP_HIDDEN, kRadio | WS_TABSTOP, 11, 94, 34, 10},
          {"button", "Autowin.pth", 1025, kGroupBox, 72, 60, 65, 60},
          {"button", "&Insert", IDC_AUTOWIN_INSERT, kRadio | WS_GROUP | WS_TABSTOP, 79, 73, 34, 10},
          {"button", "&Add", IDC_AUTOWIN_ADD, kRadio | WS_TABSTOP, 79, 84, 34, 10},
          {"button", "&Replace", IDC_AUTOWIN_REPLACE, kRadio | WS_TABSTOP, 79, 94, 49, 10},
          {"button", "Do&n't use", IDC_AUTOWIN_OFF, kRadio | WS_TABSTOP, 79, 105, 49, 10},
          {"button", "Path Style", IDC_STATIC, kGroupBox, 140, 60, 64, 60},
          {"button", "DOS", IDC_STYLE_DOS, kRadio | WS_GROUP | WS_TABSTOP, 147, 73, 26, 10},
          {"button", "List", IDC_STYLE_LIST, kRadio | WS_TABSTOP, 147, 84, 23, 10},
          {"button", "Columns", IDC_STYLE_COLUMNS, kRadio, 147, 94, 38, 10},
          {"button", "Verification", 1006, kGroupBox, 4, 124, 200, 41},
          {"button", "Enable &validity checking", IDC_VALIDITY, kCheck | WS_GROUP | WS_TABSTOP, 16,
           137, 91, 10},
          {"button", "Enable re&dundancy checking", IDC_REDUNDANCY, kCheck | WS_TABSTOP, 16, 148,
           106, 10},
          {"button", "Miscellaneous", 1008, kGroupBox, 4, 169, 200, 41},
          {"button", "&Lower Case Environment Vars.", IDC_LOWER_CASE, kCheck | WS_TABSTOP, 15, 182,
           114, 10},
          {"button", "Disable Exit &Warning", IDC_NO_EXIT_WARNING, kCheck | WS_TABSTOP, 15, 192, 79,
           10},
          {"button", "Ok", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 45, 217, 50, 14},
          {"button", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 111, 217, 50, 14},
          {"Static", "CORVANE", IDC_STATIC, kChild | SS_ICON, 94, 36, 18, 20},
      }};
  return dialog;
}

bool StoreSettingsForm(WindowSystem& windows, HWND owner, const SettingsForm& form,
                       const SettingsTarget& target) {
  std::string directory = form.defaultDirectory.substr(0, kDefaultDirectoryRoom);
  if (!DirectoryExists(target.dos, directory)) {
    if (MessageBox(windows, owner, kCreateDirectoryQuestion, kOptionsCaption,
                   MB_ICONQUESTION | MB_YESNO) != IDYES)
      return false;
    if (!target.dos.MakeDirectory(directory)) {
      MessageBox(windows, owner, kCreateDirectoryFailed, kOptionsCaption, MB_ICONHAND | MB_OK);
      return false;
    }
  }
  ApplyForm(form, target.settings);
  StoreSettings(target.settings, target.profileFile);
  // The next command line shows the path in the new style.
  target.engine.state.pathStyle = target.settings.PathStyleValue();
  return true;
}

OptionsDialog::OptionsDialog(MainWindow& main, SettingsTarget target)
    : main_(main), target_(std::move(target)) {}

int OptionsDialog::Run() {
  return main_.RunDialog(OptionsTemplate(),
                         [this](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
                           return OPTIONSMSGPROC(dialog, message, wParam, lParam);
                         });
}

BOOL OptionsDialog::OPTIONSMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  WindowSystem& windows = main_.windows();
  switch (message) {
    case WM_INITDIALOG:
      ShowForm(windows, dialog, FormFromSettings(target_.settings));
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        if (StoreSettingsForm(windows, dialog, ReadForm(windows, dialog), target_))
          EndDialog(windows, dialog, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(windows, dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace corvane
