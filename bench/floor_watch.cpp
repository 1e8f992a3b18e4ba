// The floor of BM_GameAt100MovesPerSecond (tarnwick_bench_watch): what the
// same measurement costs a Qt Widgets window that does nothing of its own.
// A window of the main window's size with as many labels, the same 100
// movements a second over two of its labels through Qt's window-system
// layer, on the offscreen platform, for two seconds; processor time of the
// process and of the main thread as a share of one core.
//
//   BM_FloorAt100MovesPerSecond/audio:0  the window alone
//   BM_FloorAt100MovesPerSecond/audio:1  and a soundtrack track playing
//                                        through SDL_mixer as the game plays
//                                        it (SDL's dummy driver)
//   movements:0                          the same wake-ups without movements
//
//   build/bench/tarnwick_floor_watch [--track FILE.ogg]
//
// The track defaults to the first .ogg of the source tree's tk-audio/.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "moves_per_second.h"

namespace {

namespace fs = std::filesystem;

std::string g_track;

// Plays g_track in a loop from construction to destruction, as the game
// opens the device (44.1 kHz stereo, 1024-frame chunks).
class Soundtrack {
 public:
  Soundtrack() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return;
    open_ = true;
    music_ = Mix_LoadMUS(g_track.c_str());
    if (music_) Mix_PlayMusic(music_, -1);
  }
  ~Soundtrack() {
    if (music_) Mix_FreeMusic(music_);
    if (open_) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool Playing() const { return music_ != nullptr; }

 private:
  bool open_ = false;
  Mix_Music* music_ = nullptr;
};

void BM_FloorAt100MovesPerSecond(benchmark::State& state) {
  const bool audio = state.range(0) != 0, move = state.range(1) != 0;
  std::unique_ptr<Soundtrack> soundtrack;
  if (audio) {
    soundtrack = std::make_unique<Soundtrack>();
    if (!soundtrack->Playing()) {
      state.SkipWithError(("the track does not play: " + g_track).c_str());
      return;
    }
  }
  // About the main window: 640 x 480 with some sixty captions.
  QWidget window;
  auto* grid = new QGridLayout(&window);
  QLabel* targets[2] = {};
  for (int i = 0; i < 60; ++i) {
    auto* label = new QLabel(QStringLiteral("Caption %1").arg(i));
    grid->addWidget(label, i % 20, i / 20);
    if (i < 2) targets[i] = label;
  }
  window.resize(640, 480);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    state.SkipWithError("the window was not shown");
    return;
  }
  QWindow* handle = window.windowHandle();
  const QPoint points[2] = {targets[0]->mapTo(&window, targets[0]->rect().center()),
                            targets[1]->mapTo(&window, targets[1]->rect().center())};
  QTest::qWait(500);  // the soundtrack under way
  bench_support::MovesAt100PerSecond(
      state, move ? std::function<void(int)>([&](int n) { QTest::mouseMove(handle, points[n % 2]); })
                  : std::function<void(int)>());
}
BENCHMARK(BM_FloorAt100MovesPerSecond)
    ->ArgNames({"audio", "movements"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--track") {
      g_track = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  if (g_track.empty()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(TARNWICK_SOURCE_DIR) / "tk-audio", ec))
      if (e.path().extension() == ".ogg" && (g_track.empty() || e.path().string() < g_track)) g_track = e.path();
  }
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
