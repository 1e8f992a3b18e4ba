// The game record's costs: what recording adds to a tick that changes
// nothing (goal: at most 100 ns) and to a price beat (at most 1 us), the
// size of the record of 24 game days of continuous play (at most 200 KB),
// the CPU time of its replay (at most 25 ms) and the save with it (at most
// 3 ms for the player).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.h"
#include "economy.h"
#include "fileio.h"
#include "playerbot.h"
#include "record.h"
#include "replay.h"
#include "services.h"
#include "worldfiles.h"

using namespace bench_support;
namespace fs = std::filesystem;

namespace {

// The world and the tick as BM_TickWithinBeat and BM_TickPriceBeat of
// bench_game have them, with a record attached or not.
struct RecordedWorld {
  std::unique_ptr<GameWorld> w;
  GameRecord record;
  TickDriver tick;

  RecordedWorld(PriceBounds bounds, bool recorded) : w(MakeFullWorld(bounds)) {
    if (!recorded) return;
    w->record = &record;
    record.Begin(*w);
  }
};

// 24 game days (24 hours) of continuous play by the scripted player: a tick
// and a run of the watch every second, a trade every half minute or so, and
// the incidents that come. Played once, in the working folder.
struct LongGame {
  std::unique_ptr<playerbot::Bot> bot;
  std::string record, player;
  int lostGames = 0;
};

LongGame& TwentyFourDays() {
  static LongGame game = [] {
    LongGame g;
    std::error_code ec;
    fs::copy(fs::path(TARNWICK_SOURCE_DIR) / "data", "data", fs::copy_options::recursive, ec);
    tarnwick::fileio::SetDurable(false);
    ini_Warning = 1;
    g.bot = std::make_unique<playerbot::Bot>(2024, playerbot::Style{.continuous = true, .savesAndLoads = false});
    const Services s = g.bot->ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    g.bot->StartGame("Marathon");
    g.bot->PlayContinuously(24 * 3600);
    g.bot->Save();
    tarnwick::fileio::SetDurable(true);
    g.lostGames = g.bot->lostGames;
    std::string why;
    const std::string profile = std::string("profiles/") + g.bot->World().nickname;
    tarnwick::fileio::ReadFile(profile + "/record.bin", g.record, kMaxRecordBytes, &why);
    tarnwick::fileio::ReadFile(profile + "/player.txt", g.player, 1 << 20, &why);
    return g;
  }();
  return game;
}

}  // namespace

// A tick inside a handled beat, with the record attached (record:1) or not:
// the difference is what recording costs there.
static void BM_RecordQuietTick(benchmark::State& state) {
  RecordedWorld r(PriceBounds::Realistic, state.range(0) != 0);
  const int beatClock = r.w->startClock + 37'000;
  r.tick.Tick(*r.w, beatClock);
  int ms = 0;
  for (auto _ : state) {
    r.tick.Tick(*r.w, beatClock + ms);
    ms = (ms + 1) & 511;
    benchmark::ClobberMemory();
  }
  if (state.range(0) != 0 && !r.record.HasRecord()) Fail(state, "the record stopped: " + r.record.Missing());
}
BENCHMARK(BM_RecordQuietTick)->ArgName("record")->Arg(0)->Arg(1);

// A price beat ten beats after the last one (as BM_TickPriceBeat), with the
// record attached or not. The record is begun afresh every 100 000 beats,
// outside the timing, so it never reaches its limit.
static void BM_RecordPriceBeat(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  RecordedWorld r(PriceBounds::Wide, recorded);
  r.tick.Tick(*r.w, r.w->startClock + r.tick.beat * 1000);
  std::int64_t n = 0;
  for (auto _ : state) {
    if (recorded && ++n % 100'000 == 0) {
      state.PauseTiming();
      r.record.Begin(*r.w);
      state.ResumeTiming();
    }
    r.tick.NextPriceBeat(*r.w);
    benchmark::DoNotOptimize(r.w->locations[0].items[0].price);
    benchmark::ClobberMemory();
  }
  if (recorded && !r.record.HasRecord()) Fail(state, "the record stopped: " + r.record.Missing());
}
BENCHMARK(BM_RecordPriceBeat)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What recording alone costs per tick of continuous play: GameRecord::Tick
// for one second after another (a run), as the tick's hook calls it.
static void BM_RecordTickHook(benchmark::State& state) {
  auto w = MakeFullWorld(PriceBounds::Realistic);
  GameRecord record;
  record.Begin(*w);
  int second = 0;
  for (auto _ : state) {
    if (++second > 1'000'000) {
      state.PauseTiming();
      record.Begin(*w);
      second = 1;
      state.ResumeTiming();
    }
    record.Tick(*w, w->startClock + second * 1000);
  }
  if (!record.HasRecord()) Fail(state, "the record stopped: " + record.Missing());
}
BENCHMARK(BM_RecordTickHook);

// The record of 24 game days of continuous play: its size on disk (bytes)
// and its steps. The time is the time to play the game, for information.
static void BM_Record24DaysSize(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TwentyFourDays().record.size());
  const LongGame& g = TwentyFourDays();
  RecordReader in(g.record);
  in.ReadHeader();
  state.counters["bytes"] = static_cast<double>(g.record.size());
  state.counters["steps"] = static_cast<double>(in.EventCount());
  state.counters["incidents"] = static_cast<double>(g.bot->incidents);
  state.counters["lost_games"] = g.lostGames;
  if (g.record.empty()) Fail(state, "the game has no record");
}
BENCHMARK(BM_Record24DaysSize)->Iterations(1)->Unit(benchmark::kMillisecond);

// The replay of that record from the shipped world files, in CPU time.
static void BM_Replay24Days(benchmark::State& state) {
  const LongGame& g = TwentyFourDays();
  WorldFiles files;
  std::string error;
  if (!ReadWorldFiles("data", files, error)) return Fail(state, error);
  for (auto _ : state) {
    const ReplayResult r = ReplayGame(g.record, files);
    if (!r.ok) return Fail(state, r.reason);
    if (r.PlayerFile() != g.player) return Fail(state, "the replay does not give the saved player file");
  }
}
BENCHMARK(BM_Replay24Days)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The save of the 24-day game with its record (record:1) or without one
// (record:0, an empty record file), as the Save Game command does it (the old
// profile removed on the second thread, not timed): what the player waits
// for. durable:1 flushes every file to the disk.
static void BM_SaveWith24DayRecord(benchmark::State& state) {
  LongGame& g = TwentyFourDays();
  const Services s = g.bot->ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  GameWorld& w = g.bot->World();
  if (state.range(1) == 0) w.record = nullptr;
  tarnwick::fileio::SetDurable(state.range(0) != 0);
  SetSaveCleanupInBackground(true);
  for (auto _ : state)
    if (!TimedSave(state, w, w.nickname, true)) break;
  state.counters["record_bytes"] = static_cast<double>(w.record ? g.bot->Record().Size() : 0);
  w.record = &g.bot->Record();
  SetSaveCleanupInBackground(false);
  tarnwick::fileio::SetDurable(true);
}
BENCHMARK(BM_SaveWith24DayRecord)
    ->ArgNames({"durable", "record"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  LeaveWorkFolder();
  return 0;
}
