#include "ui/dialogs/FileActions.h"

#include "platform/text/Format.h"
#include "settings/SettingsStore.h"
#include "ui/dialogs/CommonFileDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/main/VariableList.h"

namespace corvane {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr uint32_t kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr uint16_t kShow = 5;  // SW_SHOW

// The commands of the actions, by mode.
struct ActionCommand {
  int action;
  std::string_view path;
  std::string_view set;
};
constexpr ActionCommand kActions[] = {
    {IDC_ACTION_ADD, "+@%s", "&+@%s"},
    {IDC_ACTION_INSERT, "^@%s", "&+@%s"},
    {IDC_ACTION_REMOVE, "-@%s", "&-@%s"},
    {IDC_ACTION_REPLACE, "@%s", "&@%s"},
};
constexpr std::string_view kSavePath = "/s=%s";
constexpr std::string_view kSaveSet = "&/s=%s";
constexpr std::string_view kEditCommand = "%s %s";

OpenFileName RequestFor(Mode mode, const SettingsStore& settings, uint32_t flags) {
  OpenFileName request;
  if (mode == Mode::Set) {
    request.filters = {{"Environment Files (*.env)", "*.env"}, {"All Files (*.*)", "*.*"}};
    request.defExt = "env";
  } else {
    request.filters = {{"Path Files (*.pth)", "*.pth"}, {"All Files (*.*)", "*.*"}};
    request.defExt = "pth";
  }
  request.filterIndex = 1;
  request.initialDir = settings.defaultDirectory;
  request.flags = flags;
  return request;
}

}  // namespace

const DialogTemplate& OpenFileTemplate() {
  static const DialogTemplate dialog = {
      std::string(kOpenFileTemplate),
      kDialogStyle,
      50,
      50,
      173,
      71,
      "Corvane Open File",
      8,
      "MS Sans Serif",
      {
          {"button", "+&Add", IDC_ACTION_ADD, kButton, 17, 25, 40, 14},
          {"button", "^&Insert", IDC_ACTION_INSERT, kButton, 17, 39, 40, 14},
          {"button", "-&Remove", IDC_ACTION_REMOVE, kButton, 17, 53, 40, 14},
          {"button", "&Edit", IDC_ACTION_EDIT, kButton, 65, 25, 40, 14},
          {"button", "Cancel", IDCANCEL, kButton, 113, 53, 40, 14},
          {"edit", "", IDC_OPEN_FILE_NAME, kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 3, 7,
           167, 12},
          {"button", "Repla&ce", IDC_ACTION_REPLACE, kButton, 113, 25, 40, 14},
      }};
  return dialog;
}

FileActions::FileActions(MainWindow& main, DosFileSystem& dos, const SettingsStore& settings,
                         WinExecCall winExec)
    : main_(main), dos_(dos), settings_(settings), winExec_(std::move(winExec)) {}

void FileActions::RunAsCommand(std::string_view format, std::string_view file) {
  main_.SetCommandBuffer(Wsprintf(format, {file}));
  // The '&' forms belong to the PATH-mode command language.
  const bool setMode = main_.mode() == Mode::Set;
  if (setMode) main_.SetMode(Mode::Path);
  WindowSystem& windows = main_.windows();
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, main_.commandBuffer());
  windows.SendMessage(main_.hwnd(), WM_COMMAND, CMD_RUN_EDIT, 0);
  if (setMode) {
    main_.SetMode(Mode::Set);
    main_.variables().Fill();
  }
}

void FileActions::Edit(std::string_view file) {
  main_.SetCommandBuffer(Wsprintf(kEditCommand, {settings_.editor, file}));
  // The result is not looked at.
  if (winExec_) winExec_(main_.commandBuffer(), kShow);
}

bool FileActions::RunAction(int action, std::string_view file) {
  if (action == IDC_ACTION_EDIT) {
    Edit(file);
    return true;
  }
  for (const ActionCommand& command : kActions) {
    if (command.action != action) continue;
    RunAsCommand(main_.mode() == Mode::Set ? command.set : command.path, file);
    return true;
  }
  return false;
}

void FileActions::SaveTo(std::string_view file) {
  RunAsCommand(main_.mode() == Mode::Set ? kSaveSet : kSavePath, file);
}

void FileActions::Open() {
  file_.clear();
  std::optional<std::string> chosen =
      GetOpenFileName(main_, dos_,
                      RequestFor(main_.mode(), settings_,
                                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
  if (!chosen) return;
  file_ = *chosen;
  main_.RunDialog(OpenFileTemplate(),
                  [this](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
                    return OPENMSGPROC(dialog, message, wParam, lParam);
                  });
}

void FileActions::Save() {
  file_.clear();
  std::optional<std::string> chosen = GetSaveFileName(
      main_, dos_, RequestFor(main_.mode(), settings_, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));
  if (!chosen) return;
  file_ = *chosen;
  SaveTo(file_);
}

BOOL FileActions::OPENMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  WindowSystem& windows = main_.windows();
  switch (message) {
    case WM_INITDIALOG:
      windows.SetDlgItemText(dialog, IDC_OPEN_FILE_NAME, file_);
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case IDC_ACTION_ADD:
        case IDC_ACTION_INSERT:
        case IDC_ACTION_REMOVE:
        case IDC_ACTION_REPLACE:
          RunAction(wParam, file_);
          EndDialog(windows, dialog, wParam);
          return TRUE;
        case IDC_ACTION_EDIT:
          // The dialog stays open, so that another action can follow.
          Edit(file_);
          return FALSE;
        case IDOK:
        case IDCANCEL:
          EndDialog(windows, dialog, wParam);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace corvane
