// The batch protocol in the program itself (an Application on a machine made
// in a temporary folder, its BatchFrontend), request by request, the two
// sides of each comparison side by side (Interleaved.h).
//
// Growth: with UndoBuffer 30 000 and a full history, a request that names
// its fields (everything but "undo") costs what it costs with a fresh
// history (at most 1.25x): the work per request does not grow with the
// history.
//
// A request and its result: a request naming today's nine fields in
// "fields", its result built and written as one line, against the floor of
// that work: the request read, the same command line entered directly, and
// the same result's bytes written by the simplest correct code (its strings
// escaped one after another between the structure's fixed text, gathered
// before the rounds; the same bytes as the protocol's writer but for the
// rarer escapes): at most 1.5x.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    return batch.HandleLineText(*app_, *app_, line).text.size();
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

// A result as the simplest writer would hold it: fixed text and strings to
// escape, in turn.
struct FlatResult {
  std::vector<std::string> fixed;    // before each string, and after the last
  std::vector<std::string> strings;  // bytes, escaped when written
};

void Flatten(const JsonValue& value, FlatResult& flat) {
  auto string = [&](const std::string& bytes) {
    flat.fixed.back() += '"';
    flat.strings.push_back(bytes);
    flat.fixed.emplace_back("\"");
  };
  switch (value.kind()) {
    case JsonValue::Kind::String:
      return string(value.AsString());
    case JsonValue::Kind::Array: {
      flat.fixed.back() += '[';
      bool first = true;
      for (const JsonValue& item : value.Items()) {
        if (!std::exchange(first, false)) flat.fixed.back() += ',';
        Flatten(item, flat);
      }
      flat.fixed.back() += ']';
      return;
    }
    case JsonValue::Kind::Object: {
      flat.fixed.back() += '{';
      bool first = true;
      for (const JsonValue::Member& member : value.Members()) {
        if (!std::exchange(first, false)) flat.fixed.back() += ',';
        string(member.first);
        flat.fixed.back() += ':';
        Flatten(member.second, flat);
      }
      flat.fixed.back() += '}';
      return;
    }
    default:  // null, true, false and numbers are fixed text
      flat.fixed.back() += WriteJson(value);
  }
}

// The floor's writer: each string's bytes, those below 20h and 80h up as
// the protocol writes them (escapes; two bytes of UTF-8).
std::size_t WriteFlat(const FlatResult& flat, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < flat.strings.size(); ++i) {
    out += flat.fixed[i];
    for (const char c : flat.strings[i]) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
      } else if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '\r' || c == '\n') {
        out += c == '\r' ? "\\r" : "\\n";
      } else if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
      } else {
        out += c;
      }
    }
  }
  out += flat.fixed.back();
  return out.size();
}

void BM_ResultBuilding(benchmark::State& state) {
  Run run(10);
  std::vector<double> fastest;
  const std::string add = Request("+C:\\\\TEMP", kTodaysFields);
  const std::string remove = Request("-C:\\\\TEMP", kTodaysFields);
  FlatResult added, removed;
  added.fixed.emplace_back();
  removed.fixed.emplace_back();
  Flatten(run.batch.HandleLine(run.app(), run.app(), add), added);
  Flatten(run.batch.HandleLine(run.app(), run.app(), remove), removed);
  std::string out;
  for (auto _ : state) {
    fastest = FastestRounds(kRounds, {[&] {
                                        benchmark::DoNotOptimize(ParseJson(add));
                                        run.app().EnterCommand("+C:\\TEMP");
                                        benchmark::DoNotOptimize(WriteFlat(added, out));
                                        benchmark::DoNotOptimize(ParseJson(remove));
                                        run.app().EnterCommand("-C:\\TEMP");
                                        benchmark::DoNotOptimize(WriteFlat(removed, out));
                                      },
                                      [&] {
                                        run.Handle(add);
                                        run.Handle(remove);
                                      }});
  }
  state.counters["floor"] = fastest[0];
  state.counters["request"] = fastest[1];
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
  targets.Compare("request and result / command and the simplest writer",
                  reporter.Counter(building, "request"), reporter.Counter(building, "floor"), 1.5);
  return targets.ExitCode();
}
