// The game record: games played by a scripted player replay to the world
// they saved, byte for byte; a changed record is refused at a named step;
// profiles from before the record play on without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "fileio.h"
#include "playerbot.h"
#include "record.h"
#include "replay.h"
#include "support.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

class GameRecordTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    CopyShippedData();
    tarnwick::fileio::SetDurable(false);
    savedSidp_ = ini_SIDP;
    savedWarning_ = ini_Warning;
    ini_SIDP = 0;
    ini_Warning = 1;
    std::string error;
    ASSERT_TRUE(ReadWorldFiles("data", files, error)) << error;
  }
  void TearDown() override {
    ini_SIDP = savedSidp_;
    ini_Warning = savedWarning_;
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }

  static std::string Profile(const std::string& nickname, const std::string& file) {
    return ReadBytes(fs::path("profiles") / nickname / file);
  }

  // The saved profile `nickname` replays to its own files.
  void ExpectReplaysToSavedGame(const std::string& nickname) {
    const ReplayResult r = ReplayGame(Profile(nickname, kRecordFile), files);
    ASSERT_TRUE(r.ok) << nickname << ": " << r.reason;
    EXPECT_EQ(r.PlayerFile(), Profile(nickname, "player.txt")) << nickname;
    EXPECT_EQ(CompareWithPlayerFile(r, Profile(nickname, "player.txt")), "");
    for (int i = 0; i < r.world->locationCount; ++i)
      EXPECT_EQ(FormatMarketplace(r.world->locations[i]),
                ReadBytes(fs::path("profiles") / nickname / r.world->locations[i].name / "marketplace.txt"))
          << nickname << " " << r.world->locations[i].name;
  }

  WorldFiles files;

 private:
  int savedSidp_ = 0, savedWarning_ = 0;
};

TEST_F(GameRecordTest, BotGamesReplayToTheirSavedWorldByteForByte) {
  int incidents = 0, loads = 0, answers = 0, fees = 0;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    playerbot::Bot bot(seed, {});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "Bot" + std::to_string(seed);
    bot.StartGame(nickname);
    bot.Play(300);
    ASSERT_TRUE(bot.Save().ok);
    ASSERT_TRUE(bot.Record().HasRecord()) << bot.Record().Missing();
    ExpectReplaysToSavedGame(nickname);

    std::vector<RecordEvent> events;
    std::string error;
    ASSERT_TRUE(ParseRecord(Profile(nickname, kRecordFile), events, error)) << error;
    incidents += bot.incidents;
    for (const RecordEvent& e : events) {
      loads += e.kind == EventKind::Load;
      answers += e.kind == EventKind::Step && !e.answers.empty();
      fees += e.kind == EventKind::WatchBegin;
    }
  }
  // The games went through what a record has to carry.
  EXPECT_GT(incidents, 10);
  EXPECT_GT(loads, 10);
  EXPECT_GT(answers, 10);
  EXPECT_GT(fees, 10);  // runs of the watch with an incident or the fee
}

