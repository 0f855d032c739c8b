#include "ui/dialogs/CommonFileDialog.h"

#include "platform/ports/Alerts.h"
#include "ui/main/MainWindow.h"
#include "ui/window/MessageBox.h"

namespace corvane {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr uint32_t kList = kChild | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// The file types and the drives drop down, as Windows 3.1's dialogs do; the
// height is the list's when it is down.
constexpr uint32_t kDropDownList = kChild | CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP;

DialogTemplate FileTemplate(bool save) {
  return {std::string(save ? kCommonSaveTemplate : kCommonOpenTemplate),
          kDialogStyle,
          36,
          24,
          264,
          134,
          std::string(save ? kSaveCaption : kOpenCaption),
          8,
          "MS Sans Serif",
          {
              {"Static", "File &Name:", 1090, kChild | SS_LEFT, 6, 6, 76, 9},
              {"edit", "", IDC_FILE_NAME, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16,
               90, 12},
              {"listbox", "", IDC_FILE_LIST, kList, 6, 32, 90, 68},
              {"Static", "&Directories:", IDC_STATIC, kChild | SS_LEFT, 110, 6, 92, 9},
              {"Static", "", IDC_FOLDER, kChild | SS_LEFT, 110, 18, 92, 9},
              {"listbox", "", IDC_FOLDER_LIST, kList, 110, 32, 92, 68},
              {"Static", save ? "Save File as &Type:" : "List Files of &Type:", 1089,
               kChild | SS_LEFT, 6, 104, 90, 9},
              {"combobox", "", IDC_TYPE_LIST, kDropDownList, 6, 114, 90, 36},
              {"Static", "Dri&ves:", 1091, kChild | SS_LEFT, 110, 104, 92, 9},
              {"combobox", "", IDC_DRIVE_LIST, kDropDownList, 110, 114, 92, 68},
              {"button", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 6, 50, 14},
              {"button", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 208, 24, 50, 14},
          }};
}

class FileDialog {
 public:
  FileDialog(MainWindow& main, DosFileSystem& dos, const OpenFileName& request, bool save)
      : main_(main), windows_(main.windows()), browser_(dos, request, save), save_(save) {}

  std::optional<std::string> Run() {
    const int result = main_.RunDialog(
        FileTemplate(save_), [this](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
          return Proc(dialog, message, wParam, lParam);
        });
    if (result != IDOK) return std::nullopt;
    return chosen_;
  }

