// The batch protocol's requests of the window: text, key, click, menu,
// select, dblclick, activate, deactivate. Each goes through UserInput, as a
// user's input would.

#include <array>
#include <optional>

#include "ui/batch/BatchFrontend.h"
#include "ui/dialogs/CommonFileDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/window/Dialog.h"
#include "ui/window/KeyNames.h"
#include "ui/window/UserInput.h"

namespace corvane {
namespace {

std::optional<int> IntegerField(const JsonValue& request, std::string_view name) {
  const JsonValue* field = request.Find(name);
  if (!field || !field->IsNumber()) return std::nullopt;
  double value = field->AsNumber();
  if (value != static_cast<double>(static_cast<int>(value))) return std::nullopt;
  return static_cast<int>(value);
}

constexpr std::string_view kNoFileDialog = "no common Open or Save dialog is open";

// The answer to the open common dialog: a file name typed into its name box
// and OK, or Cancel.
InputResult CarryFileRequest(UserActions& host, const JsonValue& request) {
  MainWindow* main = host.Window();
  if (!main) return Error{std::string(kBatchNoWindow)};
  WindowSystem& windows = main->windows();
  std::vector<HWND> dialogs = OpenDialogs(windows);
  DialogModel* model = dialogs.empty() ? nullptr : DialogOf(windows, dialogs.back());
  if (!model || !IsCommonFileDialog(model->templateName()))
    return Error{std::string(kNoFileDialog)};
  HWND dialog = dialogs.back();
  UserInput input(windows);
  const JsonValue* cancel = request.Find("cancel");
  const JsonValue* name = request.Find("name");
  if (cancel && !name) {
    if (!cancel->IsBool() || !cancel->AsBool())
      return Error{std::string(kBatchBadField) + "cancel"};
    return input.Click(windows.GetDlgItem(dialog, IDCANCEL));
  }
  if (!name || cancel || !name->IsString()) return Error{std::string(kBatchBadField) + "name"};
  if (InputResult given =
          input.SetText(windows.GetDlgItem(dialog, IDC_FILE_NAME), name->AsString());
      !given)
    return given;
  return input.Click(windows.GetDlgItem(dialog, IDOK));
}

}  // namespace

InputResult BatchFrontend::CarryWindowRequest(UserActions& host, std::string_view type,
                                              const JsonValue& request) {
  static constexpr std::array<std::string_view, 8> kWindowTypes = {
      "text", "key", "click", "menu", "select", "dblclick", "activate", "deactivate"};
  bool known = false;
  for (std::string_view windowType : kWindowTypes) known = known || windowType == type;
  if (type == "file") return CarryFileRequest(host, request);
  if (!known) return Error{std::string(kBatchUnknownType) + std::string(type)};

  MainWindow* main = host.Window();
  if (!main) return Error{std::string(kBatchNoWindow)};
  WindowSystem& windows = main->windows();
  UserInput input(windows);
  if (type == "activate") return input.Activate(main->hwnd());
  if (type == "deactivate") {
    input.Deactivate();
    return Done{};
  }

  std::optional<int> id = IntegerField(request, "id");
  if (!id) return Error{std::string(kBatchBadField) + "id"};
  if (type == "menu") return input.ChooseMenu(main->hwnd(), *id);

  // The open dialog's controls, else the main window's.
  std::vector<HWND> dialogs = OpenDialogs(windows);
  HWND root = dialogs.empty() ? main->hwnd() : dialogs.back();
  HWND control = windows.FindDescendant(root, *id);
  if (!control) return Error{"there is no control " + std::to_string(*id)};

  if (type == "text") {
    const JsonValue* text = request.Find("text");
    if (!text || !text->IsString()) return Error{std::string(kBatchBadField) + "text"};
    return input.SetText(control, text->AsString());
  }
  if (type == "key") {
    const JsonValue* c = request.Find("char");
    const JsonValue* vkey = request.Find("vkey");
    bool alt = false;
    if (const JsonValue* field = request.Find("alt")) {
      if (!field->IsBool()) return Error{std::string(kBatchBadField) + "alt"};
      alt = field->AsBool();
    }
    if (c && c->IsString() && c->AsString().size() == 1 && !vkey)
      return input.Char(control, c->AsString()[0], alt);
    if (vkey && vkey->IsString() && !c) {
      KeyModifiers modifiers;
      for (auto [name, held] : {std::pair<std::string_view, bool*>{"shift", &modifiers.shift},
                                {"ctrl", &modifiers.control},
                                {"alt", &modifiers.alt}}) {
        const JsonValue* field = request.Find(name);
        if (!field) continue;
        if (!field->IsBool()) return Error{std::string(kBatchBadField) + std::string(name)};
        *held = field->AsBool();
      }
      if (std::optional<WPARAM> key = VirtualKeyNamed(vkey->AsString()))
        return input.KeyStroke(control, *key, modifiers);
      return Error{std::string(kBatchBadField) + "vkey"};
    }
    return Error{std::string(kBatchBadField) + "char"};
  }
  if (type == "click") return input.Click(control);
  if (type == "select") {
    std::optional<int> index = IntegerField(request, "index");
    if (!index) return Error{std::string(kBatchBadField) + "index"};
    return input.Select(control, *index);
  }
  return input.DoubleClick(control);
}

}  // namespace corvane
