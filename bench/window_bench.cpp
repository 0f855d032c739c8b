// A command typed into the command edit box and run through the window
// layer (the text set, Enter as WM_CHAR to DIRKEEPCOMMANDPROC, command 1,
// the Transcript and the status fields as the window's controls, and the
// paint that follows), against the same command line run by the
// interpreter directly with a front end that shows nothing. PATH holds 200
// directories. The target: the window costs at most 1.25 times the direct
// run; the program fails when it does not.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NullFrontend.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "command/CommandInterpreter.h"
#include "command/UndoHistory.h"
#include "env/EnvContext.h"
#include "env/EnvironmentBlock.h"
#include "path/PathEngine.h"
#include "platform/dos/DosFileSystem.h"
#include "settings/SettingsStore.h"
#include "ui/main/MainWindow.h"
#include "ui/window/WindowSystem.h"

namespace corvane {
namespace {

constexpr int kPathDirectories = 200;
constexpr std::size_t kCapacity = 16384;
constexpr double kTarget = 1.25;
// Adds one directory and removes another: the path is listed in full.
constexpr const char* kCommand = "+C:\\DIR200 -C:\\DIR7";

// A temporary drive C with the directories, and a master block whose PATH
// names the first 200.
class Drive {
 public:
  Drive() {
    for (int i = 0; i <= kPathDirectories; ++i)
      std::filesystem::create_directories(root / ("DIR" + std::to_string(i)));
    for (int i = 0; i < kPathDirectories; ++i)
      path += (i ? ";C:\\DIR" : "C:\\DIR") + std::to_string(i);
  }
  ~Drive() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void Reset(EnvironmentBlock& master) const {
    master.Clear();
    std::string text = "PATH=" + path;
    master.SetVariable(text);
  }

  std::filesystem::path root = MakeTempRoot("corvane-window-bench");
  std::string path;
};

// One engine on its own block, with the front end given.
struct Engine {
  Engine(const Drive& drive, EnginePorts& frontend)
      : dos(DriveMap{{'C', drive.root}}), env{master, settings, frontend, dos} {
    settings.invalid = "ON";
    settings.redundant = "ON";
  }
  SettingsStore settings;
  std::vector<uint8_t> area = std::vector<uint8_t>(kCapacity, 0);
  EnvironmentBlock master{area, settings};
  DosFileSystem dos;
  EnvContext env;
  PathEngine engine{env};
  UndoHistory history{master, settings};
  CommandInterpreter interpreter{engine, history};
};

bool Edited(const EnvironmentBlock& master) {
  std::string name = "PATH";
  std::string value(master.ValueOf(name).value_or(""));
  return value.find("C:\\DIR200") != std::string::npos &&
         value.find("C:\\DIR7;") == std::string::npos;
}

void InterpreterDirectly(benchmark::State& state) {
  Drive drive;
  NullFrontend frontend;
  Engine engine(drive, frontend);
  for (auto _ : state) {
    drive.Reset(engine.master);
    std::string commandBuffer = kCommand;
    engine.interpreter.TokenizeCommand(commandBuffer);
  }
  if (!Edited(engine.master)) state.SkipWithError("the command did not make its edits");
}

void TypedIntoTheWindow(benchmark::State& state) {
  Drive drive;
  HeadlessScreen screen;
  WindowSystem windows(screen, nullptr);
  MainWindow main(windows);
  Engine engine(drive, main);
  main.RegisterClasses();
  main.AttachEngine(engine.interpreter, engine.env);
  main.SetMessageHandler(WM_CREATE, [&](HWND, UINT, WPARAM, LPARAM) {
    main.CreateChildWindows();
    return 0;
  });
  main.Create("Normal", SW_SHOWNORMAL);
  windows.PaintInvalidated();
  for (auto _ : state) {
    drive.Reset(engine.master);
    windows.SetWindowText(main.commandEdit(), kCommand);
    windows.SendMessage(main.commandEdit(), WM_CHAR, '\r', 1);
    windows.PaintInvalidated();
  }
  if (!Edited(engine.master) || main.PaneText().find("C:\\DIR200") == std::string::npos)
    state.SkipWithError("the command did not make its edits");
}

// Repeated, so that each is taken from its least disturbed run.
BENCHMARK(InterpreterDirectly)->Unit(benchmark::kMicrosecond)->Repetitions(8);
BENCHMARK(TypedIntoTheWindow)->Unit(benchmark::kMicrosecond)->Repetitions(8);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  corvane::TimesReporter reporter;
  if (!corvane::RunBenchmarks(argc, argv, reporter)) return 1;
  corvane::Targets targets(reporter);
  targets.AtMost("typed command, window layer / interpreter directly", "TypedIntoTheWindow",
                 "InterpreterDirectly", corvane::kTarget);
  return targets.ExitCode();
}
