// The Settings dialog's controls from the settings and back.

#include <gtest/gtest.h>

#include "settings/SettingsStore.h"
#include "ui/dialogs/SettingsForm.h"

namespace corvane {
namespace {

TEST(SettingsFormTest, ShowsTheSettingsInMemory) {
  struct Case {
    const char* autowin;
    const char* startup;
    const char* pathStyle;  // as stored; the value is what the load makes of it
    const char* onOff;      // Invalid, Redundant, LowerCase and ExitWarning
    int autowinButton, startupButton, styleButton;
    bool checked;  // 114, 115, 1019; 111 is the opposite
  };
  for (const Case& c : {
           Case{"insert", "Norm", "DOS", "on", IDC_AUTOWIN_INSERT, IDC_STARTUP_NORMAL,
                IDC_STYLE_DOS, true},
           Case{"Add", "Mini", "list", "OFF", IDC_AUTOWIN_ADD, IDC_STARTUP_MIN, IDC_STYLE_COLUMNS,
                false},
           Case{"REPLACE", "hidd", "col", "On", IDC_AUTOWIN_REPLACE, IDC_STARTUP_HIDDEN,
                IDC_STYLE_LIST, true},
           Case{"OFF", "Hi", "Wide", "x", IDC_AUTOWIN_OFF, IDC_STARTUP_NORMAL, IDC_STYLE_DOS,
                false},
       }) {
    SettingsStore settings;
    settings.autowinPth = c.autowin;
    settings.startupMode = c.startup;
    settings.pathStyle = c.pathStyle;
    settings.invalid = settings.redundant = settings.lowerCase = c.onOff;
    settings.exitWarning = c.checked ? "ON" : "off";
    const SettingsForm form = FormFromSettings(settings);
    EXPECT_EQ(form.autowin, c.autowinButton) << c.autowin;
    EXPECT_EQ(form.startup, c.startupButton) << c.startup;
    EXPECT_EQ(form.pathStyle, c.styleButton) << c.pathStyle;
    EXPECT_EQ(form.validity, c.checked);
    EXPECT_EQ(form.redundancy, c.checked);
    EXPECT_EQ(form.lowerCase, c.checked);
    EXPECT_EQ(form.noExitWarning, !c.checked) << "ExitWarning 'off' checks 111";
    EXPECT_EQ(settings.startupMode, c.startup) << "the held text is not cut";
  }
}

TEST(SettingsFormTest, StoresWhatTheControlsSay) {
  struct Case {
    int autowinButton, startupButton, styleButton;
    bool checked;
    const char* autowin;
    const char* startup;
    const char* pathStyle;
    int16_t styleValue;
  };
  for (const Case& c : {
           Case{IDC_AUTOWIN_INSERT, IDC_STARTUP_NORMAL, IDC_STYLE_DOS, true, "INSERT", "Normal",
                "DOS", 0},
           Case{IDC_AUTOWIN_ADD, IDC_STARTUP_MIN, IDC_STYLE_LIST, false, "ADD", "Min", "COL", 2},
           Case{IDC_AUTOWIN_REPLACE, IDC_STARTUP_HIDDEN, IDC_STYLE_COLUMNS, true, "REPLACE",
                "Hidden", "LIST", 1},
           Case{IDC_AUTOWIN_OFF, IDC_STARTUP_NORMAL, IDC_STYLE_DOS, false, "OFF", "Normal", "DOS",
                0},
       }) {
    SettingsForm form;
    form.defaultDirectory = "C:\\" + std::string(200, 'D');
    form.undoBuffer = "12345678901";
    form.editor = std::string(50, 'E');
    form.autowin = c.autowinButton;
    form.startup = c.startupButton;
    form.pathStyle = c.styleButton;
    form.validity = form.redundancy = form.lowerCase = form.noExitWarning = c.checked;
    SettingsStore settings;
    ApplyForm(form, settings);
    EXPECT_EQ(settings.autowinPth, c.autowin);
    EXPECT_EQ(settings.startupMode, c.startup);
    EXPECT_EQ(settings.pathStyle, c.pathStyle);
    EXPECT_EQ(settings.PathStyleValue(), c.styleValue) << "loads back the same";
    const std::string on = c.checked ? "ON" : "OFF";
    EXPECT_EQ(settings.invalid, on);
    EXPECT_EQ(settings.redundant, on);
    EXPECT_EQ(settings.lowerCase, on);
    EXPECT_EQ(settings.exitWarning, c.checked ? "OFF" : "ON");
    EXPECT_EQ(settings.defaultDirectory.size(), 127u);
    EXPECT_EQ(settings.undoBuffer, "123456789");
    EXPECT_EQ(settings.editor.size(), 39u);
  }
}

}  // namespace
}  // namespace corvane
