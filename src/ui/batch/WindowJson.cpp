#include "ui/batch/WindowJson.h"

#include "ui/dialogs/CommonFileDialog.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/window/ButtonControl.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/Dialog.h"
#include "ui/window/EditControl.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/StaticControl.h"

namespace corvane {
namespace {

// A control's id as the program gave it, a 16-bit word read signed.
int IdOf(int id) {
  return static_cast<int16_t>(id);
}

JsonValue ControlsOf(const WindowSystem& windows, HWND root) {
  JsonValue controls = JsonValue::MakeArray();
  for (HWND hwnd : windows.Windows()) {
    if (hwnd == root || windows.TopLevelOf(hwnd) != root) continue;
    const WindowInfo* info = windows.InfoOf(hwnd);
    ControlModel* model = windows.Model(hwnd);
    const std::string* ownText = model ? model->OwnText() : nullptr;
    JsonValue control = JsonValue::MakeObject();
    control.Set("id", JsonValue(IdOf(info->id)));
    control.Set("parent", info->parent == root ? JsonValue(nullptr)
                                               : JsonValue(IdOf(windows.GetId(info->parent))));
    control.Set("class", JsonValue(info->className));
    control.Set("text", JsonValue(ownText ? *ownText : info->text));
    control.Set("x", JsonValue(info->rect.left));
    control.Set("y", JsonValue(info->rect.top));
    control.Set("width", JsonValue(info->rect.Width()));
    control.Set("height", JsonValue(info->rect.Height()));
    control.Set("enabled", JsonValue(info->enabled));
    control.Set("visible", JsonValue(windows.IsWindowVisible(hwnd)));
    if (auto* button = windows.ModelOf<ButtonModel>(hwnd)) {
      uint32_t type = button->type(windows, hwnd);
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
        control.Set("checked", JsonValue(button->checked() != 0));
    }
    if (auto* list = windows.ModelOf<ListBoxModel>(hwnd)) {
      JsonValue lines = JsonValue::MakeArray();
      for (const std::string& line : list->lines()) lines.Push(JsonValue(line));
      control.Set("lines", std::move(lines));
      control.Set("selected",
                  list->selected() < 0 ? JsonValue(nullptr) : JsonValue(list->selected()));
    }
    if (auto* combo = windows.ModelOf<ComboBoxModel>(hwnd)) {
      JsonValue lines = JsonValue::MakeArray();
      for (const std::string& line : combo->lines()) lines.Push(JsonValue(line));
      control.Set("lines", std::move(lines));
      control.Set("selected",
                  combo->selected() < 0 ? JsonValue(nullptr) : JsonValue(combo->selected()));
      control.Set("dropped", JsonValue(combo->dropped()));
    }
    if (auto* edit = windows.ModelOf<EditModel>(hwnd)) {
      control.Set("caret", JsonValue(static_cast<double>(edit->caret())));
      JsonValue selection = JsonValue::MakeArray();
      selection.Push(JsonValue(static_cast<double>(edit->selectionStart())));
      selection.Push(JsonValue(static_cast<double>(edit->selectionEnd())));
      control.Set("selection", std::move(selection));
      if (edit->multiLine()) {
        // The lines as the control draws them, wrapped at its width.
        JsonValue lines = JsonValue::MakeArray();
        lines.Reserve(edit->lines().size());
        for (std::size_t i = 0; i < edit->lines().size(); ++i)
          lines.Push(JsonValue(std::string(edit->LineText(i))));
        control.Set("lines", std::move(lines));
        control.Set("firstVisibleLine", JsonValue(static_cast<double>(edit->firstVisibleLine())));
      }
    }
    if (auto* label = windows.ModelOf<StaticModel>(hwnd)) {
      control.Set("textColor",
                  label->painted() ? JsonValue(ColorText(label->textColor())) : JsonValue(nullptr));
      control.Set("backColor",
                  label->painted() ? JsonValue(ColorText(label->backColor())) : JsonValue(nullptr));
    }
    controls.Push(std::move(control));
  }
  return controls;
}

void SetGeometry(JsonValue& object, const WindowInfo& info) {
  object.Set("x", JsonValue(info.rect.left));
  object.Set("y", JsonValue(info.rect.top));
  object.Set("width", JsonValue(info.rect.Width()));
  object.Set("height", JsonValue(info.rect.Height()));
}

JsonValue Pair(int a, int b) {
  JsonValue pair = JsonValue::MakeArray();
  pair.Push(JsonValue(a));
  pair.Push(JsonValue(b));
  return pair;
}

JsonValue Rect(const RECT& rect) {
  JsonValue four = JsonValue::MakeArray();
  for (int value : {rect.left, rect.top, rect.right, rect.bottom}) four.Push(JsonValue(value));
  return four;
}

// The common Open and Save dialogs as their lists show them: the folder,
// its files and folders, the drives and the file types.
void AddFileDialogFields(const WindowSystem& windows, HWND dialog, JsonValue& field) {
  std::optional<WindowInfo> folder = windows.Info(windows.GetDlgItem(dialog, IDC_FOLDER));
  field.Set("folder", JsonValue(folder ? folder->text : std::string()));
  auto lines = [&](int id) {
    JsonValue array = JsonValue::MakeArray();
    HWND control = windows.GetDlgItem(dialog, id);
    if (auto* list = windows.ModelOf<ListBoxModel>(control))
      for (const std::string& line : list->lines()) array.Push(JsonValue(line));
    if (auto* combo = windows.ModelOf<ComboBoxModel>(control))
      for (const std::string& line : combo->lines()) array.Push(JsonValue(line));
    return array;
  };
  field.Set("files", lines(IDC_FILE_LIST));
  field.Set("folders", lines(IDC_FOLDER_LIST));
  field.Set("drives", lines(IDC_DRIVE_LIST));
  field.Set("filters", lines(IDC_TYPE_LIST));
}

}  // namespace

std::string ColorText(COLORREF color) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "#";
  for (uint8_t part : {GetRValue(color), GetGValue(color), GetBValue(color)}) {
    text.push_back(kHex[part >> 4]);
    text.push_back(kHex[part & 0xF]);
  }
  return text;
}

