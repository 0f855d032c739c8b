// The whole main window of a running program, driven through the batch
// protocol's window requests in this process: the mode switch, SET mode's
// variable list, the keys of the edit box and the list, the activation, and
// the requests that a user could not make.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/window/StandardControls.h"

namespace corvane::testing {
namespace {

// One Application runs against a fresh AppMachine, and the tests talk to it in request lines.
// Handle keeps the reply in last, and the accessors read that reply and not the live program, so
// they show the state as of the latest request.
class MainWindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application is made here and not in a constructor, so that a derived fixture can fill
    // words before it calls this SetUp.
    app = std::make_unique<Application>(
        batch, ApplicationOptions{machine.folder(), words, "corvane", nullptr});
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // running program.
    ASSERT_EQ(app->Start(), Application::StartOutcome::Running);
    // The start-up has no request line of its own. Its result is fetched here, so that a test can
    // read last before its first Handle.
    last = batch.Result(*app);
    batch.ResetEvents();  // as the loop does once the start-up result is written
  }

  // The reply is returned as a copy. References that Control gave out point into last and must not
  // be used after the next Handle.
  JsonValue Handle(std::string_view line) {
    last = batch.HandleLine(*app, *app, line);
    return last;
  }
  // The first control of the main window with the id, as the last result
  // shows it.
  const JsonValue& Control(int id, std::string_view text = {}) {
    // Ids are not unique: several labels share id 108, and the text tells them apart. Without a
    // text the first control with the id is taken.
    for (const JsonValue& control : last.Find("window")->Find("controls")->Items()) {
      if (control.Find("id")->AsNumber() != id) continue;
      if (!text.empty() && control.Find("text")->AsString() != text) continue;
      return control;
    }
    // The failure is recorded but does not end the test, and last is returned because the function
    // must give back a reference to something that still lives.
    ADD_FAILURE() << "no control " << id;
    return last;
  }
  bool Enabled(int id, std::string_view text = {}) {
    return Control(id, text).Find("enabled")->AsBool();
  }
  std::string Text(int id) { return Control(id).Find("text")->AsString(); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const JsonValue& line : Control(130).Find("lines")->Items())
      lines.push_back(line.AsString());
    return lines;
  }
  // -1 stands for the null of a list without a selection, and is no index that a select request
  // could carry.
  int Selected() {
    const JsonValue* selected = Control(130).Find("selected");
    return selected->IsNull() ? -1 : static_cast<int>(selected->AsNumber());
  }
  // A control's id as a number, or null while no control has the focus.
  JsonValue Focus() { return *last.Find("window")->Find("focus"); }
  std::vector<std::string> Environment() {
    std::vector<std::string> strings;
    for (const JsonValue& s : last.Find("environment")->Items()) strings.push_back(s.AsString());
    return strings;
  }
  // The value of the first string of the master block with the name.
  std::string Value(std::string_view name) {
    // The equals sign is part of the prefix, so PATH looks for "PATH=" and returns what follows
    // from character 5 on; a name that merely begins with PATH does not match. Case counts.
    for (const std::string& s : Environment())
      if (s.rfind(std::string(name) + "=", 0) == 0) return s.substr(name.size() + 1);
    // Tells a name that is missing from one whose value is empty.
    return "(none)";
  }
  // The index of the first line with this prefix, in the form the select request takes it, or -1.
  // Case counts here too.
  int LineOf(std::string_view start) {
    std::vector<std::string> lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // An empty string means that the request was accepted, since a reply without an error has no
  // such field.
  std::string Error() {
    const JsonValue* error = last.Find("error");
    return error ? error->AsString() : std::string();
  }

  AppMachine machine;
  BatchFrontend batch;
  std::vector<std::string> words;
  // Members are destroyed in reverse order, so the application goes while the front end and the
  // machine it was given still exist.
  std::unique_ptr<Application> app;
  JsonValue last;
};

