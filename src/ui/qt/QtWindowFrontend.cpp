#include "ui/qt/QtWindowFrontend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/io/SignalPipe.h"
#include "platform/loop/MessageLoop.h"
#include "platform/text/AsciiCase.h"
#include "ui/frontend/RunView.h"
#include "ui/frontend/UserActions.h"
#include "ui/main/MainWindow.h"
#include "ui/qt/ControlStyle.h"
#include "ui/qt/MenuWidgets.h"
#include "ui/qt/ModelWidgets.h"
#include "ui/qt/ProgramIcon.h"
#include "ui/qt/QtCodePage.h"
#include "ui/qt/QtFonts.h"
#include "ui/qt/TextControlWidgets.h"
#include "ui/window/ButtonControl.h"
#include "ui/window/Clipboard.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/StaticControl.h"
#include "ui/window/WindowConstants.h"

namespace corvane {
namespace {

// Model text is DOS bytes, shown in the machine's code page.
QString FromBytes(std::string_view bytes) {
  return FromCodePage(bytes);
}

// The host's clipboard as the window layer's: its text as bytes, each
// character the code page's byte for it as the window shows them (others
// as '?'), lines ended by CR LF as CF_TEXT has them.
class QtClipboard final : public Clipboard {
 public:
  std::optional<std::string> Text() const override {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return std::nullopt;
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      if (c == '\n' && (i == 0 || text[i - 1] != QLatin1Char('\r'))) bytes.push_back('\r');
      bytes.push_back(ToCodePage(text[i]).value_or('?'));
    }
    return bytes;
  }
  void SetText(std::string_view bytes) override {
    QString text = FromBytes(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QGuiApplication::clipboard()->setText(text);
  }
};

bool IsClass(const WindowInfo& info, std::string_view name) {
  return EqualsIgnoringCase(info.className, name);
}

// Buttons of the model keep their '&' for the model's keyboard; Qt must not
// make shortcuts of its own from them.
void SetButtonText(QAbstractButton& button, std::string_view text) {
  button.setText(FromBytes(text));
  button.setShortcut(QKeySequence());
}

// A label shows the text without the '&' of its mnemonic.
QString LabelText(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
    }
    shown.push_back(text[i]);
  }
  return FromCodePage(shown);
}

std::optional<WPARAM> VirtualKeyOf(int key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Down:
      return VK_DOWN;
    default:
      return std::nullopt;
  }
}

// The letter and digit keys with Alt are the model's: its edit box's Alt
// keys and the menu's letters alike.
std::optional<WPARAM> AltLetterKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>('0' + (key - Qt::Key_0));
  return std::nullopt;
}

}  // namespace

// Turns the keys typed into a control's widget into the model's key strokes
// and characters; the widget itself never edits.
class KeyRouter final : public QObject {
 public:
  explicit KeyRouter(QtWindowFrontend& frontend) : frontend_(frontend) {}

