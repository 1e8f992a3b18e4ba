// A well-formed submission for the tests, its figures from the rules library.
#include <algorithm>

#include "store_conformance.h"

namespace tarnwick::server::testing {

protocol::Submission MakeSubmission(const std::string& nickname, long long score, long long day) {
  protocol::Submission s;
  s.nickname = nickname;
  s.key = "0123456789abcdef0123456789abcdef";
  s.tradesWithProfit = 3;
  s.tradesWithLoss = 1;
  s.itemsSold = 7;
  s.incidents = 2;
  s.incidentsSolved = 1;
  s.loadCount = 1;
  // Keep the score as asked: the counters add 10*3 + 2*7 + 10 - 10 - 10 - 5.
  s.cash = std::max(0LL, score - 39);
  s.day = day;
  s.beat = 17;
  protocol::FillComputedFigures(s);
  if (s.score != score) {  // low scores: no counters at all
    s = protocol::Submission{};
    s.nickname = nickname;
    s.key = "0123456789abcdef0123456789abcdef";
    s.cash = score;
    s.day = day;
    protocol::FillComputedFigures(s);
  }
  return s;
}

}  // namespace tarnwick::server::testing
