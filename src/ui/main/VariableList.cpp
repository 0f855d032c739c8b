#include "ui/main/VariableList.h"

#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "platform/ports/Alerts.h"
#include "setmode/SetMode.h"
#include "ui/main/MainWindow.h"

namespace corvane {
namespace {

// LB_GETCURSEL and LB_GETTEXT: the selected line, none when no line is.
std::optional<std::string> SelectedLine(MainWindow& main) {
  WindowSystem& windows = main.windows();
  LRESULT index = windows.SendMessage(main.variableList(), LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return std::nullopt;
  LRESULT length =
      windows.SendMessage(main.variableList(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return std::nullopt;
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  windows.SendMessage(main.variableList(), LB_GETTEXT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(line.data()));
  line.resize(static_cast<std::size_t>(length));
  return line;
}

}  // namespace

void VariableList::Fill() {
  WindowSystem& windows = main_.windows();
  HWND list = main_.variableList();
  if (!windows.IsWindow(list) || !main_.env()) return;
  std::vector<std::string> strings;
  {
    // Read whole, not half-way through another process's change.
    std::optional<MemoryLock::Hold> hold;
    if (main_.memoryLock()) hold.emplace(*main_.memoryLock());
    strings = main_.env()->master.Strings();
  }
  windows.SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : strings)
    windows.SendMessage(list, LB_ADDSTRING, 0, TextParam(line.c_str()));
}

uint16_t VariableList::RunAssignment() {
  if (!main_.env()) return 0;
  EnvContext& env = *main_.env();
  uint16_t result = AssignVariable(env, main_.commandBuffer());
  if (result == 0) return 0;
  if (result == ENV_BAD_SYNTAX) return ENV_BAD_SYNTAX;
  WindowSystem& windows = main_.windows();
  Fill();
  std::string selected = main_.commandBuffer();
  windows.SendMessage(main_.variableList(), LB_SELECTSTRING, static_cast<WPARAM>(-1),
                      TextParam(selected.c_str()));
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, "");
  if (main_.hwnd() && windows.GetActiveWindow() == main_.hwnd())
    windows.SetFocus(main_.commandEdit());
  uint16_t freeSpace = env.master.FreeSpace();
  main_.StoreFreeSpaceFigure(freeSpace);
  windows.SetDlgItemInt(main_.statusBar(), ID_ENVSIZE, env.master.Capacity(), true);
  windows.SetDlgItemInt(main_.statusBar(), ID_ENVFREE, freeSpace, true);
  return 0;
}

void VariableList::DeleteSelected() {
  std::optional<std::string> line = SelectedLine(main_);
  // Left open: with no line selected the CommandBuffer still holds the last
  // command, which must not run again as a removal.
  if (!line) return;
  main_.SetCommandBuffer(*line);
  std::string& buffer = main_.commandBuffer();
  buffer = buffer.substr(0, buffer.find('='));
  buffer.push_back('=');
  WindowSystem& windows = main_.windows();
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, buffer);
  windows.SendMessage(main_.hwnd(), WM_COMMAND, CMD_RUN_EDIT, 0);
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, "");
  if (windows.IsWindow(main_.commandEdit())) windows.SetFocus(main_.commandEdit());
}

void VariableList::CopySelectedToEdit() {
  std::optional<std::string> line = SelectedLine(main_);
  if (!line) return;
  if (line->size() > kCommandRoom) {
    // A cut copy would store the cut value at the next Enter.
    main_.MessageBox(true, kVariableTooLongText, kVariableTooLongCaption,
                     MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  main_.SetCommandBuffer(*line);
  WindowSystem& windows = main_.windows();
  windows.SetDlgItemText(main_.hwnd(), ID_COMMANDEDIT, main_.commandBuffer());
  if (windows.IsWindow(main_.commandEdit())) windows.SetFocus(main_.commandEdit());
}

}  // namespace corvane
