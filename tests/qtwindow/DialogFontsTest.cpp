// The dialogs' fonts in the real window: every control draws with the font
// its dialog was laid out in, that font shows in the face asked for, and
// every text of every dialog fits its control as on Windows 3.1.
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include "qtwindow/WindowFixture.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/CommonFileDialog.h"
#include "ui/dialogs/FileActions.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/UndoDialog.h"
#include "ui/qt/QtFonts.h"
#include "ui/window/Dialog.h"
#include "ui/window/MessageBox.h"

namespace corvane::testing {
namespace {

// The room a control's text needs besides the text: the check box's box
// or the radio button's circle and the gap after it, a push button's frame.
int DecorationWidth(const QWidget& widget) {
  const QStyle& style = *widget.style();
  if (qobject_cast<const QCheckBox*>(&widget))
    return style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget) +
           style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &widget);
  if (qobject_cast<const QRadioButton*>(&widget))
    return style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &widget) +
           style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &widget);
  if (qobject_cast<const QPushButton*>(&widget))
    return 2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
  return 0;
}

// The text a control shows, or none for those whose text is the user's.
std::optional<QString> ShownText(const QWidget& widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
  if (auto* label = qobject_cast<const QLabel*>(&widget); label && label->pixmap().isNull())
    return label->text();
  return std::nullopt;
}

// Each control of the dialog: its font is the dialog's, shows in the face
// asked for, and its text fits it in that font.
void ExpectFontsAndTextsFit(QtWindowFrontend& frontend, WindowSystem& windows, HWND dialog) {
  DialogModel* model = DialogOf(windows, dialog);
  ASSERT_NE(model, nullptr);
  SCOPED_TRACE(model->templateName());
  const QFont asked = DialogFont(model->faceName(), model->pointSize());
  const FontFace& face = model->faceName() == "System" ? SystemFace() : DialogFace();
  for (HWND control : windows.Children(dialog)) {
    QWidget* widget = frontend.WidgetOf(control);
    ASSERT_NE(widget, nullptr);
    const QFont font = widget->font();
    SCOPED_TRACE(windows.GetWindowText(control));
    EXPECT_TRUE(ShowsInFace(font, face)) << QFontInfo(font).family().toStdString() << " "
                                         << QFontInfo(font).styleName().toStdString();
    EXPECT_EQ(QFontInfo(font).pixelSize(), asked.pixelSize());
    const DialogUnits measured = MeasureUnits(font);
    EXPECT_EQ(measured.x, model->units().x);
    EXPECT_EQ(measured.y, model->units().y);

    std::optional<QString> text = ShownText(*widget);
    if (!text || text->isEmpty()) continue;
    // Its widest line, and its lines as high as the font's line is.
    const QFontMetrics metrics(font);
    const int width = metrics.size(Qt::TextShowMnemonic, *text).width();
    const int lines = static_cast<int>(text->count(QLatin1Char('\n'))) + 1;
    EXPECT_LE(width + DecorationWidth(*widget), widget->width()) << text->toStdString();
    EXPECT_LE((lines - 1) * metrics.lineSpacing() + metrics.height(), widget->height())
        << text->toStdString();
  }
}

class DialogFontsTest : public WindowFixture {
 protected:
  // Once the next dialog shows: checks it, then answers it; the answers
  // that open another dialog come before the checks of that one.
  using Answer = std::function<void(HWND)>;
  void CheckThenAnswer(std::vector<Answer> answers) {
    if (answers.empty()) return;
    QTimer::singleShot(0, [this, answers] {
      std::vector<HWND> dialogs = OpenDialogs(Windows());
      ASSERT_FALSE(dialogs.empty());
      HWND dialog = dialogs.back();
      checked.push_back(DialogOf(Windows(), dialog)->templateName());
      ExpectFontsAndTextsFit(*frontend, Windows(), dialog);
      CheckThenAnswer({answers.begin() + 1, answers.end()});
      answers.front()(dialog);
    });
  }
  Answer Click(int id) {
    return [this, id](HWND dialog) {
      QWidget* button = frontend->WidgetOf(Windows().GetDlgItem(dialog, id));
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    };
  }
  Answer ChooseFile(std::string name) {
    return [this, name](HWND dialog) {
      frontend->Input([&](UserInput& input) {
        return input.SetText(Windows().GetDlgItem(dialog, IDC_FILE_NAME), name);
      });
      Click(IDOK)(dialog);
    };
  }
  void ChooseMenu(int id) {
    frontend->Input([&](UserInput& input) { return input.ChooseMenu(Main().hwnd(), id); });
  }

