#pragma once
// The main window: its classes and menu, its child windows, MAINWNDPROC
// with the CommandBuffer, the mode and commands 1, 101 and 109, the
// activation and the keys of the variable list. It holds the engine's ports
// (EnginePorts): the Transcript is the output pane, the status figures are
// the status bar's fields, boxes are owned by the main window, and the
// interpreter's window requests act on the window itself.
//
// The run plugs its pieces in: handlers for whole messages (WM_CREATE,
// WM_CLOSE, WM_QUERYENDSESSION, WM_TIMER, DDE) and for menu commands (the
// dialogs). The button bar, the status bar and the command edit box have
// procedures of their own (ButtonBar.h, StatusBar.h, CommandEdit.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/CommandBuffer.h"
#include "platform/machine/image/MemoryLock.h"
#include "platform/ports/EnginePorts.h"
#include "ui/main/Mode.h"
#include "ui/window/Dialog.h"
#include "ui/window/WindowSystem.h"

namespace corvane {

struct CommandInterpreter;
struct EnvContext;
class ButtonBar;
class CommandEdit;
class StatusBar;
class VariableList;

// Classes and the menu.
constexpr std::string_view kMainClass = "CorvaneWClass";
constexpr std::string_view kButtonBarClass = "ButtonBarClass";
constexpr std::string_view kStatusBarClass = "StatusBarClass";
constexpr std::string_view kMainMenu = "CorvaneMenu";

// Control ids.
constexpr int ID_OK = 1;
constexpr int ID_COMMANDEDIT = 122;  // also the output pane's
constexpr int ID_VARLIST = 130;
constexpr int ID_UNDOLIST = 700;
constexpr int ID_PREVLIST = 102;
constexpr int ID_BUTTON_UNDO = 2000;
constexpr int ID_BUTTON_DELETE = 2001;
constexpr int ID_BUTTON_INVALID = 2002;
constexpr int ID_BUTTON_MODE = 2003;
constexpr int ID_MODELABEL = 2004;
constexpr int ID_STATUSLABEL = 108;

// Main window commands.
constexpr int CMD_RUN_EDIT = 1;
constexpr int CMD_RUN_PATH = 101;
constexpr int CMD_RUN_SET = 109;
constexpr int CMD_ABOUT = 1000;
constexpr int CMD_OPEN = 1005;
constexpr int CMD_SAVE = 1006;
constexpr int CMD_SETTINGS = 1009;
constexpr int CMD_HELP = 1011;
constexpr int CMD_EXIT = 9999;

// The output pane holds what a Windows 3.1 edit control holds: 64 KB with
// its closing zero.
constexpr std::size_t kPaneRoom = 65535;

class MainWindow final : public EnginePorts {
 public:
  // The handling of a whole message, in place of MAINWNDPROC's own.
  using MessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
  // A menu command; the focus goes back to the command edit box after it.
  using CommandHandler = std::function<void()>;

  // What runs a change of the environment: a command line (path or
  // assignment), an entry of the undo dialog, a menu command.
  enum class ChangeKind { CommandLine, Undo, Menu };
  // Wraps each of them, so that the run can tell its own changes from
  // those of others; it calls run once.
  using ChangeScope =
      std::function<void(ChangeKind kind, std::string_view text, const std::function<void()>& run)>;

  explicit MainWindow(WindowSystem& windows);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The program's three classes, its menu and its bitmap; false when a
  // class cannot be registered.
  bool RegisterClasses();
  // The engine the commands run (set before the window is made).
  void AttachEngine(CommandInterpreter& interpreter, EnvContext& env);
  void SetMessageHandler(UINT message, MessageHandler handler);
  void SetCommandHandler(int id, CommandHandler handler);
  // Told of each window request the interpreter makes (the batch
  // protocol's "requests"), after the window carried it out.
  void SetRequestListener(std::function<void(WindowRequest)> listener);
  // The machine's memory lock: held while a command changes or reads the
  // master block, given up while a box or dialog waits for the user.
  void SetMemoryLock(MemoryLock* lock) { memoryLock_ = lock; }
  void SetChangeScope(ChangeScope scope) { changeScope_ = std::move(scope); }
  void RunChange(ChangeKind kind, std::string_view text, const std::function<void()>& run);
  // Another program changed the environment: what a command of the window
  // would refresh (the status figures, in SET mode the variable list).
  void RefreshAfterOutsideChange();