namespace {

// The help window, a top-level window of its own: its caption and the
// title of the topic it shows; null while none is open.
JsonValue HelpField(const WindowSystem& windows) {
  for (HWND hwnd : windows.Windows()) {
    const WindowInfo* info = windows.InfoOf(hwnd);
    if (!info || info->parent || info->className != kHelpClass) continue;
    const auto* topics = windows.ModelOf<ListBoxModel>(windows.GetDlgItem(hwnd, IDC_HELP_TOPICS));
    const bool shown = topics && topics->selected() >= 0 &&
                       static_cast<std::size_t>(topics->selected()) < topics->lines().size();
    JsonValue help = JsonValue::MakeObject();
    help.Set("caption", JsonValue(info->text));
    help.Set("visible", JsonValue(windows.IsWindowVisible(hwnd)));
    help.Set("topic", shown
                          ? JsonValue(topics->lines()[static_cast<std::size_t>(topics->selected())])
                          : JsonValue(nullptr));
    return help;
  }
  return JsonValue(nullptr);
}

// Menu mode at the window's bar: the highlighted bar item, the popup that
// shows (its items' texts) and its highlighted item; null when off.
JsonValue MenuField(const WindowSystem& windows, HWND main) {
  const MenuMode& mode = windows.menuMode();
  const Menu* bar = windows.GetMenu(main);
  if (!mode.active() || mode.state().window != main || !bar || mode.state().bar < 0)
    return JsonValue(nullptr);
  const MenuState& state = mode.state();
  JsonValue menu = JsonValue::MakeObject();
  menu.Set("bar", JsonValue(state.bar));
  menu.Set("title", JsonValue(bar->items[static_cast<std::size_t>(state.bar)].text));
  const MenuItem* popup = mode.OpenPopup();
  if (popup) {
    JsonValue items = JsonValue::MakeArray();
    for (const MenuItem& item : popup->items) items.Push(JsonValue(item.text));
    menu.Set("popup", std::move(items));
  } else {
    menu.Set("popup", JsonValue(nullptr));
  }
  const bool highlighted = popup && state.item >= 0;
  menu.Set("item", highlighted ? JsonValue(state.item) : JsonValue(nullptr));
  menu.Set("highlighted", highlighted
                              ? JsonValue(popup->items[static_cast<std::size_t>(state.item)].text)
                              : JsonValue(nullptr));
  return menu;
}

}  // namespace

