#pragma once
// The window on screen: Qt 6 Widgets drawing and driving the window layer's
// model. Every window of the model is a widget at the model's pixel
// rectangle (no layouts): top-level windows with their menu bar and a client
// area that paints the model's pixels, list boxes, buttons and statics as
// Qt's own widgets, edit controls and combo boxes drawn from their models
// (TextControlWidgets.h). The model's changes of text, enabled, visible, check, selection
// and focus show at once; key presses, clicks, double clicks, selection and
// activation go back as the model's input (UserInput), after which the run
// settles (paints, ends a closed run). It holds no behaviour of its own.
//
// It is the window layer's screen with a window manager: fonts measured as
// Windows measures them, the platform's bell, modal dialogs shown while the
// window layer's loop runs (on Qt's event loop, which serves the widgets
// too), and the activation moved by the window system. A QApplication must exist before it is made.

#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "ui/frontend/FrontendScreen.h"
#include "ui/window/Gdi.h"
#include "ui/window/UserInput.h"
#include "ui/window/WindowObserver.h"

class QImage;
class QWidget;

namespace corvane {

class RunView;
class UserActions;
class MessageLoop;
class SignalPipe;
class TopLevelWidget;
class KeyRouter;
class Clipboard;
class MenuCloser;

class QtWindowFrontend final : public FrontendScreen, public WindowObserver {
 public:
  QtWindowFrontend();
  ~QtWindowFrontend() override;
  QtWindowFrontend(const QtWindowFrontend&) = delete;
  QtWindowFrontend& operator=(const QtWindowFrontend&) = delete;

  // Screen.
  DialogUnits SystemFontUnits() const override;
  DialogUnits FontUnits(std::string_view faceName, int pointSize) const override;
  bool ManagesActivation() const override { return true; }
  // The screen's size is the desktop's (in Qt's device-independent
  // pixels); the other metrics are Windows 3.1's.
  int SystemMetric(int index) const override;
  void Beep(unsigned type) override;
  void Flash(HWND window) override;
  void ShowModal(WindowSystem& windows, HWND dialog) override;
  int CharWidth(std::string_view faceName, int pointSize, unsigned char c) const override;
  Clipboard* HostClipboard() override;

  // FrontendScreen.
  void Attach(MainWindow& main) override;
  void Detach() override;
  void WindowRequested(WindowRequest request) override;
  void UseCodePage(CodePage page) override;

  // WindowObserver.
  // Changed(Text) shows an edit control's text; TextReplaced is not needed.
  void Changed(HWND window, WindowChange change) override;

  // The input goes to actions from now on (before the start-up: the window is
  // made during it).
  void SetActions(UserActions& actions) { actions_ = &actions; }
  // The message loop until the run has ended; signals end it as in the
  // other front ends.
  void Run(UserActions& actions, const RunView& run, MessageLoop& loop, SignalPipe* signals);

  // For tests and screenshots: the widget of a model window, and a picture
  // of a top-level window as it shows.
  QWidget* WidgetOf(HWND window) const;
  QImage Grab(HWND topLevel) const;
  // Its client area alone (the model's pixel rectangle).
  QImage GrabClient(HWND topLevel) const;
  // Paints what the model invalidated and shows it.
  void Repaint();

  // Input from the widgets, as the model's (KeyRouter and the widgets call
  // these); each ends with the run settled.
  void Input(const std::function<InputResult(UserInput&)>& action);
  void FocusFromUser(HWND window);
  // Whether the model's menu mode is on: keys and clicks go to the menu.
  bool MenuModeOn() const;

 private:
  // What a window's widget is, found once when it is made.
  enum class Kind { TopLevel, Edit, Combo, List, Button, Group, Label, Icon, Other };
  struct Entry {
    QPointer<QWidget> widget;
    Kind kind = Kind::Other;
    TopLevelWidget* top = nullptr;  // for top-level windows
    // What the widget shows of the model, so that only changes are applied.
    bool coloured = false;
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    LogicalFont font;
    // An edit control's or combo box's widget due to show the model anew
    // at the end of the input.
    bool textDue = false;
  };

  void Create(HWND window);
  void Destroy(HWND window);
  void Sync(HWND window, WindowChange change);
  void SyncText(Entry& entry, std::string_view text);
  // An edit control's or combo box's widget shows the model anew: at once,
  // or while an input runs, once at its end however often it changed.
  // False for other windows.
  bool SyncTextControl(HWND window, Entry& entry);
  void ShowTextControl(Entry& entry);
  void ShowDueTextControls();
  void SyncLines(HWND window, Entry& entry);
  void SyncSelection(HWND window, Entry& entry);
  void SyncCheck(HWND window, Entry& entry);
  void SyncStaticColours(HWND window, Entry& entry);
  void SyncFocus();
  void SyncActive();
  void BuildMenu(HWND window, TopLevelWidget& top);
  QWidget* ParentWidget(HWND window) const;
  void SchedulePaint();

  WindowSystem* windows_ = nullptr;
  MainWindow* main_ = nullptr;
  UserActions* actions_ = nullptr;
  std::map<HWND, Entry> widgets_;
  std::unique_ptr<KeyRouter> keys_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<MenuCloser> menuCloser_;
  int syncing_ = 0;  // widget changes made from the model, not by the user
  DialogUnits systemUnits_;
  mutable std::map<std::pair<std::string, int>, DialogUnits> fontUnits_;
  mutable std::map<std::pair<std::string, int>, std::array<int, 256>> charWidths_;
  bool paintScheduled_ = false;
  // Within an input (and outside a modal loop it opened): the text
  // controls' widgets wait in textDue_ until its end.
  bool inInput_ = false;
  std::vector<HWND> textDue_;
  bool focusDue_ = false;  // and the focus
};

}  // namespace corvane
