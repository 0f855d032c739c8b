// The dialogs through the batch protocol on a machine whose drive C has long
// host names: a result shows the open dialog, the requests that follow act
// on it, and the common dialogs are answered with a file name or cancelled.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppMachine.h"
#include "app/CorvaneProcess.h"
#include "app/DosSessionProcess.h"
#include "platform/machine/image/MemoryLock.h"
#include "tool/DdeTool.h"
#include "ui/batch/BatchFrontend.h"

namespace corvane::testing {
namespace {

// The value is JSON null when no dialog is open. The reference points into the result, so the
// result must outlive its use.
const JsonValue& Dialog(const JsonValue& result) {
  return *result.Find("window")->Find("dialog");
}

// An empty text means that no dialog is open, which lets a failed comparison show it.
std::string DialogTemplateOf(const JsonValue& result) {
  const JsonValue& dialog = Dialog(result);
  return dialog.IsNull() ? std::string() : FieldText(dialog, "template");
}

// The marker tells a control that is missing from one whose text is empty. A dialog must be open.
std::string ControlText(const JsonValue& result, int id) {
  for (const JsonValue& control : Dialog(result).Find("controls")->Items())
    if (control.Find("id")->AsNumber() == id) return FieldText(control, "text");
  return "<none>";
}

class BatchDialogsTest : public ::testing::Test {
 protected:
  BatchDialogsTest() {
    const std::filesystem::path pth = machine.machine().drives().at('C') / "PTH";
    AppMachine::WriteHostFile(pth / "Project Tools.pth", "C:\\B\r\n");
    AppMachine::WriteHostFile(pth / "locked.pth", "");
    std::filesystem::permissions(pth / "locked.pth", std::filesystem::perms::owner_read);
    machine.WriteSetting("AutowinPth", "OFF");
    // The launch timer polls every 100 ms.
    machine.WriteSetting("WXPriority", "1");
    program =
        std::make_unique<CorvaneProcess>(machine.BatchArguments({}), machine.ErrorFile("stderr"));
    EXPECT_TRUE(program->Result()) << program->ErrorOutput();
  }
  ~BatchDialogsTest() override {
    program->CloseInput();
    EXPECT_EQ(program->Wait(), 0);
  }

