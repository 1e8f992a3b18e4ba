// The day's state of the daily challenge, and the board's JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dailychallenge.h"
#include "challengedoc.h"

namespace tarnwick::server {
namespace {

// A fixed secret: the bytes 0, 1, ..., 31.
std::string FixedSecret() {
  std::string secret;
  // Appended byte by byte because the first byte is 0, which would end a C string at once.
  for (int i = 0; i < 32; ++i) secret += static_cast<char>(i);
  return secret;
}

TEST(ChallengeState, IsTheHmacOfTheDateUnderTheSecret) {
  // Computed once with an independent HMAC-SHA-256 and kept here.
  const struct {
    int date;
    std::uint64_t state;
  } table[] = {{0, 0x5db637780ffe8ca1ull},       {20802, 0xe99d0dd88e08532aull},  // 1970-01-01, 2026-12-15
               {20803, 0x8959c872bb41be5full},   {20804, 0x28a45f7bb4aec88aull},  // 2026-12-16, 2026-12-17
               {20819, 0x6af0693501a2d4edull},   {21243, 0x241f590c26f1cfcbull},  // 2027-01-01, 2028-02-29
               {2932896, 0x8b00c95fa6b6a874ull}};                                 // 9999-12-31
  const std::string secret = FixedSecret();
  std::string other = secret;
  // Only the last byte changes, from 31 to 32, so a different state for every date shows that the
  // key is used to its end.
  other[31] = 32;
  for (const auto& row : table) {
    EXPECT_EQ(ChallengeState(secret, row.date), row.state) << row.date;
    EXPECT_NE(ChallengeState(other, row.date), row.state) << row.date;
  }
}

TEST(ChallengeBoardJson, IsTheChallengeDocumentWithItsBoard) {
  // The generator has all its high bits zero, so the round trip also tests a small value.
  const tarnwick::challenge::Start start{.date = 20803, .generator = 0x00ab, .seconds = 3600};
  ChallengeBoard board;
  board.players = 2;
  // The nickname mixes UTF-8 letters outside ASCII with double quotes, which JSON has to escape;
  // comparing it after parsing checks that both come back unchanged.
  board.rows.push_back({.date = 20803, .nickname = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \"q\"", .score = 4200,
                        .rank = 1, .cash = 5000, .bankBalance = 200, .debt = 1000, .totalTrades = 7,
                        .time = 1797382800123, .position = 1});
  const std::string json = ChallengeBoardJson(start, "2026-12-17T01:00:00Z", board);
  // The game's reader takes it as the challenge (the board aside).
  const auto answer = protocol::ParseChallengeAnswer(json);
  ASSERT_TRUE(answer.valid) << json;
  EXPECT_EQ(answer.start, start);
  const auto doc = nlohmann::json::parse(json);
  EXPECT_EQ(doc["players"], 2);
  ASSERT_EQ(doc["board"].size(), 1u);
  const auto& e = doc["board"][0];
  EXPECT_EQ(e["position"], 1);
  EXPECT_EQ(e["nickname"], board.rows[0].nickname);
  EXPECT_EQ(e["score"], 4200);
  // The name follows from the row's rank of 1.
  EXPECT_EQ(e["rankName"], "punk dealer");
  EXPECT_EQ(e["bank"], 200);
  EXPECT_EQ(e["debt"], 1000);
  EXPECT_EQ(e["trades"], 7);
  // 1797382800123 ms is 1797379200 s, the start of 2026-12-16, plus 3600 s and 123 ms; the text
  // form drops the milliseconds.
  EXPECT_EQ(e["submitted"], "2026-12-16T01:00:00Z");
}

}  // namespace
}  // namespace tarnwick::server
