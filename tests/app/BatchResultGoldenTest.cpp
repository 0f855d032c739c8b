// Results of the batch protocol byte for byte: the start-up result and a few
// representative requests on a test machine, each written as its line, against
// the lines kept in golden/batch-results.jsonl. A change of the writer or of a
// field's producer that changes one byte of a result shows here.
//
// A deliberate change of what results say rewrites the file with
// CORVANE_UPDATE_GOLDEN=1 set for one run; the difference is then reviewed
// like code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppMachine.h"
#include "app/Application.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/batch/Json.h"

namespace corvane::testing {
namespace {

const std::filesystem::path kGoldenFile =
    std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/app/golden/batch-results.jsonl";

constexpr char kTodaysFields[] =
    R"("fields":["transcript","status","boxes","beeps","requests","mode","environment","undo","exited"])";

// Each request line; the start-up result comes before them.
const std::vector<std::string> kRequests = {
    // Today's fields named, as a script that wants no window asks.
    std::string(R"({"type":"command","text":"+C:\\TEMP",)") + kTodaysFields + "}",
    // A typed line: every field, the window and what its paint drew.
    "-C:\\TEMP",
    // Bytes of every kind in the block: 80h..FFh, control characters, the
    // quote, the backslash, DEL.
    R"({"type":"mode"})",
    R"({"type":"command","text":"GOLD=\u00e9\u00ff\u0080\u0001\u001f\t\"\\\u007f/end"})",
    // A box and its answer; the beep of a refused line.
    R"({"type":"quit","answer":"cancel","fields":["boxes","beeps","exited"]})",
    // Refusals: each error result with the fields asked for.
    R"({"type":"nonsense","fields":["mode","exited"]})",
    R"({"type":"command","text":"x","text":"y"})",
    R"({"type":"command","fields":"transcript"})",
    R"({"type":"mode","fields":[]})",
};

std::vector<std::string> WrittenResults() {
  AppMachine machine;
  BatchFrontend batch;
  Application app(batch, ApplicationOptions{machine.folder(), {}, "corvane", nullptr});
  EXPECT_EQ(app.Start(), Application::StartOutcome::Running);
  std::vector<std::string> lines;
  lines.push_back(WriteJson(batch.Result(app)));
  batch.ResetEvents();
  for (const std::string& request : kRequests)
    lines.push_back(WriteJson(batch.HandleLine(app, app, request)));
  app.QuitWithoutQuestion();
  return lines;
}

std::vector<std::string> GoldenLines() {
  std::ifstream in(kGoldenFile, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BatchResultGoldenTest, ResultsAreTheKeptLinesByteForByte) {
  std::vector<std::string> written = WrittenResults();
  if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
    std::ofstream out(kGoldenFile, std::ios::binary | std::ios::trunc);
    for (const std::string& line : written) out << line << '\n';
    GTEST_SKIP() << "rewrote " << kGoldenFile.filename();
  }
  std::vector<std::string> golden = GoldenLines();
  ASSERT_EQ(written.size(), golden.size()) << kGoldenFile;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::string& request = i == 0 ? std::string("(start-up)") : kRequests[i - 1];
    EXPECT_EQ(written[i], golden[i]) << "result of " << request;
  }
}

}  // namespace
}  // namespace corvane::testing