  AppMachine machine;
  std::unique_ptr<CorvaneProcess> program;
};

TEST_F(BatchDialogsTest, OpenBrowsesTheDriveAndInsertsTheChosenFile) {
  JsonValue open = program->Request(R"({"type":"menu","id":1005})");
  ASSERT_EQ(DialogTemplateOf(open), "CommonOpen");
  const JsonValue& dialog = Dialog(open);
  EXPECT_EQ(FieldText(dialog, "caption"), "Open");
  EXPECT_EQ(FieldText(dialog, "folder"), "C:\\PTH");
  // The guest sees upper-case 8.3 names: "Project Tools.pth" loses its space, is cut to six
  // letters and gets "~1", giving PROJEC~1.PTH.
  EXPECT_EQ(Strings(*dialog.Find("files")),
            (std::vector<std::string>{"AUTOWIN.PTH", "LOCKED.PTH", "PROJEC~1.PTH"}));
  EXPECT_EQ(Strings(*dialog.Find("filters")),
            (std::vector<std::string>{"Path Files (*.pth)", "All Files (*.*)"}));
  EXPECT_EQ(Strings(*dialog.Find("drives")), std::vector<std::string>{"C:"});

  // A name that is not there brings one box, and the dialog stays open for another try.
  JsonValue missing = program->Request(R"({"type":"file","name":"NONE"})");
  EXPECT_EQ(DialogTemplateOf(missing), "CommonOpen") << "a missing file is refused";
  ASSERT_EQ(missing.Find("boxes")->Items().size(), 1u);

  // The name is given in lower case and without an extension; it is found all the same, and the
  // full name arrives in the next dialog.
  JsonValue chosen = program->Request(R"({"type":"file","name":"projec~1"})");
  // The common dialog has closed and the program's own dialog follows it, with the chosen file in
  // control 101.
  ASSERT_EQ(DialogTemplateOf(chosen), "OpenFileDlg");
  EXPECT_EQ(ControlText(chosen, 101), "C:\\PTH\\PROJEC~1.PTH");

  JsonValue inserted = program->Request(R"({"type":"click","id":302})");
  EXPECT_TRUE(Dialog(inserted).IsNull());
  EXPECT_NE(FieldText(inserted, "transcript").find("Directories in C:\\PTH\\PROJEC~1.PTH inserted"),
            std::string::npos);
  // The newest undo entry comes first. The insert is recorded as the command line that would do
  // the same, '^@' and the file.
  EXPECT_EQ(FieldText(inserted.Find("undo")->Items().front(), "command"),
            "^@C:\\PTH\\PROJEC~1.PTH");
}

// Help opens the help window on its first topic; the results show it as
// long as it is open.
TEST_F(BatchDialogsTest, HelpShowsItsWindowAndTopicInTheResults) {
  // A timer request changes nothing here; it is a way to get a result before the help is opened.
  JsonValue before = program->Request(R"({"type":"timer"})");
  EXPECT_TRUE(before.Find("window")->Find("help")->IsNull());
  JsonValue opened = program->Request(R"({"type":"menu","id":1011})");
  const JsonValue& help = *opened.Find("window")->Find("help");
  ASSERT_TRUE(help.IsObject());
  EXPECT_EQ(FieldText(help, "caption"), "Corvane Help");
  EXPECT_EQ(FieldText(help, "topic"), "Contents");
  EXPECT_TRUE(help.Find("visible")->AsBool());
  // An ordinary command runs while the help is open, and its result still shows the window.
  EXPECT_EQ(FieldText(*program->Request("+C:\\B").Find("window")->Find("help"), "topic"),
            "Contents");
}

TEST_F(BatchDialogsTest, SaveAnswersItsQuestionsAndRefusesAReadOnlyFile) {
  program->Request(R"({"type":"menu","id":1006})");
  // The read-only file is refused with one box, and the dialog stays open.
  JsonValue locked = program->Request(R"({"type":"file","name":"LOCKED.PTH"})");
  EXPECT_EQ(DialogTemplateOf(locked), "CommonSave");
  ASSERT_EQ(locked.Find("boxes")->Items().size(), 1u);
  EXPECT_NE(FieldText(locked.Find("boxes")->Items()[0], "text").find("read-only"),
            std::string::npos);

  // The file exists, so the dialog asks first. "no" writes nothing and leads back to the dialog;
  // the same name with "yes" below saves and closes it.
  JsonValue kept = program->Request(R"({"type":"file","name":"AUTOWIN","answer":"no"})");
  EXPECT_EQ(DialogTemplateOf(kept), "CommonSave");
  ASSERT_EQ(kept.Find("boxes")->Items().size(), 1u);
  EXPECT_EQ(FieldText(kept.Find("boxes")->Items()[0], "answer"), "no");

  JsonValue saved = program->Request(R"({"type":"file","name":"AUTOWIN","answer":"yes"})");
  EXPECT_TRUE(Dialog(saved).IsNull());
  EXPECT_NE(FieldText(saved, "transcript").find("Current path saved."), std::string::npos);

  program->Request(R"({"type":"menu","id":1006})");
  JsonValue cancelled = program->Request(R"({"type":"file","cancel":true})");
  EXPECT_TRUE(Dialog(cancelled).IsNull());
  // The dialog was closed by the cancel before, so a second one has nothing to act on and is
  // answered with an error instead of being ignored.
  JsonValue none = program->Request(R"({"type":"file","cancel":true})");
  EXPECT_TRUE(none.Find("error")) << "no common dialog is open";
}

TEST_F(BatchDialogsTest, UndoAndSettingsAreDrivenControlByControl) {
  program->Request("+C:\\A");
  JsonValue undo = program->Request(R"({"type":"click","id":2000})");
  ASSERT_EQ(DialogTemplateOf(undo), "UndoCommandDlg");
  EXPECT_EQ(ControlText(undo, 116), "-C:\\A");
  JsonValue undone = program->Request(R"({"type":"click","id":1016})");
  EXPECT_TRUE(Dialog(undone).IsNull());
  EXPECT_EQ(FieldText(undone, "transcript"),
            "\r\nC:\\A removed from path.\r\nThe PATH is:\r\n\r\nC:\\DOS\r\n");
  EXPECT_EQ(undone.Find("undo")->Items().size(), 1u);

  JsonValue settings = program->Request(R"({"type":"menu","id":1009})");
  ASSERT_EQ(DialogTemplateOf(settings), "OptionsDlg");
  program->Request(R"({"type":"text","id":105,"text":"C:\\NEWPTH"})");
  JsonValue asked = program->Request(R"({"type":"click","id":1,"answer":"yes"})");
  EXPECT_TRUE(Dialog(asked).IsNull());
  ASSERT_EQ(asked.Find("boxes")->Items().size(), 1u);
  EXPECT_EQ(FieldText(asked.Find("boxes")->Items()[0], "answer"), "yes");
  EXPECT_TRUE(std::filesystem::is_directory(machine.machine().drives().at('C') / "NEWPTH"));
}

// A request and its result are one hold of the machine's memory, but a
// dialog waiting for the next request keeps nobody from the machine, and
// nothing stays held once a result is written.
TEST_F(BatchDialogsTest, TheMachineIsFreeWhileADialogWaitsAndAfterEachResult) {
  const std::filesystem::path lockFile = machine.folder() / kMemoryLockName;
  // Tries the lock from this process and gives it back at once by closing the file, so that the
  // program can go on with the next request.
  auto free = [&] {
    const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return taken;
  };
  program->Request(R"({"type":"command","text":"+C:\\A"})");
  EXPECT_TRUE(free()) << "after a command";
  // The result has been read, so the program is now waiting for its next line with the dialog
  // open.
  ASSERT_EQ(DialogTemplateOf(program->Request(R"({"type":"click","id":2000})")), "UndoCommandDlg");
  EXPECT_TRUE(free()) << "while the dialog waits";
  EXPECT_TRUE(Dialog(program->Request(R"({"type":"click","id":1016})")).IsNull());
  EXPECT_TRUE(free()) << "after the dialog";
}

// While a dialog waits for the next request the program goes on serving
// DDE and the launch timer, as a dialog's modal loop does on Windows; what
// the run itself would do (a command, the mode, the exit) waits for the
// dialog and is refused with its name.
TEST_F(BatchDialogsTest, DdeAndLaunchRequestsAreServedWhileADialogWaits) {
  struct Case {
    std::string open;
    std::string templateName;
    std::string close;
  };
  const Case cases[] = {
      {R"({"type":"menu","id":1009})", "OptionsDlg", R"({"type":"click","id":2})"},
      {R"({"type":"menu","id":1005})", "CommonOpen", R"({"type":"file","cancel":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    JsonValue opened = program->Request(c.open);
    ASSERT_EQ(DialogTemplateOf(opened), c.templateName);

    std::ostringstream out, err;
    EXPECT_EQ(
        RunDdeTool({"--machine", machine.folder().string(), "Corvane", "SET", "request", "PATH"},
                   out, err),
        kDdeToolDone)
        << err.str();
    EXPECT_EQ(out.str(), "PATH=C:\\DOS\n");
    // WinExec answers 2 (file not found) through _WINEXRT.
    const DosRun launch = RunDosTool(
        machine.root(), {"--machine", machine.folder().string(), "winexec", "NOSUCH.EXE"});
    EXPECT_EQ(launch.code, 1) << launch.err;
    EXPECT_EQ(launch.out, "2\n");

    bool first = true;
    for (const char* request : {R"({"type":"command","text":"+C:\\A"})", "+C:\\A",
                                R"({"type":"mode"})", R"({"type":"quit"})"}) {
      SCOPED_TRACE(request);
      JsonValue refused = program->Request(request);
      if (std::exchange(first, false)) {
        // What was served meanwhile is in the next result.
        const std::vector<JsonValue>& dde = refused.Find("dde")->Items();
        ASSERT_EQ(dde.size(), 2u);  // the connect and the request
        EXPECT_EQ(FieldText(dde[1], "item"), "PATH");
        EXPECT_EQ(FieldText(dde[1], "answer"), "PATH=C:\\DOS");
        const std::vector<JsonValue>& launches = refused.Find("launches")->Items();
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(FieldText(launches[0], "commandLine"), "NOSUCH.EXE");
      }
      ASSERT_NE(refused.Find("error"), nullptr);
      EXPECT_EQ(
          FieldText(refused, "error").rfind(std::string(kBatchDialogWaits) + c.templateName, 0), 0u)
          << FieldText(refused, "error");
      EXPECT_EQ(DialogTemplateOf(refused), c.templateName);
      EXPECT_EQ(FieldText(refused, "mode"), "PATH");
    }
    JsonValue closed = program->Request(c.close);
    EXPECT_TRUE(Dialog(closed).IsNull());
    const std::vector<std::string> environment = Strings(*closed.Find("environment"));
    EXPECT_NE(std::find(environment.begin(), environment.end(), "_WINEXRT=2"), environment.end());
  }
  // The program goes on as before.
  JsonValue after = program->Request("+C:\\A");
  EXPECT_FALSE(after.Find("error")) << FieldText(after, "error");
}

// The end of the input or a signal while a dialog waits cancels the dialog;
// the program then ends as it would at its prompt, and the request that
// opened the dialog gets no second result.
TEST_F(BatchDialogsTest, TheEndOfInputOrASignalWhileADialogWaitsEndsTheProgram) {
  struct Case {
    std::string name;
    std::function<void(CorvaneProcess&)> end;
  };
  const Case cases[] = {
      {"the input ends", [](CorvaneProcess& p) { p.CloseInput(); }},
      {"SIGTERM", [](CorvaneProcess& p) { kill(p.pid(), SIGTERM); }},
      {"SIGINT", [](CorvaneProcess& p) { kill(p.pid(), SIGINT); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program =
        std::make_unique<CorvaneProcess>(machine.BatchArguments({}), machine.ErrorFile("stderr"));
    ASSERT_TRUE(program->Result()) << program->ErrorOutput();
    ASSERT_EQ(DialogTemplateOf(program->Request(R"({"type":"menu","id":1009})")), "OptionsDlg");
    c.end(*program);
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_EQ(program->RestOfOutput(), "");
    machine.ExpectSwitchedOff();
  }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Every item of the menu, reached by the keyboard alone: the keys as batch
// key requests at the command edit box, the dialog each opens, and the
// request that closes it again.
TEST_F(BatchDialogsTest, EveryMenuItemIsReachedByKeys) {
  struct Case {
    std::vector<std::string> keys;
    std::string opened;  // a dialog's template, or "help"
    std::string close;
  };
  const std::vector<Case> cases = {
      {{R"("char":"f","alt":true)", R"("char":"o")"},
       "CommonOpen",
       R"({"type":"file","cancel":true})"},
      {{R"("char":"f","alt":true)", R"("vkey":"DOWN")", R"("vkey":"RETURN")"},
       "CommonSave",
       R"({"type":"file","cancel":true})"},
      {{R"("char":"s","alt":true)"}, "OptionsDlg", R"({"type":"click","id":2})"},
      {{R"("vkey":"F10")", R"("char":"h")", R"("vkey":"RETURN")"}, "help", ""},
      {{R"("vkey":"MENU")", R"("vkey":"LEFT")", R"("vkey":"DOWN")", R"("vkey":"UP")",
        R"("vkey":"RETURN")"},
       "ABOUTBOX",
       R"({"type":"click","id":1})"},
  };
  for (const Case& c : cases) {
    JsonValue result;
    for (const std::string& key : c.keys)
      result = program->Request(R"({"type":"key","id":122,)" + key + "}");
    EXPECT_EQ(result.Find("error"), nullptr) << c.opened;
    EXPECT_TRUE(result.Find("window")->Find("menu")->IsNull()) << c.opened;
    if (c.opened == "help") {
      EXPECT_TRUE(result.Find("window")->Find("help")->IsObject());
      continue;
    }
    EXPECT_EQ(DialogTemplateOf(result), c.opened);
    EXPECT_TRUE(Dialog(program->Request(c.close)).IsNull()) << c.opened;
  }
  // E&xit asks the exit question, which the batch answers with OK.
  program->Request(R"({"type":"key","id":122,"char":"f","alt":true})");
  JsonValue exited = program->Request(R"({"type":"key","id":122,"char":"x"})");
  EXPECT_TRUE(exited.Find("exited")->AsBool());
}

}  // namespace
}  // namespace corvane::testing