JsonValue WindowField(const WindowSystem& windows, HWND main) {
  std::optional<WindowInfo> info = windows.Info(main);
  if (!info) return JsonValue(nullptr);
  JsonValue window = JsonValue::MakeObject();
  window.Set("caption", JsonValue(info->text));
  SetGeometry(window, *info);
  window.Set("visible", JsonValue(info->visible));
  window.Set("minimized", JsonValue(info->minimized));
  window.Set("active", JsonValue(windows.GetActiveWindow() == main));
  HWND focus = windows.GetFocus();
  bool focusInWindow =
      focus && focus != main && windows.IsWindow(focus) && windows.GetParent(focus);
  window.Set("focus", focusInWindow ? JsonValue(IdOf(windows.GetId(focus))) : JsonValue(nullptr));
  window.Set("controls", ControlsOf(windows, main));
  std::vector<HWND> dialogs = OpenDialogs(windows);
  if (dialogs.empty()) {
    window.Set("dialog", JsonValue(nullptr));
  } else {
    HWND open = dialogs.back();
    std::optional<WindowInfo> dialogInfo = windows.Info(open);
    JsonValue dialog = JsonValue::MakeObject();
    auto* model = windows.ModelOf<DialogModel>(open);
    dialog.Set("template", JsonValue(model ? model->templateName() : std::string()));
    dialog.Set("caption", JsonValue(dialogInfo->text));
    SetGeometry(dialog, *dialogInfo);
    dialog.Set("controls", ControlsOf(windows, open));
    if (model && IsCommonFileDialog(model->templateName()))
      AddFileDialogFields(windows, open, dialog);
    window.Set("dialog", std::move(dialog));
  }
  window.Set("help", HelpField(windows));
  std::optional<std::string> clipboard = windows.clipboard().Text();
  window.Set("clipboard", clipboard ? JsonValue(*clipboard) : JsonValue(nullptr));
  window.Set("menu", MenuField(windows, main));
  return window;
}

JsonValue DrawnField(const WindowSystem& windows, const std::vector<DrawnItem>& drawn) {
  std::vector<HWND> order;
  std::vector<JsonValue> items;
  for (const DrawnItem& item : drawn) {
    std::size_t at = 0;
    while (at < order.size() && order[at] != item.window) ++at;
    if (at == order.size()) {
      order.push_back(item.window);
      items.push_back(JsonValue::MakeArray());
    }
    JsonValue entry = JsonValue::MakeObject();
    switch (item.kind) {
      case DrawnItem::Kind::Line: {
        JsonValue line = JsonValue::MakeArray();
        for (int value : {item.from.x, item.from.y, item.to.x, item.to.y})
          line.Push(JsonValue(value));
        entry.Set("line", std::move(line));
        entry.Set("color", JsonValue(ColorText(item.color)));
        break;
      }
      case DrawnItem::Kind::Fill:
        entry.Set("fill", Rect(item.rect));
        entry.Set("color", JsonValue(ColorText(item.color)));
        break;
      case DrawnItem::Kind::Text:
        entry.Set("text", JsonValue(item.text));
        entry.Set("at", Pair(item.from.x, item.from.y));
        entry.Set("color", JsonValue(ColorText(item.color)));
        entry.Set("back", JsonValue(ColorText(item.back)));
        entry.Set("font", JsonValue(item.font));
        break;
      case DrawnItem::Kind::Bitmap:
        entry.Set("bitmap", JsonValue(item.text));
        entry.Set("at", Pair(item.rect.left, item.rect.top));
        entry.Set("width", JsonValue(item.rect.Width()));
        entry.Set("height", JsonValue(item.rect.Height()));
        break;
    }
    items[at].Push(std::move(entry));
  }
  JsonValue result = JsonValue::MakeArray();
  for (std::size_t i = 0; i < order.size(); ++i) {
    JsonValue window = JsonValue::MakeObject();
    std::optional<WindowInfo> info = windows.Info(order[i]);
    window.Set("id", info && info->parent ? JsonValue(IdOf(info->id)) : JsonValue(nullptr));
    window.Set("class", JsonValue(info ? info->className : std::string()));
    window.Set("items", std::move(items[i]));
    result.Push(std::move(window));
  }
  return result;
}

}  // namespace corvane
