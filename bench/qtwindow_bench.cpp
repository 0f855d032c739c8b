// The window on screen, on Qt's offscreen platform (unless a display is
// named), against bare Qt programs doing the same work in the same run:
//
// - cold start to the first painted main window (a whole process: Qt, the
//   machine, the start-up, the paint, the quit), against a bare Qt Widgets
//   program that shows a window with as many child widgets and does the
//   start-up's durable writes (a journal-sized file written, synced and
//   renamed into place, its folder synced), the two started side by side in
//   each of 40 rounds and compared by the median of the rounds' ratios, so
//   that a busy spell falls on both: at most 1.5 times;
// - a command typed into the edit box to its repainted output pane, against
//   the floor of that work: the same command line entered into the run
//   directly (no front end, no result) plus one repaint of a bare
//   QPlainTextEdit that holds the pane's text: at most 1.4 times. Both
//   windows are exposed before the rounds (the platform exposes a shown
//   window from its event loop), so that each repaint paints: a window not
//   yet exposed paints nothing. The floor's repaint paints the
//   QPlainTextEdit's frame and scroll bar, not its viewport (an opaque child
//   that is not dirty keeps what it showed), so it draws no text: the
//   window draws the pane's new lines. Drawing them through QPlainTextEdit
//   would cost more than the window's whole round, and be no floor.
//
// The program ends non-zero when a target is missed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "Targets.h"
#include "TempRoot.h"
#include "TimesReporter.h"
#include "app/Application.h"
#include "platform/machine/folder/DefaultMachine.h"
#include "platform/qt/QtMessageLoop.h"
#include "ui/batch/BatchFrontend.h"
#include "ui/main/MainWindow.h"
#include "ui/qt/QtWindowFrontend.h"
#include "ui/window/UserInput.h"

extern char** environ;