  void Watch(QWidget* widget, HWND window) {
    windows_[widget] = window;
    widget->installEventFilter(this);
  }
  void Forget(QWidget* widget) { windows_.erase(widget); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto found = windows_.find(static_cast<QWidget*>(object));
    if (found == windows_.end()) return false;
    const HWND window = found->second;
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+letter and F10 reach the model's keyboard before any shortcut,
        // and so do the control's own keys.
        if (((key->modifiers() & Qt::AltModifier) && AltLetterKey(key->key())) ||
            key->key() == Qt::Key_F10) {
          event->accept();
          return true;
        }
        if (!(key->modifiers() & Qt::AltModifier) &&
            (VirtualKeyOf(key->key()) || (key->modifiers() & Qt::ControlModifier))) {
          event->accept();
          return true;
        }
        return false;
      }
      case QEvent::KeyPress:
        return Key(window, *static_cast<QKeyEvent*>(event));
      case QEvent::KeyRelease:
        return KeyUp(window, *static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn: {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason) frontend_.FocusFromUser(window);
        return false;
      }
      case QEvent::InputMethod:
      case QEvent::Drop:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }

 private:
  // Alt alone and F10 go down and up as keys of their own: the model makes
  // menu mode of them when nothing came between.
  bool KeyUp(HWND window, const QKeyEvent& key) {
    if (key.isAutoRepeat()) return false;
    if (key.key() == Qt::Key_Alt || key.key() == Qt::Key_F10) {
      const WPARAM vkey = key.key() == Qt::Key_Alt ? VK_MENU : VK_F10;
      frontend_.Input([&](UserInput& input) { return input.KeyUp(window, vkey, false); });
      return true;
    }
    return false;
  }

  bool Key(HWND window, const QKeyEvent& key) {
    KeyModifiers modifiers;
    modifiers.shift = (key.modifiers() & Qt::ShiftModifier) != 0;
    modifiers.control = (key.modifiers() & Qt::ControlModifier) != 0;
    modifiers.alt = (key.modifiers() & Qt::AltModifier) != 0;
    if (key.key() == Qt::Key_Alt || key.key() == Qt::Key_F10) {
      if (key.isAutoRepeat()) return true;
      const WPARAM vkey = key.key() == Qt::Key_Alt ? VK_MENU : VK_F10;
      frontend_.Input([&](UserInput& input) { return input.KeyDown(window, vkey, modifiers.alt); });
      return true;
    }
    if (modifiers.alt) {
      if (std::optional<WPARAM> letter = AltLetterKey(key.key())) {
        // The letter with Alt: the edit box's Alt keys, or the menu's.
        frontend_.Input([&](UserInput& input) {
          if (InputResult given = input.KeyDown(window, *letter, true); !given) return given;
          input.Char(window, static_cast<char>(std::tolower(static_cast<int>(*letter))), true);
          return input.KeyUp(window, *letter, true);
        });
        return true;
      }
      // Alt+Backspace undoes; Alt+Down and Alt+Up drop a combo box's list.
      const std::optional<WPARAM> vkey = VirtualKeyOf(key.key());
      if (!vkey) return false;
      frontend_.Input([&](UserInput& input) { return input.KeyStroke(window, *vkey, modifiers); });
      return true;
    }
    if (frontend_.MenuModeOn()) {
      // Menu mode takes the keys: arrows, Enter, Escape and the letters.
      if (std::optional<WPARAM> vkey = VirtualKeyOf(key.key())) {
        frontend_.Input([&](UserInput& input) { return input.KeyStroke(window, *vkey); });
      } else if (!key.text().isEmpty()) {
        const std::optional<char> c = ToCodePage(key.text().front());
        if (c) frontend_.Input([&](UserInput& input) { return input.Char(window, *c, false); });
      }
      return true;
    }
    if (std::optional<WPARAM> vkey = VirtualKeyOf(key.key())) {
      frontend_.Input([&](UserInput& input) { return input.KeyStroke(window, *vkey, modifiers); });
      return true;
    }
    if (modifiers.control) {
      // Ctrl with a letter: the key, which makes its control character.
      if (key.key() < Qt::Key_A || key.key() > Qt::Key_Z) return false;
      const auto letter = static_cast<WPARAM>('A' + (key.key() - Qt::Key_A));
      frontend_.Input([&](UserInput& input) { return input.KeyStroke(window, letter, modifiers); });
      return true;
    }
    const QString text = key.text();
    if (text.isEmpty()) return false;
    for (QChar c : text) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
      const std::optional<char> byte = ToCodePage(c);
      if (!byte) continue;
      frontend_.Input([&](UserInput& input) { return input.Char(window, *byte, false); });
    }
    return true;
  }

  QtWindowFrontend& frontend_;
  std::map<QWidget*, HWND> windows_;
};

// A click anywhere beside the open menu (a control, a list's or the pane's
// viewport, the client area) closes it, and is taken by it, as Windows'
// menu takes the mouse while it is open.
class MenuCloser final : public QObject {
 public:
  explicit MenuCloser(QtWindowFrontend& frontend) : frontend_(frontend) {
    QApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
      return false;
    if (!frontend_.MenuModeOn()) return false;
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget())
      if (dynamic_cast<MenuBarWidget*>(widget) || dynamic_cast<MenuPopupWidget*>(widget))
        return false;
    frontend_.Input([](UserInput& input) {
      input.CloseMenu();
      return InputResult(Done{});
    });
    return true;
  }

 private:
  QtWindowFrontend& frontend_;
};