 private:
  void Fill(HWND dialog, int id, const std::vector<std::string>& lines) {
    HWND list = windows_.GetDlgItem(dialog, id);
    windows_.SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines)
      windows_.SendMessage(list, LB_ADDSTRING, 0, TextParam(line.c_str()));
  }
  void FillCombo(HWND dialog, int id, const std::vector<std::string>& lines) {
    HWND combo = windows_.GetDlgItem(dialog, id);
    windows_.SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines)
      windows_.SendMessage(combo, CB_ADDSTRING, 0, TextParam(line.c_str()));
  }

  void Show(HWND dialog) {
    windows_.SetDlgItemText(dialog, IDC_FILE_NAME, browser_.pattern());
    windows_.SetDlgItemText(dialog, IDC_FOLDER, browser_.folder());
    Fill(dialog, IDC_FILE_LIST, browser_.files());
    Fill(dialog, IDC_FOLDER_LIST, browser_.folders());
    HWND drives = windows_.GetDlgItem(dialog, IDC_DRIVE_LIST);
    const std::vector<std::string> letters = browser_.drives();
    FillCombo(dialog, IDC_DRIVE_LIST, letters);
    for (std::size_t i = 0; i < letters.size(); ++i)
      if (letters[i][0] == browser_.folder()[0])
        windows_.SendMessage(drives, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }

  std::string ComboSelected(HWND dialog, int id) {
    HWND combo = windows_.GetDlgItem(dialog, id);
    const LRESULT index = windows_.SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::string();
    std::string text(static_cast<std::size_t>(windows_.SendMessage(combo, CB_GETLBTEXTLEN,
                                                                   static_cast<WPARAM>(index), 0)) +
                         1,
                     '\0');
    windows_.SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), TextParam(text.data()));
    text.resize(text.find('\0'));
    return text;
  }

  std::string Selected(HWND dialog, int id) {
    HWND list = windows_.GetDlgItem(dialog, id);
    const LRESULT index = windows_.SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return std::string();
    std::string text(static_cast<std::size_t>(
                         windows_.SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) +
                         1,
                     '\0');
    windows_.SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), TextParam(text.data()));
    text.resize(text.find('\0'));
    return text;
  }

  void Ok(HWND dialog) {
    const std::string caption(save_ ? kSaveCaption : kOpenCaption);
    FileBrowser::Answer answer =
        browser_.Give(windows_.GetDlgItemText(dialog, IDC_FILE_NAME, kFileNameBufferSize));
    switch (answer.verdict) {
      case FileBrowser::Verdict::Stay: {
        Show(dialog);
        // The new pattern stays selected, ready to be typed over.
        HWND name = windows_.GetDlgItem(dialog, IDC_FILE_NAME);
        windows_.SendMessage(name, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        windows_.SetFocus(name);
        return;
      }
      case FileBrowser::Verdict::Refused:
        MessageBox(windows_, dialog, answer.text, caption, MB_ICONEXCLAMATION | MB_OK);
        return;
      case FileBrowser::Verdict::Confirm:
        if (MessageBox(windows_, dialog, answer.text, caption, MB_ICONEXCLAMATION | MB_YESNO) !=
            IDYES)
          return;
        break;
      case FileBrowser::Verdict::Accepted:
        break;
    }
    chosen_ = answer.path;
    EndDialog(windows_, dialog, IDOK);
  }

  BOOL Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG: {
        std::vector<std::string> filters;
        for (const FileFilter& filter : browser_.request().filters)
          filters.push_back(filter.description);
        FillCombo(dialog, IDC_TYPE_LIST, filters);
        windows_.SendMessage(windows_.GetDlgItem(dialog, IDC_TYPE_LIST), CB_SETCURSEL,
                             static_cast<WPARAM>(browser_.filterIndex() - 1), 0);
        Show(dialog);
        return TRUE;
      }
      case WM_COMMAND: {
        const uint16_t code = HIWORD(lParam);
        switch (wParam) {
          case IDC_FILE_LIST:
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
              const std::string name = Selected(dialog, IDC_FILE_LIST);
              if (!name.empty()) windows_.SetDlgItemText(dialog, IDC_FILE_NAME, name);
              if (code == LBN_DBLCLK && !name.empty()) Ok(dialog);
            }
            return TRUE;
          case IDC_FOLDER_LIST:
            if (code == LBN_DBLCLK) {
              if (browser_.OpenFolder(Selected(dialog, IDC_FOLDER_LIST))) Show(dialog);
            }
            return TRUE;
          case IDC_TYPE_LIST:
            if (code == CBN_SELCHANGE) {
              const LRESULT index = windows_.SendMessage(windows_.GetDlgItem(dialog, IDC_TYPE_LIST),
                                                         CB_GETCURSEL, 0, 0);
              if (index != CB_ERR) browser_.SelectFilter(static_cast<int>(index) + 1);
              Show(dialog);
            }
            return TRUE;
          case IDC_DRIVE_LIST:
            if (code == CBN_SELCHANGE) {
              const std::string drive = ComboSelected(dialog, IDC_DRIVE_LIST);
              if (!drive.empty() && browser_.SelectDrive(drive[0])) Show(dialog);
            }
            return TRUE;
          case IDOK:
            Ok(dialog);
            return TRUE;
          case IDCANCEL:
            EndDialog(windows_, dialog, IDCANCEL);
            return TRUE;
          default:
            return FALSE;
        }
      }
      default:
        return FALSE;
    }
  }

  MainWindow& main_;
  WindowSystem& windows_;
  FileBrowser browser_;
  bool save_;
  std::string chosen_;
};

}  // namespace

bool IsCommonFileDialog(std::string_view templateName) {
  return templateName == kCommonOpenTemplate || templateName == kCommonSaveTemplate;
}

std::optional<std::string> GetOpenFileName(MainWindow& main, DosFileSystem& dos,
                                           const OpenFileName& request) {
  return FileDialog(main, dos, request, false).Run();
}

std::optional<std::string> GetSaveFileName(MainWindow& main, DosFileSystem& dos,
                                           const OpenFileName& request) {
  return FileDialog(main, dos, request, true).Run();
}

}  // namespace corvane