namespace corvane {
namespace {

constexpr double kStartTarget = 1.5;
constexpr int kStartRounds = 40;
// The figure carries the model to the widgets, which the floor does not.
constexpr double kCommandTarget = 1.4;
constexpr char kCommand[] = "/L";

// The temporary folders the benchmarks made, removed at the end.
std::vector<std::filesystem::path>& TempRoots() {
  static std::vector<std::filesystem::path> roots;
  return roots;
}

std::filesystem::path TempRoot(const std::string& what) {
  TempRoots().push_back(MakeTempRoot("corvane-qtwindow-bench-" + what));
  return TempRoots().back();
}

// A default machine whose PATH holds 50 directories that exist.
std::filesystem::path MakeMachine(const char* what) {
  std::filesystem::path folder = TempRoot(what) / "m";
  DefaultMachineOptions options;
  std::string path = "PATH=C:\\DOS";
  for (int i = 0; i < 50; ++i) path += ";C:\\D" + std::to_string(i);
  options.shellEnvironment = {"COMSPEC=C:\\DOS\\COMMAND.COM", "PROMPT=$P$G", path, "TEMP=C:\\TEMP"};
  auto made = CreateDefaultMachine(folder, options);
  if (!made) {
    std::fprintf(stderr, "cannot make the machine: %s\n", made.error().c_str());
    std::exit(2);
  }
  for (int i = 0; i < 50; ++i)
    std::filesystem::create_directories(made.value().drives().at('C') / ("D" + std::to_string(i)));
  return folder;
}

QApplication& Application() {
  static QApplication* application = [] {
    static int argc = 1;
    static char name[] = "qtwindow_bench";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    QApplication::setStyle("Fusion");
    return made;
  }();
  return *application;
}

// The children of a process started below.

// The program in its window: start, first paint, quit.
int ChildWindow(const std::filesystem::path& machine) {
  Application();
  QtMessageLoop loop;
  QtWindowFrontend frontend;
  corvane::Application app(frontend, ApplicationOptions{machine, {}, "corvane", &loop});
  frontend.SetActions(app);
  if (app.Start() != corvane::Application::StartOutcome::Running) return 1;
  frontend.Repaint();
  QApplication::processEvents();
  frontend.WidgetOf(app.Window()->hwnd())->repaint();
  app.QuitWithoutQuestion();
  return 0;
}

// A bare Qt Widgets program: a window with as many children, the durable
// writes, the paint.
int ChildBare(const std::filesystem::path& folder, int children) {
  Application();
  QWidget window;
  window.setFixedSize(486, 390);
  for (int i = 0; i < children; ++i) {
    auto* child = new QPushButton(QString::number(i), &window);
    child->setGeometry((i * 37) % 440, (i * 23) % 340, 40, 20);
  }
  window.show();
  const std::filesystem::path temp = folder / "journal.tmp";
  const std::string bytes(2048, 'j');
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      fsync(fd) != 0)
    return 1;
  close(fd);
  std::filesystem::rename(temp, folder / "journal");
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  fsync(dir);
  close(dir);
  QApplication::processEvents();
  window.repaint();
  return 0;
}

std::string SelfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Starts this program as a child with the arguments and waits for its end;
// false unless it ended with exit code 0.
bool RunChild(const std::vector<std::string>& arguments) {
  std::string program = SelfPath();
  std::vector<char*> argv{program.data()};
  std::vector<std::string> args = arguments;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path& StartMachine() {
  static std::filesystem::path machine = MakeMachine("start");
  return machine;
}

// How many windows the main window is made of, to give the bare program as
// many children.
int ModelWindowCount() {
  static int count = [] {
    Application();
    QtMessageLoop loop;
    QtWindowFrontend frontend;
    corvane::Application app(frontend, ApplicationOptions{StartMachine(), {}, "corvane", &loop});
    frontend.SetActions(app);
    app.Start();
    const int windows = static_cast<int>(app.Window()->windows().Windows().size());
    app.QuitWithoutQuestion();
    return windows;
  }();
  return count;
}

// The window's cold start and the bare program's, side by side in each
// round: a busy machine slows every start, so the figure is the bare
// program's median round times the median of each round's ratio.
void BM_Window_ColdStartAgainstBare(benchmark::State& state) {
  static std::filesystem::path folder = TempRoot("bare");
  const std::vector<std::string> window = {"--child-window", StartMachine().string()};
  const std::vector<std::string> bare = {"--child-bare", folder.string(),
                                         std::to_string(ModelWindowCount())};
  bool ok = true;
  std::vector<std::vector<double>> times;
  for (auto _ : state) {
    times = RoundTimes(kStartRounds,
                       {[&] { ok = RunChild(bare) && ok; }, [&] { ok = RunChild(window) && ok; }});
  }
  if (!ok) {
    state.SkipWithError("a child failed");
    return;
  }
  const double bareTime = Median(times[0]);
  const std::vector<double> ratios = RoundRatios(times[1], times[0]);
  state.counters["bare"] = bareTime;
  state.counters["window"] = bareTime * Median(ratios);
  state.counters["ratioLow"] = Quantile(ratios, 0.25);
  state.counters["ratioHigh"] = Quantile(ratios, 0.75);
}
BENCHMARK(BM_Window_ColdStartAgainstBare)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Window_TypedCommandToRepaintedPane(benchmark::State& state) {
  static std::filesystem::path machine = MakeMachine("window");
  Application();
  QtMessageLoop loop;
  QtWindowFrontend frontend;
  corvane::Application app(frontend, ApplicationOptions{machine, {}, "corvane", &loop});
  frontend.SetActions(app);
  app.Start();
  MainWindow& main = *app.Window();
  QWidget* pane = frontend.WidgetOf(main.outputPane());
  frontend.Repaint();
  QApplication::processEvents();
  for (auto _ : state) {
    frontend.Input([&](UserInput& input) { return input.SetText(main.commandEdit(), kCommand); });
    frontend.Input(
        [&](UserInput& input) { return input.KeyStroke(main.commandEdit(), VK_RETURN); });
    pane->repaint();
  }
  app.QuitWithoutQuestion();
}
BENCHMARK(BM_Window_TypedCommandToRepaintedPane)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_CommandAndBarePaneRepaint(benchmark::State& state) {
  static std::filesystem::path machine = MakeMachine("batch");
  Application();
  QtMessageLoop loop;
  BatchFrontend batch;
  corvane::Application app(batch, ApplicationOptions{machine, {}, "corvane", &loop});
  app.Start();
  // The pane's text as a command leaves it, shown once: each round repaints it.
  app.EnterCommand(kCommand);
  QPlainTextEdit pane;
  pane.setFixedSize(468, 240);
  pane.setPlainText(QString::fromLatin1(app.Window()->PaneText().c_str()));
  pane.show();
  QApplication::processEvents();
  for (auto _ : state) {
    app.EnterCommand(kCommand);
    pane.repaint();
  }
  app.QuitWithoutQuestion();
}
BENCHMARK(BM_Baseline_CommandAndBarePaneRepaint)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc >= 3 && std::string(argv[1]) == "--child-window") return corvane::ChildWindow(argv[2]);
  if (argc >= 4 && std::string(argv[1]) == "--child-bare")
    return corvane::ChildBare(argv[2], std::atoi(argv[3]));
  corvane::TimesReporter times;
  if (!corvane::RunBenchmarks(argc, argv, times)) return 1;
  corvane::Targets targets(times);
  const std::string start = "BM_Window_ColdStartAgainstBare/iterations:1/real_time";
  std::optional<corvane::Targets::Range> spread;
  if (auto low = times.Counter(start, "ratioLow"), high = times.Counter(start, "ratioHigh");
      low && high)
    spread = corvane::Targets::Range{*low, *high};
  targets.Compare("cold start to the first painted window", times.Counter(start, "window"),
                  times.Counter(start, "bare"), corvane::kStartTarget, spread);
  targets.AtMost("typed command to its repainted pane", "BM_Window_TypedCommandToRepaintedPane",
                 "BM_Baseline_CommandAndBarePaneRepaint", corvane::kCommandTarget);
  std::error_code ignored;
  for (const std::filesystem::path& root : corvane::TempRoots())
    std::filesystem::remove_all(root, ignored);
  return targets.ExitCode();
}
