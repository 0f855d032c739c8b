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

// The text a window shows: an edit control keeps its own.
std::string_view ShownText(const WindowSystem& windows, HWND hwnd, const WindowInfo& info) {
  ControlModel* model = windows.Model(hwnd);
  const std::string* ownText = model ? model->OwnText() : nullptr;
  return ownText ? std::string_view(*ownText) : std::string_view(info.text);
}

void WriteLines(JsonWriter& out, const std::vector<std::string>& lines) {
  out.BeginArray();
  for (const std::string& line : lines) out.String(line);
  out.EndArray();
}

void WriteColor(JsonWriter& out, COLORREF color) {
  char text[8];
  out.String(ColorText(color, text));
}

void WriteGeometry(JsonWriter& out, const RECT& rect) {
  out.Key("x").Int(rect.left);
  out.Key("y").Int(rect.top);
  out.Key("width").Int(rect.Width());
  out.Key("height").Int(rect.Height());
}

void WriteControls(JsonWriter& out, const WindowSystem& windows, HWND root) {
  out.BeginArray();
  for (HWND hwnd : windows.Windows()) {
    if (hwnd == root || windows.TopLevelOf(hwnd) != root) continue;
    const WindowInfo* info = windows.InfoOf(hwnd);
    out.BeginObject();
    out.Key("id").Int(IdOf(info->id));
    out.Key("parent");
    if (info->parent == root) {
      out.Null();
    } else {
      out.Int(IdOf(windows.GetId(info->parent)));
    }
    out.Key("class").String(info->className);
    out.Key("text").String(ShownText(windows, hwnd, *info));
    WriteGeometry(out, info->rect);
    out.Key("enabled").Bool(info->enabled);
    out.Key("visible").Bool(windows.IsWindowVisible(hwnd));
    if (auto* button = windows.ModelOf<ButtonModel>(hwnd)) {
      uint32_t type = button->type(windows, hwnd);
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX)
        out.Key("checked").Bool(button->checked() != 0);
    }
    if (auto* list = windows.ModelOf<ListBoxModel>(hwnd)) {
      out.Key("lines");
      WriteLines(out, list->lines());
      out.Key("selected");
      if (list->selected() < 0) {
        out.Null();
      } else {
        out.Int(list->selected());
      }
    }
    if (auto* combo = windows.ModelOf<ComboBoxModel>(hwnd)) {
      out.Key("lines");
      WriteLines(out, combo->lines());
      out.Key("selected");
      if (combo->selected() < 0) {
        out.Null();
      } else {
        out.Int(combo->selected());
      }
      out.Key("dropped").Bool(combo->dropped());
    }
    if (auto* edit = windows.ModelOf<EditModel>(hwnd)) {
      out.Key("caret").Int(static_cast<int64_t>(edit->caret()));
      out.Key("selection").BeginArray();
      out.Int(static_cast<int64_t>(edit->selectionStart()));
      out.Int(static_cast<int64_t>(edit->selectionEnd()));
      out.EndArray();
      if (edit->multiLine()) {
        // The lines as the control draws them, wrapped at its width.
        out.Key("lines").BeginArray();
        for (std::size_t i = 0; i < edit->lines().size(); ++i) out.String(edit->LineText(i));
        out.EndArray();
        out.Key("firstVisibleLine").Int(static_cast<int64_t>(edit->firstVisibleLine()));
      }
    }
    if (auto* label = windows.ModelOf<StaticModel>(hwnd)) {
      out.Key("textColor");
      if (label->painted()) {
        WriteColor(out, label->textColor());
      } else {
        out.Null();
      }
      out.Key("backColor");
      if (label->painted()) {
        WriteColor(out, label->backColor());
      } else {
        out.Null();
      }
    }
    out.EndObject();
  }
  out.EndArray();
}