// The ranking server replays on several workers at once: games whose
// settings differ (the bots change them as they play) replay to their own
// worlds side by side, and the calling thread's settings are left as they were.
TEST_F(GameRecordTest, ReplaysOnSeveralThreadsAtOnceKeepToTheirOwnSettings) {
  std::vector<std::string> records, players;
  for (std::uint32_t seed = 21; seed <= 24; ++seed) {
    playerbot::Bot bot(seed, {});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "Par" + std::to_string(seed);
    bot.StartGame(nickname);
    bot.Play(200);
    ASSERT_TRUE(bot.Save().ok);
    records.push_back(Profile(nickname, kRecordFile));
    players.push_back(Profile(nickname, "player.txt"));
  }
  ini_SIDP = 1;
  ini_Warning = 0;
  std::vector<int> wrong(records.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < records.size(); ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 15; ++round) {
        const ReplayResult r = ReplayGame(records[i], files);
        wrong[i] += !r.ok || r.PlayerFile() != players[i];
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(wrong[i], 0) << "game " << i;
  EXPECT_EQ(ini_SIDP, 1);
  EXPECT_EQ(ini_Warning, 0);
}

TEST_F(GameRecordTest, ALostGameReplaysToTheWorldItWasLostIn) {
  playerbot::Bot bot(7, {.reckless = true});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartGame("Reckless");
  for (int i = 0; i < 200 && bot.lostGames == 0; ++i) bot.Play(1);
  ASSERT_EQ(bot.lostGames, 1);
  const ReplayResult lost = ReplayGame(bot.lostRecord, files);
  ASSERT_TRUE(lost.ok) << lost.reason;
  EXPECT_EQ(lost.world->health, 0);
  EXPECT_EQ(lost.PlayerFile(), bot.lostPlayer);
  // The new game after it has a record of its own from its first moment.
  bot.Play(100);
  ASSERT_TRUE(bot.Save().ok);
  ExpectReplaysToSavedGame("Reckless-again");
}

TEST_F(GameRecordTest, ProfilesWithoutARecordPlayOnWithoutOne) {
  playerbot::Bot bot(3, {.savesAndLoads = false});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartGame("Old");
  bot.Play(50);
  ASSERT_TRUE(bot.Save().ok);
  // As a profile saved before games were recorded: no record file.
  fs::remove("profiles/Old/record.bin");
  bot.World().LoadProfile("Old");
  EXPECT_EQ(bot.World().quitRequested, 0);
  EXPECT_FALSE(bot.Record().HasRecord());
  EXPECT_EQ(bot.Record().Missing(), "the game began before games were recorded");
  bot.Play(50);
  ASSERT_TRUE(bot.Save().ok);
  // Saved again: an empty record, so no older record can stay with it.
  EXPECT_EQ(Profile("Old", kRecordFile), "");
  bot.World().LoadProfile("Old");
  EXPECT_EQ(bot.World().quitRequested, 0);
  EXPECT_FALSE(bot.Record().HasRecord());
  // A new game is recorded again.
  bot.StartGame("New");
  EXPECT_TRUE(bot.Record().HasRecord());
  // A damaged record is no record; the profile loads all the same.
  std::string damaged = Profile("New", kRecordFile);
  damaged[5] ^= 0x40;
  WriteBytes("profiles/New/record.bin", damaged);
  bot.World().LoadProfile("New");
  EXPECT_EQ(bot.World().quitRequested, 0);
  EXPECT_FALSE(bot.Record().HasRecord());
  EXPECT_NE(bot.Record().Missing().find("cannot be used"), std::string::npos) << bot.Record().Missing();
  // The record file goes with the profile.
  EXPECT_TRUE(bot.World().DeleteProfile("New").removed);
  EXPECT_FALSE(fs::exists("profiles/New"));
}

TEST_F(GameRecordTest, AContinuousGameRecordsItsRunsOfBeatsCompactly) {
  playerbot::Bot bot(11, {.continuous = true, .savesAndLoads = false});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartGame("Steady");
  bot.PlayContinuously(2 * 3600);
  ASSERT_TRUE(bot.Save().ok);
  const std::string record = Profile("Steady", kRecordFile);
  // Two hours of ticks every second and a trade every half minute or so.
  EXPECT_LT(record.size(), 20000u);
  ExpectReplaysToSavedGame("Steady");
}

// One recorded game to tamper with: its events, and the index of the first
// event that matches `which` (at or after `from`).
class TamperingTest : public GameRecordTest {
 protected:
  void SetUp() override {
    GameRecordTest::SetUp();
    playerbot::Bot bot(5, {});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    bot.StartGame("Honest");
    bot.Play(400);
    ASSERT_TRUE(bot.Save().ok);
    record = Profile("Honest", kRecordFile);
    player = Profile("Honest", "player.txt");
    std::string error;
    ASSERT_TRUE(ParseRecord(record, events, error)) << error;
    ASSERT_TRUE(ReplayGame(record, files).ok);
  }
  std::size_t Find(const std::function<bool(const RecordEvent&)>& which, std::size_t from = 0) const {
    for (std::size_t i = from; i < events.size(); ++i)
      if (which(events[i])) return i;
    ADD_FAILURE() << "no such event in the recorded game";
    return 0;
  }
  // Refused as the ranking would refuse it: by the replay, or because the
  // replay does not give the saved player file.
  struct Refusal {
    bool refused;
    std::uint32_t step;
    std::string reason;
  };
  Refusal Check(const std::string& bytes) const {
    const ReplayResult r = ReplayGame(bytes, files);
    if (!r.ok) return {true, r.step, r.reason};
    const std::string why = CompareWithPlayerFile(r, player);
    return {!why.empty(), r.steps, why};
  }
  static bool Succeeded(const RecordEvent& e, Step step) {
    return e.kind == EventKind::Step && e.step == step && e.outcome;
  }

  std::string record, player;
  std::vector<RecordEvent> events;
};

TEST_F(TamperingTest, EveryChangeIsRefusedAtANamedStep) {
  struct Case {
    const char* what;
    // Changes `e` and returns the step that must be named (1-based); 0 when
    // the refusal may come at that step or later (returned negated).
    std::function<long(std::vector<RecordEvent>& e)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"one event: a larger quantity bought",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return Succeeded(x, Step::ConfirmBuy); });
         e[i].argument += 20;
         return static_cast<long>(i + 1);
       },
       "the rules refuse this command"},
      {"one price",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return Succeeded(x, Step::ConfirmBuy); }, 20);
         e[i].price -= 1;
         return static_cast<long>(i + 1);
       },
       "the unit price here is"},
      {"one answer",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return x.kind == EventKind::Step && !x.answers.empty(); });
         e[i].answers[0] = e[i].answers[0] == PromptAnswer::Yes ? PromptAnswer::No : PromptAnswer::Yes;
         return static_cast<long>(i + 1);
       },
       ""},
      {"one clock reading, backwards",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return x.kind == EventKind::Tick && x.delta > 1; });
         e[i].delta = -3;
         return static_cast<long>(i + 1);
       },
       "the clock runs backwards"},
      {"one clock reading, later",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return x.kind == EventKind::Reading; });
         e[i].delta += 7;
         return -static_cast<long>(i + 1);
       },
       ""},
      {"the seed",
       [&](auto& e) {  // the generator's state at the start and at every load
         for (RecordEvent& x : e)
           if (x.kind == EventKind::Begin || x.kind == EventKind::Load) x.generator ^= 1;
         return -1L;
       },
       ""},
      {"the final cash",
       [&](auto& e) {
         e.back().checksum += 53;  // the cash weight: what a changed cash does to the checksum
         return static_cast<long>(e.size());
       },
       "the world saved here is not the one the rules give"},
      {"an event dropped",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) { return Succeeded(x, Step::Deposit); });
         e.erase(e.begin() + static_cast<long>(i));
         return -static_cast<long>(i + 1);
       },
       ""},
      {"two events swapped",
       [&](auto& e) {
         // The Buy button and the confirmation of its dialog.
         const std::size_t i = Find([](const RecordEvent& x) { return Succeeded(x, Step::Buy); });
         const std::size_t j = Find([](const RecordEvent& x) { return x.kind == EventKind::Step; }, i + 1);
         EXPECT_TRUE(Succeeded(e[j], Step::ConfirmBuy));
         std::swap(e[i], e[j]);
         return static_cast<long>(i + 1);
       },
       "no buy dialog is open"},
      {"a save inside an incident",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) {
           return x.kind == EventKind::Step && x.step == Step::IncidentOpen;
         });
         e.insert(e.begin() + static_cast<long>(i + 1), e.back());
         return static_cast<long>(i + 2);
       },
       "an incident is under way"},
      {"a record that ends inside an incident",
       [&](auto& e) {
         const std::size_t i = Find([](const RecordEvent& x) {
           return x.kind == EventKind::Step && x.step == Step::IncidentOpen;
         });
         e.resize(i + 1);
         return static_cast<long>(i + 1);
       },
       "the record ends inside an incident"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RecordEvent> changed = events;
    const long step = c.change(changed);
    const Refusal r = Check(FormatRecord(changed));
    ASSERT_TRUE(r.refused);
    if (step > 0)
      EXPECT_EQ(r.step, static_cast<std::uint32_t>(step)) << r.reason;
    else
      EXPECT_GE(r.step, static_cast<std::uint32_t>(-step)) << r.reason;
    EXPECT_NE(r.reason.find("step " + std::to_string(r.step)), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

TEST_F(TamperingTest, ACutRecordAndAChangedPlayerFileAreRefused) {
  // Cut inside an event, or after one: the step is named.
  for (std::size_t cut : {record.size() / 2, record.size() - 1, std::size_t{7}}) {
    const ReplayResult r = ReplayGame(std::string_view(record).substr(0, cut), files);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.reason.rfind("step ", 0), 0u) << r.reason;
  }
  // Cut at a step, with the count made to match: it no longer ends with the save.
  std::vector<RecordEvent> shorter(events.begin(), events.end() - 3);
  const ReplayResult r = ReplayGame(FormatRecord(shorter), files);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("does not end with a save"), std::string::npos) << r.reason;

  // A player file with more cash than the record gives.
  const ReplayResult honest = ReplayGame(record, files);
  ASSERT_TRUE(honest.ok);
  std::string richer = player;
  const std::string cash = std::to_string(honest.world->cash) + " ";
  const std::size_t at = richer.find("\r\n" + cash);
  ASSERT_NE(at, std::string::npos);
  richer.replace(at + 2, cash.size(), "2100000000 ");
  const std::string why = CompareWithPlayerFile(honest, richer);
  EXPECT_NE(why.find("the end of the record (step " + std::to_string(events.size()) + ")"), std::string::npos) << why;
  EXPECT_NE(why.find("2100000000"), std::string::npos) << why;

  // Other world files than the record was made with.
  WorldFiles other = files;
  other.places[0].details = "13\r\n";
  const ReplayResult moved = ReplayGame(record, other);
  ASSERT_FALSE(moved.ok);
  EXPECT_NE(moved.reason.find("other world files"), std::string::npos) << moved.reason;
}

