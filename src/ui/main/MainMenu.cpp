#include "ui/main/MainMenu.h"

#include "ui/main/MainWindow.h"

namespace corvane {

Menu MakeMainMenu() {
  Menu menu;
  menu.name = std::string(kMainMenu);
  MenuItem file{"&File", 0, MF_POPUP, {}};
  file.items = {{"&Open", CMD_OPEN, 0, {}},
                {"&Save", CMD_SAVE, 0, {}},
                {"", 0, MF_SEPARATOR, {}},
                {"E&xit", CMD_EXIT, 0, {}}};
  MenuItem help{"&Help", 0, MF_POPUP | MF_HELP, {}};
  help.items = {
      {"&Contents", CMD_HELP, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"&About...", CMD_ABOUT, 0, {}}};
  menu.items = {file, {"&Settings...", CMD_SETTINGS, 0, {}}, help};
  return menu;
}

}  // namespace corvane