// The common Open and Save dialogs as their lists show them: the folder,
// its files and folders, the drives and the file types.
void WriteFileDialogFields(JsonWriter& out, const WindowSystem& windows, HWND dialog) {
  HWND folder = windows.GetDlgItem(dialog, IDC_FOLDER);
  const WindowInfo* info = windows.InfoOf(folder);
  out.Key("folder").String(info ? ShownText(windows, folder, *info) : std::string_view());
  auto lines = [&](std::string_view name, int id) {
    out.Key(name).BeginArray();
    HWND control = windows.GetDlgItem(dialog, id);
    if (auto* list = windows.ModelOf<ListBoxModel>(control))
      for (const std::string& line : list->lines()) out.String(line);
    if (auto* combo = windows.ModelOf<ComboBoxModel>(control))
      for (const std::string& line : combo->lines()) out.String(line);
    out.EndArray();
  };
  lines("files", IDC_FILE_LIST);
  lines("folders", IDC_FOLDER_LIST);
  lines("drives", IDC_DRIVE_LIST);
  lines("filters", IDC_TYPE_LIST);
}

// The help window, a top-level window of its own: its caption and the
// title of the topic it shows; null while none is open.
void WriteHelpField(JsonWriter& out, const WindowSystem& windows) {
  for (HWND hwnd : windows.Windows()) {
    const WindowInfo* info = windows.InfoOf(hwnd);
    if (!info || info->parent || info->className != kHelpClass) continue;
    const auto* topics = windows.ModelOf<ListBoxModel>(windows.GetDlgItem(hwnd, IDC_HELP_TOPICS));
    const bool shown = topics && topics->selected() >= 0 &&
                       static_cast<std::size_t>(topics->selected()) < topics->lines().size();
    out.BeginObject();
    out.Key("caption").String(ShownText(windows, hwnd, *info));
    out.Key("visible").Bool(windows.IsWindowVisible(hwnd));
    out.Key("topic");
    if (shown) {
      out.String(topics->lines()[static_cast<std::size_t>(topics->selected())]);
    } else {
      out.Null();
    }
    out.EndObject();
    return;
  }
  out.Null();
}

// Menu mode at the window's bar: the highlighted bar item, the popup that
// shows (its items' texts) and its highlighted item; null when off.
void WriteMenuField(JsonWriter& out, const WindowSystem& windows, HWND main) {
  const MenuMode& mode = windows.menuMode();
  const Menu* bar = windows.GetMenu(main);
  if (!mode.active() || mode.state().window != main || !bar || mode.state().bar < 0) {
    out.Null();
    return;
  }
  const MenuState& state = mode.state();
  out.BeginObject();
  out.Key("bar").Int(state.bar);
  out.Key("title").String(bar->items[static_cast<std::size_t>(state.bar)].text);
  const MenuItem* popup = mode.OpenPopup();
  out.Key("popup");
  if (popup) {
    out.BeginArray();
    for (const MenuItem& item : popup->items) out.String(item.text);
    out.EndArray();
  } else {
    out.Null();
  }
  const bool highlighted = popup && state.item >= 0;
  out.Key("item");
  if (highlighted) {
    out.Int(state.item);
  } else {
    out.Null();
  }
  out.Key("highlighted");
  if (highlighted) {
    out.String(popup->items[static_cast<std::size_t>(state.item)].text);
  } else {
    out.Null();
  }
  out.EndObject();
}

void WriteDialogField(JsonWriter& out, const WindowSystem& windows) {
  std::vector<HWND> dialogs = OpenDialogs(windows);
  const WindowInfo* info = dialogs.empty() ? nullptr : windows.InfoOf(dialogs.back());
  if (!info) {
    out.Null();
    return;
  }
  HWND open = dialogs.back();
  auto* model = windows.ModelOf<DialogModel>(open);
  out.BeginObject();
  out.Key("template").String(model ? model->templateName() : std::string_view());
  out.Key("caption").String(ShownText(windows, open, *info));
  WriteGeometry(out, info->rect);
  out.Key("controls");
  WriteControls(out, windows, open);
  if (model && IsCommonFileDialog(model->templateName())) WriteFileDialogFields(out, windows, open);
  out.EndObject();
}