TEST(GameRecordFormat, TheReaderRefusesWhatIsNoRecord) {
  using namespace std::string_literals;
  // The reader's reason, and the replay's when it says more: the replay
  // names the step it stopped at, and applies nothing before a new game.
  const struct {
    std::string bytes;
    const char* reason;
    const char* replayReason = nullptr;
  } cases[] = {
      {"", "not a game record"},
      {"TWGR\x02\x01", "version 2"},
      {"TWGR\x01\xff\xff\xff\xff\x7f", "beyond 32 bits"},
      {"TWGR\x01\x80\x80\x80\x80\x01", "more than 1000000 steps"},
      {"TWGR\x01\x01\x7f", "unknown step"},
      {"TWGR\x01\x01\x04", "ends inside this step"},
      {"TWGR\x01\x01\x05\x01", "fewer than two ticks"},
      {"TWGR\x01\x01\x06\x0a", "beyond the world's capacity"},
      {"TWGR\x01\x01\x07\x04", "unknown settings"},
      {"TWGR\x01\x01\x13\x00\x80\x00\x00\x00"s, "damaged result"},
      {"TWGR\x01\x00"s + "extra", "bytes after the last step"},
      {"TWGR\x01\x00"s, "does not end with a save", "step 1: the record holds no steps"},
      {std::string("TWGR\x01\x01\x04\x02", 8), "does not begin with a new game",
       "step 1 (tick): the record does not begin with a new game"},
      {"TWGR\x01\x02\x06\x01\x03\x00\x00\x00\x00\x00"s, "does not begin with a new game",
       "step 1 (travel to location 1): the record does not begin with a new game"},
      {std::string(kMaxRecordBytes + 1, 'x'), "larger than 4 MB"},
  };
  for (const auto& c : cases) {
    std::vector<RecordEvent> events;
    std::string error;
    EXPECT_FALSE(ParseRecord(c.bytes, events, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
    const ReplayResult r = ReplayGame(c.bytes, WorldFiles{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason.rfind("step ", 0), 0u) << r.reason;
    EXPECT_NE(r.reason.find(c.replayReason ? c.replayReason : c.reason), std::string::npos)
        << c.reason << ": " << r.reason;
  }
}

}  // namespace