QtWindowFrontend::QtWindowFrontend()
    : keys_(std::make_unique<KeyRouter>(*this)),
      clipboard_(std::make_unique<QtClipboard>()),
      menuCloser_(std::make_unique<MenuCloser>(*this)),
      systemUnits_(MeasureUnits(SystemFont())) {
  UseControlStyle();
  // The light grey face of Windows 3.1, white fields and black text.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  palette.setColor(QPalette::Button, QColor(192, 192, 192));
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  // Disabled windows show grey text, as Windows greys them.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    palette.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  QApplication::setPalette(palette);
  QApplication::setFont(SystemFont());
}

QtWindowFrontend::~QtWindowFrontend() {
  Detach();
  for (auto& [hwnd, entry] : widgets_)
    if (entry.top) delete entry.top;
}

DialogUnits QtWindowFrontend::SystemFontUnits() const {
  return systemUnits_;
}

DialogUnits QtWindowFrontend::FontUnits(std::string_view faceName, int pointSize) const {
  auto key = std::make_pair(std::string(faceName), pointSize);
  auto found = fontUnits_.find(key);
  if (found == fontUnits_.end())
    found = fontUnits_.emplace(key, MeasureUnits(DialogFont(faceName, pointSize))).first;
  return found->second;
}

int QtWindowFrontend::CharWidth(std::string_view faceName, int pointSize, unsigned char c) const {
  // Measured once per font: every edit control asks for all 256.
  auto key = std::make_pair(std::string(faceName), pointSize);
  auto found = charWidths_.find(key);
  if (found == charWidths_.end()) {
    const QFontMetrics metrics(faceName.empty() ? SystemFont() : DialogFont(faceName, pointSize));
    std::array<int, 256> widths{};
    for (int i = 0; i < 256; ++i)
      widths[static_cast<std::size_t>(i)] = metrics.horizontalAdvance(
          QChar(CodePageCharacter(ShownCodePage(), static_cast<uint8_t>(i))));
    found = charWidths_.emplace(std::move(key), widths).first;
  }
  return found->second[c];
}

Clipboard* QtWindowFrontend::HostClipboard() {
  return clipboard_.get();
}

int QtWindowFrontend::SystemMetric(int index) const {
  if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->geometry();
      return index == SM_CXSCREEN ? desktop.width() : desktop.height();
    }
  }
  return FrontendScreen::SystemMetric(index);
}

void QtWindowFrontend::Beep(unsigned) {
  QApplication::beep();
}

void QtWindowFrontend::Flash(HWND window) {
  if (QWidget* widget = WidgetOf(window)) QApplication::alert(widget->window());
}

void QtWindowFrontend::ShowModal(WindowSystem&, HWND) {
  // The window layer runs the loop until the dialog ends; it shows now, and
  // what changes while the loop runs shows at once (the input that opened
  // the dialog is not over until the dialog is).
  inInput_ = false;
  Repaint();
}

void QtWindowFrontend::Attach(MainWindow& main) {
  main_ = &main;
  windows_ = &main.windows();
  windows_->AddObserver(this);
}

void QtWindowFrontend::Detach() {
  if (windows_) windows_->RemoveObserver(this);
  windows_ = nullptr;
  main_ = nullptr;
}

