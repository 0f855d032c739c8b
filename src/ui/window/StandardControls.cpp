#include "ui/window/StandardControls.h"

#include <memory>

#include "platform/text/AsciiCase.h"
#include "ui/window/ButtonControl.h"
#include "ui/window/ComboBoxControl.h"
#include "ui/window/EditControl.h"
#include "ui/window/ListBoxControl.h"
#include "ui/window/StaticControl.h"

namespace corvane {
namespace {

unsigned char Folded(char c) {
  return static_cast<unsigned char>(LowerAscii(c));
}

template <class Model>
std::unique_ptr<ControlModel> Make(uint32_t style) {
  return std::make_unique<Model>(style);
}

void Register(WindowSystem& windows, const char* name, UINT classStyle,
              WindowSystem::ModelFactory factory) {
  WNDCLASS wc;
  wc.style = classStyle;
  wc.hCursor = "IDC_ARROW";
  wc.lpszClassName = name;
  windows.RegisterControlClass(std::move(wc), factory);
}

}  // namespace

int Lstrcmpi(std::string_view a, std::string_view b) {
  std::size_t count = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char x = Folded(a[i]);
    unsigned char y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lstrcmpi(text.substr(0, prefix.size()), prefix) == 0;
}

int SortedPlaceOf(const std::vector<std::string>& lines, std::string_view line) {
  const auto count = static_cast<int>(lines.size());
  int at = 0;
  while (at < count && Lstrcmpi(lines[static_cast<std::size_t>(at)], line) <= 0) ++at;
  return at;
}

int FindLineStartingWith(const std::vector<std::string>& lines, std::string_view prefix,
                         int start) {
  const auto count = static_cast<int>(lines.size());
  for (int step = 1; step <= count; ++step) {
    const int index = ((start < 0 ? -1 : start) + step) % count;
    if (StartsWithIgnoringCase(lines[static_cast<std::size_t>(index)], prefix)) return index;
  }
  return -1;
}

void RegisterStandardControls(WindowSystem& windows) {
  // The standard classes draw with their parent's clipping (CS_PARENTDC).
  Register(windows, "edit", CS_PARENTDC | CS_DBLCLKS, &Make<EditModel>);
  Register(windows, "listbox", CS_PARENTDC | CS_DBLCLKS, &Make<ListBoxModel>);
  Register(windows, "combobox", CS_PARENTDC | CS_DBLCLKS, &Make<ComboBoxModel>);
  Register(windows, "button", CS_PARENTDC, &Make<ButtonModel>);
  Register(windows, "Static", CS_PARENTDC, &Make<StaticModel>);
}

}  // namespace corvane
