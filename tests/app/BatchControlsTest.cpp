// The edit control and the combo boxes through the batch protocol: key
// strokes with their shift states to the command edit box, the text, caret,
// selection and clipboard the window field shows after each; the common
// dialogs' file name box, type and drive combo boxes, typed into and picked
// from as a user does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"

namespace corvane::testing {
namespace {

// The first control with the id: of the open dialog, else of the window.
const JsonValue* ControlOf(const JsonValue& result, int id) {
  const JsonValue& window = *result.Find("window");
  const JsonValue& dialog = *window.Find("dialog");
  const JsonValue& controls = dialog.IsNull() ? *window.Find("controls") : *dialog.Find("controls");
  for (const JsonValue& control : controls.Items())
    if (control.Find("id")->AsNumber() == id) return &control;
  return nullptr;
}

std::vector<int> Numbers(const JsonValue& array) {
  std::vector<int> numbers;
  for (const JsonValue& item : array.Items()) numbers.push_back(static_cast<int>(item.AsNumber()));
  return numbers;
}

class BatchControlsTest : public ::testing::Test {
 protected:
  BatchControlsTest() {
    pth = machine.machine().drives().at('C') / "PTH";
    AppMachine::WriteHostFile(pth / "NOTES.TXT", "x\r\n");
    machine.WriteSetting("AutowinPth", "OFF");
    program =
        std::make_unique<CorvaneProcess>(machine.BatchArguments({}), machine.ErrorFile("stderr"));
    EXPECT_TRUE(program->Result()) << program->ErrorOutput();
  }
  ~BatchControlsTest() override {
    program->CloseInput();
    EXPECT_EQ(program->Wait(), 0);
  }