void QtWindowFrontend::WindowRequested(WindowRequest request) {
  if (request == WindowRequest::BeginBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (request == WindowRequest::EndBusy) QApplication::restoreOverrideCursor();
}

QWidget* QtWindowFrontend::WidgetOf(HWND window) const {
  auto found = widgets_.find(window);
  return found == widgets_.end() ? nullptr : found->second.widget.data();
}

QImage QtWindowFrontend::Grab(HWND topLevel) const {
  QWidget* widget = WidgetOf(topLevel);
  return widget ? widget->grab().toImage() : QImage();
}

QImage QtWindowFrontend::GrabClient(HWND topLevel) const {
  auto found = widgets_.find(topLevel);
  if (found == widgets_.end() || !found->second.top) return QImage();
  return found->second.top->client()->grab().toImage();
}

QWidget* QtWindowFrontend::ParentWidget(HWND window) const {
  HWND parent = windows_->GetParent(window);
  auto found = widgets_.find(parent);
  if (found == widgets_.end()) return nullptr;
  if (found->second.top) return found->second.top->client();
  return found->second.widget.data();
}

void QtWindowFrontend::Changed(HWND window, WindowChange change) {
  if (!windows_) return;
  ++syncing_;
  switch (change) {
    case WindowChange::Created:
      Create(window);
      break;
    case WindowChange::Destroyed:
      Destroy(window);
      break;
    default:
      Sync(window, change);
      break;
  }
  --syncing_;
}

void QtWindowFrontend::Create(HWND window) {
  std::optional<WindowInfo> info = windows_->Info(window);
  if (!info) return;
  Entry entry;
  if (info->parent == 0) {
    TopLevelWidget::Callbacks callbacks;
    callbacks.activation = [this](HWND hwnd, bool active) {
      if (syncing_ || !windows_) return;
      if (active && windows_->GetActiveWindow() != hwnd) {
        Input([&](UserInput& input) { return input.Activate(hwnd); });
      } else if (!active && !QApplication::activeWindow() && windows_->GetActiveWindow() != 0) {
        Input([&](UserInput& input) {
          input.Deactivate();
          return InputResult(Done{});
        });
      }
    };
    callbacks.close = [this](HWND hwnd) {
      if (!windows_) return;
      windows_->SendMessage(hwnd, WM_CLOSE, 0, 0);
      if (actions_) actions_->Settle();
      Repaint();
    };
    auto* top = new TopLevelWidget(*windows_, window, std::move(callbacks));
    top->setWindowTitle(FromBytes(info->text));
    top->setWindowIcon(ProgramIcon());
    top->setFont(SystemFont());
    if (windows_->GetMenu(window)) BuildMenu(window, *top);
    // Keys typed while no control has the focus are the window's.
    top->setFocusPolicy(Qt::StrongFocus);
    keys_->Watch(top, window);
    entry.top = top;
    entry.widget = top;
    entry.kind = Kind::TopLevel;
    widgets_[window] = entry;
    Sync(window, WindowChange::Visible);
    return;
  }

  QWidget* parent = ParentWidget(window);
  if (!parent) return;
  QWidget* widget = nullptr;
  const uint32_t style = info->style;
  ControlInput controlInput;
  controlInput.mouse = [this](HWND control, UINT message, POINT point, WPARAM keys) {
    if (syncing_) return;
    Input([&](UserInput& input) { return input.Mouse(control, message, point, keys); });
  };
  controlInput.scrollTo = [this](HWND control, int line) {
    if (syncing_) return;
    Input([&](UserInput& input) { return input.ScrollTo(control, line); });
  };
  controlInput.scrollAcross = [this](HWND control, int position) {
    if (syncing_) return;
    Input([&](UserInput& input) { return input.ScrollAcross(control, position); });
  };
  if (IsClass(*info, "edit")) {
    widget = new EditWidget(*windows_, window, controlInput, parent);
    entry.kind = Kind::Edit;
  } else if (IsClass(*info, "combobox")) {
    widget = new ComboWidget(*windows_, window, controlInput, parent);
    entry.kind = Kind::Combo;
  } else if (IsClass(*info, "listbox")) {
    auto* list = new QListWidget(parent);
    list->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(list, &QListWidget::itemPressed, list,
                     [this, window, list](QListWidgetItem* item) {
                       if (syncing_) return;
                       const int row = list->row(item);
                       Input([&](UserInput& input) { return input.Select(window, row); });
                     });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this, window](QListWidgetItem*) {
      if (syncing_) return;
      Input([&](UserInput& input) { return input.DoubleClick(window); });
    });
    widget = list;
    entry.kind = Kind::List;
  } else if (IsClass(*info, "button")) {
    const uint32_t type = style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    if (type == BS_GROUPBOX) {
      auto* group = new QGroupBox(LabelText(info->text), parent);
      widget = group;
      entry.kind = Kind::Group;
    } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
      auto* radio = new QRadioButton(parent);
      radio->setAutoExclusive(false);
      button = radio;
    } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
      button = new QCheckBox(parent);
    } else {
      auto* push = new QPushButton(parent);
      push->setDefault(type == BS_DEFPUSHBUTTON);
      push->setAutoDefault(false);
      button = push;
    }
    if (button) {
      SetButtonText(*button, info->text);
      // A click is the model's: its own check and notification follow.
      QObject::connect(button, &QAbstractButton::clicked, button, [this, window] {
        if (syncing_) return;
        ++syncing_;
        if (auto found = widgets_.find(window); found != widgets_.end())
          SyncCheck(window, found->second);
        --syncing_;
        Input([&](UserInput& input) { return input.Click(window); });
      });
      widget = button;
      entry.kind = Kind::Button;
    }
  } else if (IsClass(*info, "static")) {
    auto* label = new QLabel(parent);
    const uint32_t type = style & SS_TYPEMASK;
    if (type == SS_ICON) {
      label->setPixmap(ProgramIcon().pixmap(32, 32));
    } else if (type == 0x04) {  // SS_BLACKRECT
      label->setAutoFillBackground(true);
      QPalette palette = label->palette();
      palette.setColor(QPalette::Window, Qt::black);
      label->setPalette(palette);
    } else {
      label->setText(LabelText(info->text));
      label->setAlignment(type == SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                          : type == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                             : Qt::AlignLeft | Qt::AlignTop);
      label->setMargin(0);
      label->setIndent(0);
      if (style & WS_BORDER) {
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
      }
    }
    widget = label;
    entry.kind = type == SS_ICON ? Kind::Icon : Kind::Label;
  } else {
    // The program's own classes (the bars): what they draw is on the
    // top-level window's surface, which shows through.
    widget = new QWidget(parent);
  }
  if (!widget) return;
  // The font the window is laid out in (its dialog's units).
  widget->setFont(WindowFont(*windows_, window));
  // A static control never takes the focus; a QLabel that could would lay
  // its text out as a rich-text document, at many times the cost of a paint.
  const bool isStatic = entry.kind == Kind::Label || entry.kind == Kind::Icon;
  widget->setFocusPolicy(isStatic ? Qt::NoFocus : Qt::ClickFocus);
  keys_->Watch(widget, window);
  entry.widget = widget;
  widgets_[window] = entry;
  Sync(window, WindowChange::Moved);
  Sync(window, WindowChange::Text);
  Sync(window, WindowChange::Lines);
  Sync(window, WindowChange::Checked);
  Sync(window, WindowChange::Enabled);
  Sync(window, WindowChange::Visible);
}

