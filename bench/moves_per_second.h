// The measurement of a window at 100 mouse movements a second, shared by the
// game's benchmark (tarnwick_bench_watch) and its floor
// (tarnwick_floor_watch): for two seconds a timer fires every 10 ms and
// hands a movement to `move` (nothing when `move` is empty: the same
// wake-ups alone); the process's and the main thread's processor time
// become shares of one core in the benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace bench_support {

inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

inline void MovesAt100PerSecond(benchmark::State& state, const std::function<void(int)>& move) {
  double processShare = 0, threadShare = 0;
  for (auto _ : state) {
    int moves = 0;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
      ++moves;
      if (move) move(moves);
    });
    QElapsedTimer wall;
    const double process0 = ProcessCpuMs(), thread0 = ThreadCpuMs();
    wall.start();
    mover.start(10);
    QEventLoop loop;  // the window's own loop, idle between movements
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    mover.stop();
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    processShare = (ProcessCpuMs() - process0) / elapsed * 100;
    threadShare = (ThreadCpuMs() - thread0) / elapsed * 100;
    state.counters["moves_per_s"] = moves / elapsed * 1000;
    state.counters["main_thread_us_per_move"] = (ThreadCpuMs() - thread0) * 1000 / std::max(1, moves);
  }
  state.counters["process_%core"] = processShare;
  state.counters["main_thread_%core"] = threadShare;
}

}  // namespace bench_support
