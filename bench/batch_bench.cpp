// The batch protocol in the program itself (an Application on a machine made
// in a temporary folder, its BatchFrontend), request by request, the two
// sides of each comparison side by side (Interleaved.h).
//
// Growth: with UndoBuffer 30 000 and a full history, a request that names
// its fields (everything but "undo") costs what it costs with a fresh
// history (at most 1.25x): the work per request does not grow with the
// history.
//
// Result building and writing: a request naming today's nine fields in
// "fields", its result built and written as one line, less the command's own
// cost (the same command line entered directly), against that own cost (at
// most 1x).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "app/Application.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/machine/folder/MachineFolder.h"
#include "platform/text/Profile.h"
#include "settings/SettingsStore.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/batch/Json.h"

namespace corvane {
namespace {

constexpr int kFullHistory = 30000;
constexpr int kRounds = 400;
constexpr char kTodaysFields[] =
    R"("fields":["transcript","status","boxes","beeps","requests","mode","environment","undo","exited"])";
constexpr char kAllButUndo[] =
    R"("fields":["transcript","status","boxes","beeps","requests","mode","environment","exited"])";

std::string Request(std::string_view text, std::string_view fields) {
  return R"({"type":"command","text":")" + std::string(text) + R"(",)" + std::string(fields) + "}";
}

// A machine in a temporary folder, with its settings' UndoBuffer, and the
// program started on it.
class Run {
 public:
  explicit Run(int undoBuffer) {
    folder_ = MakeTempRoot("corvane-batch-bench");
    if (!CreateDefaultMachine(folder_)) std::abort();
    auto machine = MachineFolder::Open(folder_);
    if (!machine) std::abort();
    WritePrivateProfileString(kSettingsSection, "UndoBuffer", std::to_string(undoBuffer),
                              machine.value().settingsFile());
    ApplicationOptions options;
    options.machineFolder = folder_;
    app_ = std::make_unique<Application>(batch, options);
    if (app_->Start() != Application::StartOutcome::Running) std::abort();
  }
  ~Run() {
    app_->QuitWithoutQuestion();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Application& app() { return *app_; }

  // One request line and its written result.
  std::size_t Handle(const std::string& line) {
    return WriteJson(batch.HandleLine(*app_, line)).size();
  }

  BatchFrontend batch;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Application> app_;
};

void BM_HistoryGrowth(benchmark::State& state) {
  Run fresh(kFullHistory);
  std::vector<double> fastest;
  const std::string add = Request("+C:\\\\TEMP", kAllButUndo);
  const std::string remove = Request("-C:\\\\TEMP", kAllButUndo);
  {
    Run full(kFullHistory);
    for (int i = 0; i < kFullHistory; i += 2) {
      full.app().EnterCommand("+C:\\TEMP");
      full.app().EnterCommand("-C:\\TEMP");
    }
    if (full.app().UndoEntries().size() < static_cast<std::size_t>(kFullHistory))
      state.SkipWithError("the history did not fill");
    for (auto _ : state) {
      fastest = FastestRounds(kRounds, {[&] {
                                          fresh.Handle(add);
                                          fresh.Handle(remove);
                                        },
                                        [&] {
                                          full.Handle(add);
                                          full.Handle(remove);
                                        }});
    }
  }
  state.counters["fresh"] = fastest[0];
  state.counters["full"] = fastest[1];
}
BENCHMARK(BM_HistoryGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResultBuilding(benchmark::State& state) {
  Run run(10);
  std::vector<double> fastest;
  const std::string add = Request("+C:\\\\TEMP", kTodaysFields);
  const std::string remove = Request("-C:\\\\TEMP", kTodaysFields);
  for (auto _ : state) {
    fastest = FastestRounds(kRounds, {[&] {
                                        run.app().EnterCommand("+C:\\TEMP");
                                        run.app().EnterCommand("-C:\\TEMP");
                                      },
                                      [&] {
                                        run.Handle(add);
                                        run.Handle(remove);
                                      }});
  }
  state.counters["own"] = fastest[0];
  state.counters["result"] = fastest[1] - fastest[0];
}
BENCHMARK(BM_ResultBuilding)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  const std::string growth = "BM_HistoryGrowth/iterations:1";
  const std::string building = "BM_ResultBuilding/iterations:1";
  targets.Compare("request with a history of 30 000 / fresh history",
                  reporter.Counter(growth, "full"), reporter.Counter(growth, "fresh"), 1.25);
  targets.Compare("result building and writing / the command's own cost",
                  reporter.Counter(building, "result"), reporter.Counter(building, "own"), 1.0);
  return targets.ExitCode();
}
