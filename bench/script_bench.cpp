// A script's lines against its length: the program (an Application on a
// machine made in a temporary folder, its BatchFrontend) runs a script of
// 1 000 lines of `+C:\X -C:\X` into an empty output pane, and one of 30 000
// lines, whose output fills the pane early and then trims it at every line
// (the pane keeps its newest 65 535 characters). The target: the long one
// costs at most 36 times the short one (30 times the lines, at most 1.2
// times the cost a line once the pane is full), so that a line's cost does
// not grow with what the pane has held. The two run side by side, round by
// round (Interleaved.h); each one's fastest round counts.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "app/Application.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/main/MainWindow.h"

namespace corvane {
namespace {

constexpr int kShortLines = 1000;
constexpr int kLongLines = 30000;
constexpr int kRounds = 5;
constexpr double kTarget = 36;

void WriteScript(const std::filesystem::path& file, int lines) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < lines; ++i) out << "+C:\\X -C:\\X\r\n";
}

void BM_ScriptLength(benchmark::State& state) {
  const std::filesystem::path folder = MakeTempRoot("corvane-script-bench");
  if (!CreateDefaultMachine(folder)) std::abort();
  const std::filesystem::path drive = folder / "drive_c";
  std::filesystem::create_directory(drive / "X");
  WriteScript(drive / "SHORT.TXT", kShortLines);
  WriteScript(drive / "LONG.TXT", kLongLines);
  std::vector<double> fastest;
  {
    BatchFrontend batch;
    ApplicationOptions options;
    options.machineFolder = folder;
    auto app = std::make_unique<Application>(batch, options);
    if (app->Start() != Application::StartOutcome::Running) std::abort();
    auto script = [&](const char* command) {
      // Each run starts with an empty pane.
      app->Window()->Clear();
      app->EnterCommand(command);
      batch.ResetEvents();
    };
    for (auto _ : state) {
      fastest = FastestRounds(
          kRounds, {[&] { script("/SCR=C:\\SHORT.TXT"); }, [&] { script("/SCR=C:\\LONG.TXT"); }});
    }
    if (app->Window()->PaneText().size() < 60000) std::abort();  // the pane was filled
    app->QuitWithoutQuestion();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  state.counters["short"] = fastest[0];
  state.counters["long"] = fastest[1];
}
BENCHMARK(BM_ScriptLength)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  using namespace corvane;
  TimesReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  Targets targets(reporter);
  const std::string name = "BM_ScriptLength/iterations:1";
  targets.Compare("script of 30 000 lines / of 1 000 (pane trimmed)",
                  reporter.Counter(name, "long"), reporter.Counter(name, "short"), kTarget);
  return targets.ExitCode();
}