void QtWindowFrontend::BuildMenu(HWND window, TopLevelWidget& top) {
  MenuBarWidget::Callbacks callbacks;
  callbacks.clickBar = [this, window](int index) {
    Input([&](UserInput& input) { return input.ClickMenuBar(window, index); });
  };
  callbacks.clickItem = [this](int index) {
    Input([&](UserInput& input) { return input.ClickMenuItem(index); });
  };
  callbacks.pointBar = [this, window](int index) {
    Input([&](UserInput& input) {
      input.PointAtMenuBar(window, index);
      return InputResult(Done{});
    });
  };
  callbacks.pointItem = [this](int index) {
    Input([&](UserInput& input) {
      input.PointAtMenuItem(index);
      return InputResult(Done{});
    });
  };
  auto* bar = new MenuBarWidget(*windows_, window, std::move(callbacks), &top);
  bar->setFont(SystemFont());
  top.SetMenuBar(bar);
}

bool QtWindowFrontend::MenuModeOn() const {
  return windows_ && windows_->menuMode().active();
}

void QtWindowFrontend::UseCodePage(CodePage page) {
  SetShownCodePage(page);
}

void QtWindowFrontend::Destroy(HWND window) {
  auto found = widgets_.find(window);
  if (found == widgets_.end()) return;
  QWidget* widget = found->second.widget.data();
  // The children go with their parent's widget.
  for (auto it = widgets_.begin(); it != widgets_.end();) {
    if (it->first != window && widget && it->second.widget &&
        widget->isAncestorOf(it->second.widget.data())) {
      keys_->Forget(it->second.widget.data());
      it = widgets_.erase(it);
    } else {
      ++it;
    }
  }
  widgets_.erase(window);
  if (widget) {
    keys_->Forget(widget);
    widget->hide();
    widget->deleteLater();
  }
}

