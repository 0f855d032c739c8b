#include "ui/dialogs/DialogCommands.h"

#include "settings/SettingsStore.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/main/MainWindow.h"

namespace corvane {

DialogCommands::DialogCommands(DialogContext context)
    : context_(std::move(context)),
      undo_(context_.main, context_.interpreter, context_.snapshot),
      files_(context_.main, context_.dos, context_.settings, context_.winExec),
      help_(context_.main.windows()),
      settingsTarget_{context_.settings, context_.profileFile, context_.dos, context_.engine} {}

const std::string& DialogCommands::helpFile() const {
  return context_.settings.helpFilePath;
}

void DialogCommands::Install() {
  MainWindow& main = context_.main;
  main.SetCommandHandler(ID_BUTTON_UNDO, [this] { undo_.Run(); });
  main.SetCommandHandler(CMD_ABOUT, [this] { RunAboutBox(context_.main); });
  main.SetCommandHandler(CMD_OPEN, [this] { files_.Open(); });
  main.SetCommandHandler(CMD_SAVE, [this] { files_.Save(); });
  main.SetCommandHandler(CMD_SETTINGS,
                         [this] { OptionsDialog(context_.main, settingsTarget_).Run(); });
  // Failures of help are not reported by the program.
  main.SetCommandHandler(CMD_HELP, [this] { help_.WinHelp(helpFile(), HELP_CONTENTS, 0); });
}

void DialogCommands::QuitHelp() {
  help_.WinHelp(helpFile(), HELP_QUIT, 0);
}

}  // namespace corvane
