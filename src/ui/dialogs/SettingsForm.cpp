#include "ui/dialogs/SettingsForm.h"

#include "platform/text/AsciiCase.h"
#include "settings/SettingsStore.h"

namespace corvane {
namespace {

constexpr std::string_view kOn = "ON";
constexpr std::string_view kOff = "OFF";

std::string Cut(const std::string& text, std::size_t room) {
  return text.substr(0, room);
}

std::string OnOff(bool on) {
  return std::string(on ? kOn : kOff);
}

}  // namespace

SettingsForm FormFromSettings(const SettingsStore& settings) {
  SettingsForm form;
  form.defaultDirectory = settings.defaultDirectory;
  form.undoBuffer = settings.undoBuffer;
  form.editor = settings.editor;

  if (EqualsIgnoringCase(settings.autowinPth, "INSERT")) {
    form.autowin = IDC_AUTOWIN_INSERT;
  } else if (EqualsIgnoringCase(settings.autowinPth, "ADD")) {
    form.autowin = IDC_AUTOWIN_ADD;
  } else if (EqualsIgnoringCase(settings.autowinPth, "REPLACE")) {
    form.autowin = IDC_AUTOWIN_REPLACE;
  } else {
    form.autowin = IDC_AUTOWIN_OFF;
  }

  // Only the first three characters of StartupMode count; the held text
  // itself stays as it is, so that Cancel leaves it untouched.
  const std::string startup = settings.startupMode.substr(0, 3);
  if (EqualsIgnoringCase(startup, "Min")) {
    form.startup = IDC_STARTUP_MIN;
  } else if (EqualsIgnoringCase(startup, "Hid")) {
    form.startup = IDC_STARTUP_HIDDEN;
  } else {
    form.startup = IDC_STARTUP_NORMAL;
  }

  // Value 1 is the column style, shown as "Columns"; value 2, one
  // directory a line, is shown as "List".
  switch (settings.PathStyleValue()) {
    case 1:
      form.pathStyle = IDC_STYLE_COLUMNS;
      break;
    case 2:
      form.pathStyle = IDC_STYLE_LIST;
      break;
    default:
      form.pathStyle = IDC_STYLE_DOS;
      break;
  }

  form.validity = EqualsIgnoringCase(settings.invalid, kOn);
  form.redundancy = EqualsIgnoringCase(settings.redundant, kOn);
  form.lowerCase = EqualsIgnoringCase(settings.lowerCase, kOn);
  form.noExitWarning = EqualsIgnoringCase(settings.exitWarning, kOff);
  return form;
}

void ApplyForm(const SettingsForm& form, SettingsStore& settings) {
  settings.defaultDirectory = Cut(form.defaultDirectory, kDefaultDirectoryRoom);
  settings.undoBuffer = Cut(form.undoBuffer, kUndoBufferRoom);
  settings.editor = Cut(form.editor, kEditorRoom);

  switch (form.autowin) {
    case IDC_AUTOWIN_INSERT:
      settings.autowinPth = "INSERT";
      break;
    case IDC_AUTOWIN_ADD:
      settings.autowinPth = "ADD";
      break;
    case IDC_AUTOWIN_REPLACE:
      settings.autowinPth = "REPLACE";
      break;
    default:
      settings.autowinPth = "OFF";
      break;
  }

  settings.invalid = OnOff(form.validity);
  settings.redundant = OnOff(form.redundancy);
  settings.lowerCase = OnOff(form.lowerCase);
  settings.exitWarning = OnOff(!form.noExitWarning);

  if (form.startup == IDC_STARTUP_NORMAL) {
    settings.startupMode = "Normal";
  } else if (form.startup == IDC_STARTUP_MIN) {
    settings.startupMode = "Min";
  } else {
    settings.startupMode = "Hidden";
  }

  // The stored keyword is the one the load maps back to the same value.
  if (form.pathStyle == IDC_STYLE_DOS) {
    settings.pathStyle = "DOS";
  } else if (form.pathStyle == IDC_STYLE_LIST) {
    settings.pathStyle = "COL";
  } else {
    settings.pathStyle = "LIST";
  }
}

}  // namespace corvane
