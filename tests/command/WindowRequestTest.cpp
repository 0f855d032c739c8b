// The window requests the interpreter makes of the front end.

#include "command/CommandFixture.h"

namespace corvane::testing {
namespace {

using W = WindowRequest;

struct RequestCase {
  const char* line;
  std::vector<WindowRequest> requests;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c) {
  return out << c.line;
}

class Requests : public CommandTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Requests, AreMadeInOrder) {
  SetPath("C:\\X");
  Run(GetParam().line);
  EXPECT_EQ(WindowRequests(), GetParam().requests) << GetParam().line;
  EXPECT_EQ(PathValue(), "C:\\X");
  EXPECT_TRUE(frontend.beeps.empty());
  EXPECT_TRUE(HistoryEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Requests,
    ::testing::Values(RequestCase{"/EXIT", {W::Close}}, RequestCase{"/exit", {W::Close}},
                      RequestCase{"/EXITX", {}}, RequestCase{"/HIDE", {W::Hide}},
                      RequestCase{"/H", {W::Help}}, RequestCase{"/HELP", {W::Help}},
                      RequestCase{"/HIDEX", {W::Help}}, RequestCase{"/MIN", {W::Minimize}},
                      RequestCase{"/MAX", {W::Restore}}, RequestCase{"/MINX /MA", {}},
                      RequestCase{"/UNHIDE", {W::Unhide}}, RequestCase{"?", {W::Help}},
                      RequestCase{"?anything", {W::Help}},
                      RequestCase{"/HIDE /UNHIDE /MIN /MAX",
                                  {W::Hide, W::Unhide, W::Minimize, W::Restore}}));

// A front end that runs the exit sequence inside the close request: the
// arguments before it have run, the ones after it have not yet.
class ClosingFrontend : public RecordingFrontend {
 public:
  void Request(WindowRequest request) override {
    RecordingFrontend::Request(request);
    if (request == WindowRequest::Close) transcriptAtClose = transcript;
  }
  std::string transcriptAtClose;
};

TEST(CloseRequest, RunsAtOnceAndTheLineGoesOnAfterwards) {
  TempFolder drive;
  drive.MakeDir("A");
  drive.MakeDir("B");
  SettingsStore settings;
  std::vector<uint8_t> area(1024, 0);
  EnvironmentBlock master(area, settings);
  std::string path = "PATH=C:\\A";
  ASSERT_EQ(master.SetVariable(path), ENV_DONE);
  ClosingFrontend frontend;
  DosFileSystem dos(DriveMap{{'C', drive.root()}});
  EnvContext env{master, settings, frontend, dos};
  PathEngine engine(env);
  UndoHistory history(master, settings);
  CommandInterpreter interpreter(engine, history);

  std::string line = "-C:\\A /EXIT +C:\\B";
  interpreter.TokenizeCommand(line);

  EXPECT_EQ(frontend.transcriptAtClose, "\r\nC:\\A removed from path.");
  std::string name = "PATH";
  EXPECT_EQ(master.ValueOf(name), "C:\\B") << "the remaining arguments run and the list is stored";
  EXPECT_EQ(frontend.requests, (std::vector<WindowRequest>{W::BeginBusy, W::Close, W::EndBusy}));
}

}  // namespace
}  // namespace corvane::testing
