// Fills a daily challenge's board through the store, as entered games would:
//   tarnwick-fill-challenge URL PLAYERS [YYYY-MM-DD]
// URL as the server takes it (sqlite:PATH, postgresql://...); the date
// defaults to today's (UTC). The entries go in from the lowest score up, so
// that each lands on top of the board and its position costs nothing to
// work out (the fill measures nothing); four threads share the work.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "challenge.h"
#include "store.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarnwick-fill-challenge URL PLAYERS [YYYY-MM-DD]\n");
    return 2;
  }
  const long long players = std::atoll(argv[2]);
  int date = tarnwick::challenge::DateOfUnixTime(std::time(nullptr));
  if (argc > 3 && !tarnwick::challenge::ParseDate(argv[3], date)) {
    std::fprintf(stderr, "tarnwick-fill-challenge: \"%s\" is not a date YYYY-MM-DD\n", argv[3]);
    return 2;
  }
  try {
    auto store = tarnwick::server::OpenStore(argv[1]);
    const long long start = store->ChallengeBoardOf(date, 0, 0).players;
    std::atomic<long long> next{start};
    const long long base = static_cast<long long>(std::time(nullptr)) * 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (long long i; (i = next++) < players;) {
          const long long score = 1000 + i * 7;
          store->PutChallengeEntry({.date = date,
                                    .nickname = "Challenger " + std::to_string(i),
                                    .score = score,
                                    .rank = 1 + (score / 10000) % 5,
                                    .cash = score,
                                    .bankBalance = i % 1000,
                                    .debt = i % 700,
                                    .totalTrades = i % 90,
                                    .time = base + i});
        }
      });
    }
    for (auto& t : threads) t.join();
    std::printf("%lld players on the board of %s\n", store->ChallengeBoardOf(date, 0, 0).players,
                tarnwick::challenge::DateText(date).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnwick-fill-challenge: %s\n", e.what());
    return 1;
  }
  return 0;
}