void QtWindowFrontend::Sync(HWND window, WindowChange change) {
  auto found = widgets_.find(window);
  if (found == widgets_.end() || !found->second.widget) return;
  Entry& entry = found->second;
  QWidget* widget = entry.widget.data();
  // The window's own record: its text is not an edit control's, which
  // the edit control's widget reads from the model.
  const WindowInfo* info = windows_->InfoOf(window);
  if (!info) return;
  switch (change) {
    case WindowChange::Text:
      if (entry.top) {
        widget->setWindowTitle(FromBytes(info->text));
      } else if (!SyncTextControl(window, entry)) {
        SyncText(entry, info->text);
      }
      break;
    case WindowChange::Enabled:
      widget->setEnabled(info->enabled);
      break;
    case WindowChange::Visible:
      if (entry.top) {
        if (!info->visible) {
          widget->hide();
        } else if (info->minimized) {
          widget->showMinimized();
        } else {
          entry.top->Relayout();
          if (widget->isMinimized()) widget->showNormal();
          widget->show();
        }
      } else {
        widget->setVisible(info->visible);
      }
      break;
    case WindowChange::Moved:
      if (entry.top) {
        entry.top->Relayout();
      } else {
        widget->setGeometry(info->rect.left, info->rect.top, info->rect.Width(),
                            info->rect.Height());
      }
      break;
    case WindowChange::Checked:
      SyncCheck(window, entry);
      break;
    case WindowChange::Selection:
      if (!SyncTextControl(window, entry)) SyncSelection(window, entry);
      break;
    case WindowChange::Lines:
      if (!SyncTextControl(window, entry)) SyncLines(window, entry);
      break;
    case WindowChange::Focus:
      SyncTextControl(window, entry);
      // Enter gives the focus to the OK button and back to the edit box:
      // within an input the widgets follow where it ends.
      if (inInput_) {
        focusDue_ = true;
      } else {
        SyncFocus();
      }
      break;
    case WindowChange::Active:
      SyncActive();
      break;
    case WindowChange::Invalidated:
      SchedulePaint();
      break;
    case WindowChange::Menu:
      if (entry.top) entry.top->ShowMenuState();
      break;
    case WindowChange::Created:
    case WindowChange::Destroyed:
      break;
  }
}

void QtWindowFrontend::SyncText(Entry& entry, std::string_view text) {
  QWidget* widget = entry.widget.data();
  if (entry.kind == Kind::Button) {
    SetButtonText(*static_cast<QAbstractButton*>(widget), text);
  } else if (entry.kind == Kind::Group) {
    static_cast<QGroupBox*>(widget)->setTitle(LabelText(text));
  } else if (entry.kind == Kind::Label) {
    static_cast<QLabel*>(widget)->setText(LabelText(text));
  }
}

bool QtWindowFrontend::SyncTextControl(HWND window, Entry& entry) {
  if (entry.kind != Kind::Edit && entry.kind != Kind::Combo) return false;
  if (!inInput_) {
    ShowTextControl(entry);
  } else if (!entry.textDue) {
    entry.textDue = true;
    textDue_.push_back(window);
  }
  return true;
}

void QtWindowFrontend::ShowDueTextControls() {
  // A widget shown may change others (a combo box's list): taken one by one.
  while (!textDue_.empty()) {
    const HWND window = textDue_.back();
    textDue_.pop_back();
    auto found = widgets_.find(window);
    if (found == widgets_.end() || !found->second.textDue) continue;
    found->second.textDue = false;
    ShowTextControl(found->second);
  }
}

void QtWindowFrontend::ShowTextControl(Entry& entry) {
  QWidget* widget = entry.widget.data();
  if (!widget) return;
  if (entry.kind == Kind::Edit) static_cast<EditWidget*>(widget)->ModelChanged();
  if (entry.kind == Kind::Combo) static_cast<ComboWidget*>(widget)->ModelChanged();
}

void QtWindowFrontend::SyncLines(HWND window, Entry& entry) {
  auto* model = windows_->ModelOf<ListBoxModel>(window);
  if (entry.kind != Kind::List || !model) return;
  auto* list = static_cast<QListWidget*>(entry.widget.data());
  list->clear();
  for (const std::string& line : model->lines()) list->addItem(FromBytes(line));
  SyncSelection(window, entry);
}

void QtWindowFrontend::SyncSelection(HWND window, Entry& entry) {
  auto* model = windows_->ModelOf<ListBoxModel>(window);
  if (entry.kind != Kind::List || !model) return;
  auto* list = static_cast<QListWidget*>(entry.widget.data());
  if (model->selected() < 0) {
    list->clearSelection();
    list->setCurrentRow(-1);
  } else {
    list->setCurrentRow(model->selected());
  }
}