TEST_F(MainWindowProgramTest, TheWindowFieldShowsTheWindowAfterStartUp) {
  const JsonValue& window = *last.Find("window");
  EXPECT_EQ(window.Find("caption")->AsString(), "Corvane v1.31");
  EXPECT_EQ(window.Find("x")->AsNumber(), 104);
  EXPECT_EQ(window.Find("width")->AsNumber(), 486);
  EXPECT_EQ(window.Find("height")->AsNumber(), 390);
  EXPECT_TRUE(window.Find("active")->AsBool());
  EXPECT_EQ(Focus().AsNumber(), 122);
  EXPECT_TRUE(window.Find("dialog")->IsNull());
  // The buttons of the bar are grandchildren: their parent is the bar (id 0).
  EXPECT_EQ(Control(2003).Find("parent")->AsNumber(), 0);
  EXPECT_TRUE(Control(122).Find("parent")->IsNull());
  // The start-up paint drew the frames.
  std::string drawn = WriteJson(*last.Find("drawn"));
  EXPECT_NE(drawn.find(R"({"id":null,"class":"CorvaneWClass","items":[{"fill":[0,0,484,351],)"
                       R"("color":"#c0c0c0"},{"line":[483,1,483,350],"color":"#808080"})"),
            std::string::npos)
      << drawn;
  EXPECT_NE(drawn.find(R"({"bitmap":"STATUSLOGO","at":[3,10],"width":176,"height":15})"),
            std::string::npos);
  // Nothing is drawn again while nothing changes.
  Handle(R"({"type":"key","id":122,"char":"x"})");
  EXPECT_EQ(Text(122), "x");
  // The class name alone is searched for, so a repaint of the main window with any items at all
  // would be noticed.
  EXPECT_EQ(WriteJson(*last.Find("drawn")).find("CorvaneWClass"), std::string::npos);
}

// Five ids of their own and three labels that share id 108 make the eight windows. The switch is
// made once by a click and once back by Alt+M from the edit box.
TEST_F(MainWindowProgramTest, TheModeSwitchDisablesEightWindowsAndGivesThemBack) {
  Handle(R"({"type":"click","id":2003})");
  EXPECT_EQ(last.Find("mode")->AsString(), "SET");
  EXPECT_EQ(Text(2004), "SET");
  EXPECT_EQ(Text(2001), "Del Variable");
  for (int id : {2000, 2002, 105, 104, 103}) EXPECT_FALSE(Enabled(id)) << id;
  for (const char* label : {"PathSize", "MaxPath", "NumDirs"})
    EXPECT_FALSE(Enabled(108, label)) << label;
  for (int id : {2001, 2003, 107, 106}) EXPECT_TRUE(Enabled(id)) << id;
  // These two labels have id 108 as well and stay enabled, so the switch has to pick its windows
  // one by one and not by id.
  for (const char* label : {"EnvSize", "EnvFree"}) EXPECT_TRUE(Enabled(108, label)) << label;
  EXPECT_TRUE(Control(130).Find("visible")->AsBool());
  std::vector<std::string> lines = Lines();
  std::vector<std::string> sorted = Environment();
  // The list has one line for each string of the master block, in its own sorted order.
  EXPECT_EQ(lines.size(), sorted.size());
  // is_sorted wants a strict order, hence the "less than 0"; two lines that compare equal still
  // pass.
  EXPECT_TRUE(std::is_sorted(
      lines.begin(), lines.end(),
      [](const std::string& a, const std::string& b) { return Lstrcmpi(a, b) < 0; }));
  EXPECT_EQ(Focus().AsNumber(), 122);

  Handle(R"({"type":"key","id":122,"char":"m","alt":true})");
  EXPECT_EQ(last.Find("mode")->AsString(), "PATH");
  EXPECT_EQ(Text(2001), "Del Redundant");
  EXPECT_EQ(Text(2004), "PATH");
  for (int id : {2000, 2002, 105, 104, 103}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(Control(130).Find("visible")->AsBool());
  // Going back to PATH mode writes the current path to the transcript.
  EXPECT_NE(last.Find("transcript")->AsString().find("C:\\A;C:\\B;C:\\DOS"), std::string::npos);
  // The mode label is cyan on blue in both modes.
  EXPECT_EQ(Control(2004).Find("textColor")->AsString(), "#00ffff");
  EXPECT_EQ(Control(2004).Find("backColor")->AsString(), "#0000ff");
}

TEST_F(MainWindowProgramTest, AnAssignmentSelectsItsLineAndDelVariableRemovesTheSelectedOne) {
  Handle(R"({"type":"mode"})");
  // A request that is no JSON object is taken as a typed command. The name is put in capitals and
  // the value keeps its case: path=c:\dos becomes PATH=c:\dos.
  Handle("path=c:\\dos");
  ASSERT_EQ(Error(), "");
  EXPECT_EQ(Selected(), LineOf("PATH=c:\\dos"));
  EXPECT_EQ(Text(122), "");

  // The index is looked up at this moment, because the place of a line in the sorted list depends
  // on what else is in the environment.
  Handle(R"({"type":"select","id":130,"index":)" + std::to_string(LineOf("TEMP=")) + "}");
  Handle(R"({"type":"click","id":2001})");
  EXPECT_EQ(LineOf("TEMP="), -1);
  EXPECT_EQ(Value("TEMP"), "(none)");
  EXPECT_EQ(Text(122), "");
  EXPECT_EQ(Focus().AsNumber(), 122);

  // With no line selected Del Variable does nothing and says nothing.
  ASSERT_EQ(Selected(), -1);
  std::vector<std::string> before = Environment();
  // Alt+R in SET mode goes on to the menu, which has no R: a beep, and no
  // menu opens.
  Handle(R"({"type":"key","id":122,"char":"r","alt":true})");
  EXPECT_EQ(WriteJson(*last.Find("beeps")), R"(["ok"])");
  EXPECT_TRUE(last.Find("window")->Find("menu")->IsNull());
  Handle(R"({"type":"click","id":2001})");
  EXPECT_EQ(Environment(), before);
  EXPECT_TRUE(last.Find("boxes")->Items().empty());
  // Beeps belong to a single request: the one Alt+R made above is no longer in this result.
  EXPECT_TRUE(last.Find("beeps")->Items().empty());
}

TEST_F(MainWindowProgramTest, DoubleClickAndEnterCopyTheLineEscapeAndTabGoBack) {
  Handle(R"({"type":"mode"})");
  // Below the last line with nothing selected: the edit box keeps its text.
  Handle(R"({"type":"text","id":122,"text":"kept"})");
  Handle(R"({"type":"dblclick","id":130})");
  EXPECT_EQ(Text(122), "kept");

  int comspec = LineOf("COMSPEC=");
  Handle(R"({"type":"select","id":130,"index":)" + std::to_string(comspec) + "}");
  // Selecting a line moves the focus to the list, and copying the line moves it back to the edit
  // box.
  EXPECT_EQ(Focus().AsNumber(), 130);
  Handle(R"({"type":"dblclick","id":130})");
  EXPECT_EQ(Text(122), "COMSPEC=C:\\DOS\\COMMAND.COM");
  EXPECT_EQ(Focus().AsNumber(), 122);

  Handle(R"({"type":"key","id":122,"vkey":"ESCAPE"})");
  EXPECT_EQ(Text(122), "");
  Handle(R"({"type":"key","id":122,"vkey":"TAB"})");
  EXPECT_EQ(Focus().AsNumber(), 130);
  // Neither Escape in the edit box nor Tab touched the selection, so Enter copies the same line
  // again without a new select.
  Handle(R"({"type":"key","id":130,"vkey":"RETURN"})");
  EXPECT_EQ(Text(122), "COMSPEC=C:\\DOS\\COMMAND.COM");
  EXPECT_EQ(Focus().AsNumber(), 122);
  // Escape sent to the list empties the edit box, not the list's selection alone, and leaves the
  // focus in the edit box.
  Handle(R"({"type":"key","id":130,"vkey":"ESCAPE"})");
  EXPECT_EQ(Text(122), "");
  EXPECT_EQ(Focus().AsNumber(), 122);
  Handle(R"({"type":"key","id":130,"vkey":"TAB"})");
  EXPECT_EQ(Focus().AsNumber(), 122);
}

TEST_F(MainWindowProgramTest, TheEditBoxKeysInPathMode) {
  // In a raw string both backslashes reach the JSON parser, which makes one of them; the ordinary
  // strings that the results are compared with double theirs for C++.
  Handle(R"({"type":"text","id":122,"text":"+C:\\TEMP"})");
  // PATH mode hides the list, so Tab has nowhere to go, unlike in SET mode.
  Handle(R"({"type":"key","id":122,"vkey":"TAB"})");
  EXPECT_EQ(Focus().AsNumber(), 122);
  EXPECT_EQ(Text(122), "+C:\\TEMP");
  Handle(R"({"type":"key","id":122,"vkey":"RETURN"})");
  EXPECT_EQ(Text(122), "");
  // The newest command stands first in the undo list: entry 0 is +C:\TEMP here, then /D after
  // Alt+R and /C after Alt+I.
  EXPECT_EQ(last.Find("undo")->Items()[0].Find("command")->AsString(), "+C:\\TEMP");
  Handle(R"({"type":"key","id":122,"char":"R","alt":true})");
  EXPECT_EQ(last.Find("undo")->Items()[0].Find("command")->AsString(), "/D");
  Handle(R"({"type":"key","id":122,"char":"i","alt":true})");
  EXPECT_EQ(last.Find("undo")->Items()[0].Find("command")->AsString(), "/C");
  Handle(R"({"type":"text","id":122,"text":"abc"})");
  // Escape sent as a character has the same effect as the ESCAPE key code.
  Handle(R"({"type":"key","id":122,"char":"\u001b"})");
  EXPECT_EQ(Text(122), "");
}

TEST_F(MainWindowProgramTest, ActivationRunsTheEditBoxInPathModeAndRefillsTheListInSetMode) {
  Handle(R"({"type":"text","id":122,"text":"+C:\\TEMP"})");
  // No Enter was sent: the activation itself runs what stands in the edit box and then empties it.
  Handle(R"({"type":"activate"})");
  ASSERT_EQ(Error(), "");
  EXPECT_EQ(Value("PATH"), "C:\\A;C:\\B;C:\\DOS;C:\\TEMP");
  EXPECT_EQ(last.Find("undo")->Items()[0].Find("command")->AsString(), "+C:\\TEMP");
  EXPECT_EQ(Text(122), "");
  EXPECT_EQ(Focus().AsNumber(), 122);
  Handle(R"({"type":"deactivate"})");
  EXPECT_FALSE(last.Find("window")->Find("active")->AsBool());
  EXPECT_TRUE(Focus().IsNull());
  // The mode is switched while the window is inactive, so that the next activation is one in SET
  // mode.
  Handle(R"({"type":"mode"})");
  Handle(R"({"type":"select","id":130,"index":0})");
  Handle(R"({"type":"activate"})");
  // Refilled: the selection is gone.
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Lines().size(), Environment().size());
}

TEST_F(MainWindowProgramTest, RequestsAUserCouldNotMakeAreRefusedAndChangeNothing) {
  struct Case {
    std::string request;
    std::string error;
  };
  // One character more than fits. The same text is tried as edit text, as a command request and as
  // a bare line.
  const std::string tooLong(kCommandRoom + 1, 'x');
  // The test starts in PATH mode, so list 130 exists but is hidden; that gives another message
  // than an id that does not exist.
  const Case cases[] = {
      {R"({"type":"click","id":130})", "control 130 is hidden"},
      {R"({"type":"click","id":4711})", "there is no control 4711"},
      {R"({"type":"menu","id":4711})", "the menu has no command 4711"},
      {R"({"type":"text","id":122,"text":")" + tooLong + R"("})",
       "the text is longer than the 1023 characters the edit control takes"},
      {R"({"type":"command","text":")" + tooLong + R"("})", std::string(kLineTooLongText)},
      {tooLong, std::string(kLineTooLongText)},
      {R"({"type":"select","id":130,"index":0})", "control 130 is hidden"},
      {R"({"type":"key","id":122,"vkey":"F13"})", "bad field in the request: vkey"},
      {R"({"type":"file","name":"X.PTH"})", "no common Open or Save dialog is open"},
  };
  // The text is a command that would work. Had a refused request run it, PATH would lose C:\A, and
  // had one cleared it, the edit box would be empty.
  Handle(R"({"type":"text","id":122,"text":"-C:\\A"})");
  std::vector<std::string> environment = Environment();
  for (const Case& c : cases) {
    Handle(c.request);
    // The cut keeps a failure message short for the requests with the overlong text.
    EXPECT_EQ(Error(), c.error) << c.request.substr(0, 60);
    EXPECT_EQ(Environment(), environment);
    EXPECT_EQ(Text(122), "-C:\\A");
  }
  // This comes after the loop because SET mode shows list 130, and the "hidden" cases would no
  // longer hold.
  Handle(R"({"type":"mode"})");
  Handle(R"({"type":"click","id":2002})");
  EXPECT_EQ(Error(), "control 2002 is disabled");
}

TEST_F(MainWindowProgramTest, TheExitMenuCommandAsksAndCloses) {
  // The answer field replies to the question box that the command opens. The second request goes
  // without one, and the program closes.
  Handle(R"({"type":"menu","id":9999,"answer":"cancel"})");
  EXPECT_FALSE(last.Find("exited")->AsBool());
  EXPECT_EQ(last.Find("boxes")->Items().size(), 1u);
  Handle(R"({"type":"menu","id":9999})");
  EXPECT_TRUE(last.Find("exited")->AsBool());
  EXPECT_TRUE(last.Find("window")->IsNull());
  // Asks the machine itself, as the reply has no window left to look at.
  machine.ExpectSwitchedOff();
}

class DroppedWordsTest : public MainWindowProgramTest {
 protected:
  void SetUp() override {
    // The first word fits, the second is too long, and the third is short but comes after the
    // dropped one, so it is dropped too.
    words = {"+C:\\TEMP", std::string(1100, 'Y'), "-C:\\A"};
    MainWindowProgramTest::SetUp();
  }
};

TEST_F(DroppedWordsTest, StartUpWordsThatDoNotFitAreDroppedWholeAndNamed) {
  std::string transcript = last.Find("transcript")->AsString();
  EXPECT_NE(
      transcript.find("these start-up words were not run: " + std::string(1100, 'Y') + " -C:\\A"),
      std::string::npos);
  // C:\TEMP shows that the first word ran, and C:\A still being there shows that the third did
  // not.
  EXPECT_EQ(Value("PATH"), "C:\\A;C:\\B;C:\\DOS;C:\\TEMP");
  EXPECT_EQ(WriteJson(*last.Find("beeps")), R"(["standard"])");
}

}  // namespace
}  // namespace corvane::testing