void WriteDrawnItem(JsonWriter& out, const DrawnItem& item) {
  out.BeginObject();
  switch (item.kind) {
    case DrawnItem::Kind::Line:
      out.Key("line").BeginArray();
      for (int value : {item.from.x, item.from.y, item.to.x, item.to.y}) out.Int(value);
      out.EndArray();
      out.Key("color");
      WriteColor(out, item.color);
      break;
    case DrawnItem::Kind::Fill:
      out.Key("fill").BeginArray();
      for (int value : {item.rect.left, item.rect.top, item.rect.right, item.rect.bottom})
        out.Int(value);
      out.EndArray();
      out.Key("color");
      WriteColor(out, item.color);
      break;
    case DrawnItem::Kind::Text:
      out.Key("text").String(item.text);
      out.Key("at").BeginArray().Int(item.from.x).Int(item.from.y).EndArray();
      out.Key("color");
      WriteColor(out, item.color);
      out.Key("back");
      WriteColor(out, item.back);
      out.Key("font").String(item.font);
      break;
    case DrawnItem::Kind::Bitmap:
      out.Key("bitmap").String(item.text);
      out.Key("at").BeginArray().Int(item.rect.left).Int(item.rect.top).EndArray();
      out.Key("width").Int(item.rect.Width());
      out.Key("height").Int(item.rect.Height());
      break;
  }
  out.EndObject();
}

}  // namespace

std::string_view ColorText(COLORREF color, char (&text)[8]) {
  static constexpr char kHex[] = "0123456789abcdef";
  text[0] = '#';
  std::size_t at = 1;
  for (uint8_t part : {GetRValue(color), GetGValue(color), GetBValue(color)}) {
    text[at++] = kHex[part >> 4];
    text[at++] = kHex[part & 0xF];
  }
  return std::string_view(text, 7);
}

void WriteWindowField(JsonWriter& out, const WindowSystem& windows, HWND main) {
  const WindowInfo* info = windows.InfoOf(main);
  if (!info) {
    out.Null();
    return;
  }
  out.BeginObject();
  out.Key("caption").String(ShownText(windows, main, *info));
  WriteGeometry(out, info->rect);
  out.Key("visible").Bool(info->visible);
  out.Key("minimized").Bool(info->minimized);
  out.Key("active").Bool(windows.GetActiveWindow() == main);
  HWND focus = windows.GetFocus();
  bool focusInWindow =
      focus && focus != main && windows.IsWindow(focus) && windows.GetParent(focus);
  out.Key("focus");
  if (focusInWindow) {
    out.Int(IdOf(windows.GetId(focus)));
  } else {
    out.Null();
  }
  out.Key("controls");
  WriteControls(out, windows, main);
  out.Key("dialog");
  WriteDialogField(out, windows);
  out.Key("help");
  WriteHelpField(out, windows);
  std::optional<std::string> clipboard = windows.clipboard().Text();
  out.Key("clipboard");
  if (clipboard) {
    out.String(*clipboard);
  } else {
    out.Null();
  }
  out.Key("menu");
  WriteMenuField(out, windows, main);
  out.EndObject();
}

void WriteDrawnField(JsonWriter& out, const WindowSystem& windows,
                     const std::vector<DrawnItem>& drawn) {
  // The windows in the order each first drew, and each one's items in the
  // order drawn: one list of the items by window (counted, then placed), in
  // place of a list for each window.
  std::vector<HWND> order;
  std::vector<std::size_t> windowOf(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    std::size_t at = 0;
    while (at < order.size() && order[at] != drawn[i].window) ++at;
    if (at == order.size()) order.push_back(drawn[i].window);
    windowOf[i] = at;
  }
  std::vector<std::size_t> firstOf(order.size() + 1, 0);
  for (std::size_t at : windowOf) ++firstOf[at + 1];
  for (std::size_t w = 0; w < order.size(); ++w) firstOf[w + 1] += firstOf[w];
  std::vector<std::size_t> byWindow(drawn.size());
  {
    std::vector<std::size_t> next(firstOf.begin(), firstOf.end() - 1);
    for (std::size_t i = 0; i < drawn.size(); ++i) byWindow[next[windowOf[i]]++] = i;
  }
  out.BeginArray();
  for (std::size_t w = 0; w < order.size(); ++w) {
    const WindowInfo* info = windows.InfoOf(order[w]);
    out.BeginObject();
    out.Key("id");
    if (info && info->parent) {
      out.Int(IdOf(info->id));
    } else {
      out.Null();
    }
    out.Key("class").String(info ? std::string_view(info->className) : std::string_view());
    out.Key("items").BeginArray();
    for (std::size_t k = firstOf[w]; k < firstOf[w + 1]; ++k)
      WriteDrawnItem(out, drawn[byWindow[k]]);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

}  // namespace corvane