void QtWindowFrontend::SyncCheck(HWND window, Entry& entry) {
  if (entry.kind != Kind::Button) return;
  auto* button = static_cast<QAbstractButton*>(entry.widget.data());
  auto* model = windows_->ModelOf<ButtonModel>(window);
  if (!model || !button->isCheckable()) return;
  button->setChecked(model->checked() != 0);
}

void QtWindowFrontend::SyncStaticColours(HWND window, Entry& entry) {
  if (entry.kind != Kind::Label || !entry.widget) return;
  auto* label = static_cast<QLabel*>(entry.widget.data());
  auto* model = windows_->ModelOf<StaticModel>(window);
  if (!model || !model->painted()) return;
  if (entry.coloured && entry.textColor == model->textColor() &&
      entry.backColor == model->backColor() && entry.font == model->font())
    return;
  entry.coloured = true;
  entry.textColor = model->textColor();
  entry.backColor = model->backColor();
  entry.font = model->font();
  QPalette palette = label->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, ToQColor(model->textColor()));
  palette.setColor(QPalette::Inactive, QPalette::WindowText, ToQColor(model->textColor()));
  palette.setColor(QPalette::Window, ToQColor(model->backColor()));
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  if (model->font().height != 0 || !model->font().faceName.empty())
    label->setFont(PaintedFont(*windows_, window, model->font()));
}

void QtWindowFrontend::SyncFocus() {
  QWidget* widget = WidgetOf(windows_->GetFocus());
  if (widget && !widget->hasFocus()) widget->setFocus(Qt::OtherFocusReason);
}

void QtWindowFrontend::SyncActive() {
  auto found = widgets_.find(windows_->GetActiveWindow());
  if (found == widgets_.end() || !found->second.top) return;
  found->second.top->raise();
  found->second.top->activateWindow();
}

void QtWindowFrontend::SchedulePaint() {
  if (paintScheduled_) return;
  paintScheduled_ = true;
  // The router lives as long as this front end: a paint due after it has
  // gone is dropped with it.
  QTimer::singleShot(0, keys_.get(), [this] {
    paintScheduled_ = false;
    Repaint();
  });
}

void QtWindowFrontend::Repaint() {
  if (!windows_) return;
  windows_->PaintInvalidated();
  ++syncing_;
  ShowDueTextControls();
  if (std::exchange(focusDue_, false)) SyncFocus();
  for (auto& [hwnd, entry] : widgets_) {
    if (!entry.widget) continue;
    if (entry.top) {
      // Only what the model drew on: a whole client area costs a copy of
      // every pixel and a paint of every control on it.
      QRegion drawn;
      for (const RECT& area : windows_->TakeSurfaceChanges(hwnd))
        drawn += QRect(area.left, area.top, area.Width(), area.Height());
      if (!drawn.isEmpty()) entry.top->client()->update(drawn);
    } else {
      SyncStaticColours(hwnd, entry);
    }
  }
  --syncing_;
}

void QtWindowFrontend::Input(const std::function<InputResult(UserInput&)>& action) {
  if (!windows_) return;
  // A command adds to the pane line by line: its widget shows the end.
  const bool outer = std::exchange(inInput_, true);
  UserInput input(*windows_);
  if (!action(input)) QApplication::beep();
  if (actions_) actions_->Settle();
  inInput_ = outer;
  Repaint();
}

void QtWindowFrontend::FocusFromUser(HWND window) {
  if (!windows_ || syncing_) return;
  if (!windows_->TakesInput(window)) {
    SyncFocus();
    return;
  }
  windows_->SetFocus(window);
  if (actions_) actions_->Settle();
  Repaint();
}

void QtWindowFrontend::Run(UserActions& actions, const RunView& run, MessageLoop& loop,
                           SignalPipe* signals) {
  actions_ = &actions;
  if (run.Exited()) return;
  int watch = -1;
  if (signals) {
    watch = loop.WatchReadable(signals->fd(), [&] {
      while (std::optional<int> caught = signals->Take()) actions.EndBySignal(*caught);
      if (run.Exited()) loop.PostQuit(0);
    });
  }
  Repaint();
  if (!run.Exited()) loop.Run();
  if (watch >= 0) loop.Unwatch(watch);
}

}  // namespace corvane
