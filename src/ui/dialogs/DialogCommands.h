#pragma once
// The dialogs plugged into the main window: the Undo button (2000) and the
// menu commands About (1000), Open (1005), Save (1006), Settings (1009) and
// Help (1011), each a modal dialog owned by the main window (help is our
// WinHelp's own window). The console reaches the same operations here.

#include <filesystem>
#include <memory>

#include "ui/dialogs/FileActions.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/UndoDialog.h"

namespace corvane {

struct CommandInterpreter;
class DosFileSystem;
class EnvironmentBlock;
class MainWindow;
struct PathEngine;
struct SettingsStore;

struct DialogContext {
  MainWindow& main;
  CommandInterpreter& interpreter;
  const EnvironmentBlock& snapshot;  // the master block as the run found it
  SettingsStore& settings;
  std::filesystem::path profileFile;
  DosFileSystem& dos;
  PathEngine& engine;
  WinExecCall winExec;
  // Where the help file was looked for, when it is nowhere; empty otherwise.
  std::string helpFileMissing;
};

class DialogCommands {
 public:
  explicit DialogCommands(DialogContext context);

  // The command handlers of the main window.
  void Install();

  UndoDialog& undo() { return undo_; }
  FileActions& files() { return files_; }
  HelpWindow& help() { return help_; }
  const SettingsTarget& settingsTarget() const { return settingsTarget_; }
  const std::string& helpFile() const;
  const std::string& helpFileMissing() const { return context_.helpFileMissing; }

  // The help window closes when the program quits (HELP_QUIT).
  void QuitHelp();

 private:
  DialogContext context_;
  UndoDialog undo_;
  FileActions files_;
  HelpWindow help_;
  SettingsTarget settingsTarget_;
};

}  // namespace corvane