  // Creates the main window (its WM_CREATE runs the handler the run put in)
  // and shows it as StartupMode says: "Hid" (cut to three characters,
  // without regard to case) leaves it hidden, "Min" minimizes it, anything
  // else shows it with showCommand and updates it. False when it cannot be
  // made.
  bool Create(std::string_view startupMode, int showCommand);
  // The child windows, created in the Part's order (called from WM_CREATE).
  void CreateChildWindows();
  // DestroyWindow of the main window.
  void Destroy();

  // The CommandBuffer, cut at its first zero byte and its room.
  void SetCommandBuffer(std::string_view text);
  std::string& commandBuffer() { return commandBuffer_; }
  const std::string& commandBuffer() const { return commandBuffer_; }
  Mode mode() const { return mode_; }
  void SetMode(Mode mode) { mode_ = mode; }
  // The free-space figure as ShowStatusFigures or RunAssignment last stored
  // it: field 106 turns red below 32.
  uint16_t freeSpaceFigure() const { return freeSpaceFigure_; }
  void StoreFreeSpaceFigure(uint16_t figure) { freeSpaceFigure_ = figure; }

  // Modal dialogs owned by the main window; the focus goes back to the
  // command edit box afterwards.
  int RunDialog(const DialogTemplate& dialog, DLGPROC proc, LPARAM initParam = 0);

  WindowSystem& windows() { return windows_; }
  const WindowSystem& windows() const { return windows_; }
  HWND hwnd() const { return hwnd_; }
  HWND commandEdit() const { return commandEdit_; }
  HWND outputPane() const { return outputPane_; }
  HWND variableList() const { return variableList_; }
  HWND okButton() const { return okButton_; }
  HWND buttonBar() const { return buttonBarWindow_; }
  HWND statusBar() const { return statusBarWindow_; }
  VariableList& variables() { return *variables_; }
  MemoryLock* memoryLock() const { return memoryLock_; }
  // What the output pane and a status field show (empty when gone).
  std::string PaneText() const;
  std::string StatusFieldText(int id) const;
  EnvContext* env() const { return env_; }

  // Commands 1, 101 and 109 (the last gives RunAssignment's result).
  void Command1();
  void Command101();
  uint16_t Command109();

  LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // EnginePorts.
  void Append(std::string_view text) override;
  void Clear() override;
  void MessageBeep(Beep beep) override;
  int MessageBox(bool owned, std::string_view text, std::string_view caption,
                 unsigned style) override;
  void ClearCommandEdit() override;
  void FlashWindow() override;
  void SetStatusField(int id, int value) override;
  void Request(WindowRequest request) override;
  void SetCaption(std::string_view caption) override;

 private:
  LRESULT OnCommand(WPARAM id, LPARAM lParam);
  void Paint();
  void PlaceBar(HWND bar, int y, int height);
  void FocusCommandEdit();

  WindowSystem& windows_;
  std::unique_ptr<ButtonBar> buttonBarProc_;
  std::unique_ptr<StatusBar> statusBarProc_;
  std::unique_ptr<CommandEdit> commandEditProc_;
  std::unique_ptr<VariableList> variables_;
  CommandInterpreter* interpreter_ = nullptr;
  EnvContext* env_ = nullptr;
  std::map<UINT, MessageHandler> messageHandlers_;
  std::map<int, CommandHandler> commandHandlers_;
  std::function<void(WindowRequest)> requestListener_;
  MemoryLock* memoryLock_ = nullptr;
  ChangeScope changeScope_;

  HWND hwnd_ = 0;
  HWND commandEdit_ = 0;
  HWND outputPane_ = 0;
  HWND variableList_ = 0;
  HWND okButton_ = 0;
  HWND buttonBarWindow_ = 0;
  HWND statusBarWindow_ = 0;

  std::string commandBuffer_;
  Mode mode_ = Mode::Path;
  uint16_t freeSpaceFigure_ = 0;
};

}  // namespace corvane