  std::vector<std::string> checked;  // the templates of the dialogs checked
};

TEST_F(DialogFontsTest, EveryTextOfEveryDialogFitsItsControlInTheDialogsFont) {
  Start();
  app->EnterCommand("-C:\\UTIL");

  CheckThenAnswer({Click(IDCANCEL)});
  ChooseMenu(CMD_SETTINGS);
  CheckThenAnswer({Click(IDCANCEL)});
  QTest::keyClick(Widget(ID_COMMANDEDIT), Qt::Key_U, Qt::AltModifier);
  CheckThenAnswer({ChooseFile("AUTOWIN.PTH"), Click(IDCANCEL)});
  ChooseMenu(CMD_OPEN);
  CheckThenAnswer({Click(IDCANCEL)});
  ChooseMenu(CMD_SAVE);
  CheckThenAnswer({Click(IDOK)});
  ChooseMenu(CMD_ABOUT);
  CheckThenAnswer({Click(IDCANCEL)});
  ChooseMenu(CMD_EXIT);

  EXPECT_EQ(checked, (std::vector<std::string>{
                         std::string(kOptionsTemplate), std::string(kUndoTemplate),
                         std::string(kCommonOpenTemplate), std::string(kOpenFileTemplate),
                         std::string(kCommonSaveTemplate), std::string(kAboutTemplate),
                         std::string(kMessageBoxTemplate)}));
  EXPECT_TRUE(OpenDialogs(Windows()).empty());
  EXPECT_FALSE(app->Exited());
}

// The faces scripts/install-deps.sh installs are the ones taken.
TEST_F(DialogFontsTest, TheFontsShowInTheFacesOfThePackagesInstalled) {
  EXPECT_STREQ(SystemFace().family, "DejaVu Sans");
  EXPECT_STREQ(SystemFace().styleName, "Condensed");
  EXPECT_STREQ(DialogFace().family, "Nimbus Sans");
  EXPECT_TRUE(ShowsInFace(SystemFont(), SystemFace()));
  EXPECT_TRUE(ShowsInFace(DialogFont("MS Sans Serif", 8), DialogFace()));
  // The units of Windows' system font, and the width of 8-point
  // "MS Sans Serif".
  EXPECT_EQ(MeasureUnits(SystemFont()).x, 8);
  EXPECT_EQ(MeasureUnits(SystemFont()).y, 16);
  EXPECT_EQ(MeasureUnits(DialogFont("MS Sans Serif", 8)).x, 6);
}

// A face whose family or style is not installed is passed over for the
// next, as where fonts-dejavu-extra or fonts-urw-base35 is missing.
TEST_F(DialogFontsTest, AFaceThatIsNotInstalledIsPassedOverForTheNext) {
  constexpr FontFace kFaces[] = {
      {"Corvane No Such Face", QFont::Unstretched, "Regular", 10, QFont::SansSerif},
      {"DejaVu Sans Mono", QFont::SemiCondensed, "Condensed", 10, QFont::Monospace},
      {"DejaVu Sans", QFont::Unstretched, "Book", 9, QFont::SansSerif},
  };
  EXPECT_EQ(&FirstInstalled(kFaces), &kFaces[2]);
  EXPECT_EQ(&FirstInstalled(std::span(kFaces, 2)), &kFaces[1]);
}

}  // namespace
}  // namespace corvane::testing