  AppMachine machine;
  std::filesystem::path pth;
  std::unique_ptr<CorvaneProcess> program;
};

TEST_F(BatchControlsTest, KeysEditTheCommandAnywhereInTheLine) {
  struct Step {
    const char* request;
    const char* text;
    std::vector<int> selection;
    const char* clipboard;  // null: none yet
  };
  const Step steps[] = {
      {R"({"type":"text","id":122,"text":"C:\\DS"})", "C:\\DS", {0, 0}, nullptr},
      {R"({"type":"key","id":122,"vkey":"END"})", "C:\\DS", {5, 5}, nullptr},
      {R"({"type":"key","id":122,"vkey":"LEFT"})", "C:\\DS", {4, 4}, nullptr},
      {R"({"type":"key","id":122,"char":"O"})", "C:\\DOS", {5, 5}, nullptr},
      {R"({"type":"key","id":122,"vkey":"HOME"})", "C:\\DOS", {0, 0}, nullptr},
      {R"({"type":"key","id":122,"char":"+"})", "+C:\\DOS", {1, 1}, nullptr},
      {R"({"type":"key","id":122,"vkey":"END","shift":true})", "+C:\\DOS", {1, 7}, nullptr},
      {R"({"type":"key","id":122,"vkey":"C","ctrl":true})", "+C:\\DOS", {1, 7}, "C:\\DOS"},
      {R"({"type":"key","id":122,"vkey":"DELETE"})", "+", {1, 1}, "C:\\DOS"},
      {R"({"type":"key","id":122,"vkey":"INSERT","shift":true})", "+C:\\DOS", {7, 7}, "C:\\DOS"},
      {R"({"type":"key","id":122,"vkey":"BACK","alt":true})", "+", {1, 1}, "C:\\DOS"},
      {R"({"type":"key","id":122,"vkey":"Z","ctrl":true})", "+C:\\DOS", {1, 7}, "C:\\DOS"},
      {R"({"type":"key","id":122,"vkey":"LEFT","ctrl":true,"shift":true})",
       "+C:\\DOS",
       {1, 0},
       "C:\\DOS"},
  };
  for (const Step& step : steps) {
    JsonValue result = program->Request(step.request);
    ASSERT_FALSE(result.Find("error")) << step.request << ": " << FieldText(result, "error");
    const JsonValue* edit = ControlOf(result, 122);
    ASSERT_TRUE(edit);
    EXPECT_EQ(FieldText(*edit, "text"), step.text) << step.request;
    const std::vector<int> selection = Numbers(*edit->Find("selection"));
    EXPECT_EQ(selection[0], std::min(step.selection[0], step.selection[1])) << step.request;
    EXPECT_EQ(selection[1], std::max(step.selection[0], step.selection[1])) << step.request;
    EXPECT_EQ(edit->Find("caret")->AsNumber(), step.selection[1]) << step.request;
    const JsonValue& clipboard = *result.Find("window")->Find("clipboard");
    if (step.clipboard) {
      EXPECT_EQ(clipboard.IsString() ? clipboard.AsString() : "<none>", step.clipboard);
    } else {
      EXPECT_TRUE(clipboard.IsNull()) << step.request;
    }
  }
  JsonValue ran = program->Request(R"({"type":"key","id":122,"vkey":"RETURN"})");
  EXPECT_EQ(FieldText(*ControlOf(ran, 122), "text"), "");
  EXPECT_EQ(FieldText(ran.Find("undo")->Items().front(), "command"), "+C:\\DOS");
  EXPECT_TRUE(program->Request(R"({"type":"key","id":122,"vkey":"NOPE"})").Find("error"));
  EXPECT_TRUE(program->Request(R"({"type":"key","id":122,"vkey":"LEFT","shift":1})").Find("error"));
}

TEST_F(BatchControlsTest, TheOutputPaneShowsItsLinesWrappedAtItsWidth) {
  std::string path;
  for (int i = 0; i < 8; ++i) {
    const std::string folder = std::string("FOLDER") + char('A' + i);
    std::filesystem::create_directories(machine.machine().drives().at('C') / folder);
    path += (i ? ";C:\\" : "C:\\") + folder;
  }
  JsonValue result = program->Request("+" + path);
  const JsonValue* pane = nullptr;
  for (const JsonValue& control : result.Find("window")->Find("controls")->Items())
    if (control.Find("id")->AsNumber() == 122 && control.Find("lines")) pane = &control;
  ASSERT_TRUE(pane);
  std::string joined;
  std::size_t widest = 0;
  for (const JsonValue& line : pane->Find("lines")->Items()) {
    joined += line.AsString();
    widest = std::max(widest, line.AsString().size());
  }
  // 8 pixels a character in a pane whose text is 449 pixels wide.
  EXPECT_LE(widest, 56u);
  EXPECT_NE(joined.find(path), std::string::npos) << joined;
}

TEST_F(BatchControlsTest, TheFileDialogsTypeIntoTheNameAndPickFromTheirComboBoxes) {
  JsonValue open = program->Request(R"({"type":"menu","id":1005})");
  const JsonValue* name = ControlOf(open, 1152);
  ASSERT_TRUE(name);
  // The first control has the focus with its pattern selected.
  EXPECT_EQ(FieldText(*name, "text"), "*.pth");
  EXPECT_EQ(Numbers(*name->Find("selection")), (std::vector<int>{0, 5}));
  const JsonValue* types = ControlOf(open, 1136);
  ASSERT_TRUE(types);
  EXPECT_EQ(FieldText(*types, "class"), "combobox");
  EXPECT_EQ(types->Find("selected")->AsNumber(), 0);
  EXPECT_FALSE(types->Find("dropped")->AsBool());

  JsonValue all = program->Request(R"({"type":"select","id":1136,"index":1})");
  EXPECT_EQ(FieldText(*ControlOf(all, 1152), "text"), "*.*");
  EXPECT_EQ(FieldText(*ControlOf(all, 1136), "text"), "All Files (*.*)");
  EXPECT_FALSE(ControlOf(all, 1136)->Find("dropped")->AsBool());
  std::vector<std::string> files = Strings(*all.Find("window")->Find("dialog")->Find("files"));
  EXPECT_NE(std::find(files.begin(), files.end(), "NOTES.TXT"), files.end());

  JsonValue down = program->Request(R"({"type":"key","id":1137,"vkey":"DOWN","alt":true})");
  EXPECT_TRUE(ControlOf(down, 1137)->Find("dropped")->AsBool());
  JsonValue up = program->Request(R"({"type":"key","id":1137,"vkey":"RETURN"})");
  EXPECT_FALSE(ControlOf(up, 1137)->Find("dropped")->AsBool());
  EXPECT_EQ(FieldText(*up.Find("window")->Find("dialog"), "template"), "CommonOpen")
      << "Enter closed the list, not the dialog";
  program->Request(R"({"type":"file","cancel":true})");

  // Save: a name typed over the pattern, and Enter.
  program->Request(R"({"type":"menu","id":1006})");
  for (const char* c : {"N", "E", "W"})
    program->Request(std::string(R"({"type":"key","id":1152,"char":")") + c + "\"}");
  JsonValue saved = program->Request(R"({"type":"key","id":1152,"vkey":"RETURN"})");
  EXPECT_TRUE(saved.Find("window")->Find("dialog")->IsNull());
  EXPECT_NE(FieldText(saved, "transcript").find("Current path saved."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(pth / "NEW.PTH") || std::filesystem::exists(pth / "new.pth"));
}

}  // namespace
}  // namespace corvane::testing
