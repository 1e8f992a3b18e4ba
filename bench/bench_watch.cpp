// The game watch, driven through the real main window on Qt's offscreen
// platform: mouse movements are handed to the window system layer, travel
// through the application to the label under the pointer, the event-loop
// hook and the game watch, and whatever they make dirty is painted before
// the next movement.
//
//   BM_WatchNothingChanged  the clock stands still, so a movement changes
//                           nothing the player can see. Main-thread time per
//                           movement (goal: at most 50 us); it fails when a
//                           movement paints anything.
//   BM_GameAt100MovesPerSecond
//                           the whole game (real clock, soundtrack playing
//                           on SDL's dummy driver) for two seconds of
//                           movements every 10 ms: the process's processor
//                           time as a share of one core (goal: under 1 %)
//                           and the main thread's share.
//
//   QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy build/bench/tarnwick_bench_watch
//
// The program works in a fresh folder under $TMPDIR (default /tmp) with
// links to the shipped data/ and tk-audio/ folders of the source tree; it is
// removed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench_support.h"
#include "eventloophook.h"
#include "gameworld.h"
#include "moves_per_second.h"
#include "newgamedialog.h"
#include "paintcounter.h"
#include "resource.h"
#include "services.h"
#include "settings.h"
#include "tarnwickdlg.h"
#include "templatecontrols.h"

namespace {

namespace fs = std::filesystem;
using bench_support::FixedClock;
using bench_support::SilentPrompter;

// In the working folder (bench_support.h), before the static objects too:
// the shipped folders and a picture cache of the program's own.
[[gnu::constructor(102)]] void LinkShippedFolders() {
  for (const char* name : {"data", "tk-audio"}) {
    std::error_code ec;
    fs::create_directory_symlink(fs::path(TARNWICK_SOURCE_DIR) / name, name, ec);
  }
  setenv("XDG_CACHE_HOME", (std::string(bench_support::g_workDir) + "/cache").c_str(), 1);
}

// The main window after "Start new game" as `ace`, shown and painted.
std::unique_ptr<CTarnwickDlg> StartGame() {
  ini_UpdateCheck = 0;
  auto window = std::make_unique<CTarnwickDlg>();
  TemplateDialog::modalRunner = [](TemplateDialog& d) {
    d.SetText(IDC_NICKNAME_EDIT, QStringLiteral("ace"));
    d.Press(IDOK);
    return d.result();
  };
  const bool started = window->OnInitDialog();
  TemplateDialog::modalRunner = nullptr;
  if (!started) return nullptr;
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  QTest::qWait(50);
  return window;
}

// The game as the player starts it: the main window after "Start new game"
// as `ace` with `clock` as the game clock and every box answered, shown and
// painted, with the game's event-loop hook installed. Move(n) moves the
// pointer to the n-th of two points over the "Profile info" frame's labels,
// where the watch runs, alternately.
struct WatchedGame {
  explicit WatchedGame(Clock& clock) : services(&clock, nullptr, &prompter), window(StartGame()) {
    if (!window) return;
    hook = std::make_unique<EventLoopHook>(window.get());
    qApp->installEventFilter(hook.get());
    handle = window->windowHandle();
    for (int i = 0; i < 2; ++i) {
      QWidget* label = window->Control(i == 0 ? IDC_CASH : IDC_DEBT);
      points[i] = label->mapTo(window.get(), label->rect().center());
    }
  }
  ~WatchedGame() { RemoveHook(); }
  WatchedGame(const WatchedGame&) = delete;
  WatchedGame& operator=(const WatchedGame&) = delete;

  void Move(int n) { QTest::mouseMove(handle, points[n % 2]); }
  void RemoveHook() {
    if (hook) qApp->removeEventFilter(hook.get());
  }

  SilentPrompter prompter;
  ScopedServices services;
  std::unique_ptr<CTarnwickDlg> window;  // null when the game did not start
  std::unique_ptr<EventLoopHook> hook;
  QWindow* handle = nullptr;
  QPoint points[2];
};

}  // namespace

static void BM_WatchNothingChanged(benchmark::State& state) {
  FixedClock clock;  // stands still
  clock.now = 1000;
  WatchedGame game(clock);
  if (!game.window) {
    state.SkipWithError("the main window did not start");
    return;
  }
  // The first movements settle what a first run changes (the captions).
  for (int i = 0; i < 4; ++i) {
    game.Move(i);
    QCoreApplication::processEvents();
  }
  PaintCounter counter(game.window.get());
  game.prompter.boxes = 0;
  int i = 0;
  for (auto _ : state) {
    game.Move(++i);
    QCoreApplication::processEvents();  // the paint of anything made dirty
  }
  game.RemoveHook();
  state.counters["paints_per_move"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
  // TARNWICK_BENCH_ALLOW_PAINTS=1 times a build that still paints (for a
  // before-and-after comparison).
  const char* allow = std::getenv("TARNWICK_BENCH_ALLOW_PAINTS");
  if (counter.paints != 0 && !(allow && std::string(allow) == "1"))
    state.SkipWithError("movements that changed nothing painted the window");
  else if (game.prompter.boxes != 0)
    state.SkipWithError("a box was shown");
}
BENCHMARK(BM_WatchNothingChanged)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

static void BM_GameAt100MovesPerSecond(benchmark::State& state) {
  SteadyClock clock;
  WatchedGame game(clock);
  if (!game.window) {
    state.SkipWithError("the main window did not start");
    return;
  }
  QTest::qWait(500);  // the soundtrack under way
  game.prompter.boxes = 0;
  // TARNWICK_BENCH_TIMER_ONLY=1: the same wake-ups without the movements,
  // for the share that is the event loop's and the soundtrack's.
  const char* timerOnly = std::getenv("TARNWICK_BENCH_TIMER_ONLY");
  const bool move = !(timerOnly && std::string(timerOnly) == "1");
  bench_support::MovesAt100PerSecond(state, move ? std::function<void(int)>([&](int n) { game.Move(n); })
                                                 : std::function<void(int)>());
  game.RemoveHook();
  game.window->CloseWindow();
}
BENCHMARK(BM_GameAt100MovesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  QApplication application(argc, argv);
  QApplication::setStyle(MakeGameStyle());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench_support::LeaveWorkFolder();
  return 0;
}
