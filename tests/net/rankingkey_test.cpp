// The ranking key file and the server addresses: a key is made once and kept,
// anything in its place that is not a key is left alone, and the six
// addresses come from one base.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "buildconfig.h"
#include "rankingkey.h"
#include "serveraddress.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::net;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class RankingKeyTest : public testing_support::GameFolderTest {};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(RankingKeyTest, MadeOnceKeptPrivateAndReadBack) {
  const RankingKey made = LoadOrCreateRankingKey();
  ASSERT_EQ(made.status, KeyStatus::Created);
  EXPECT_TRUE(IsRankingKey(made.key)) << made.key;
  EXPECT_EQ(ReadBytes(kRankingKeyFile), made.key + "\n");
  EXPECT_TRUE(S_ISREG(ModeOf(kRankingKeyFile)));
  EXPECT_EQ(ModeOf(kRankingKeyFile) & 07777, 0600u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kRankingKeyFile});  // no temporary file left

  const RankingKey again = LoadOrCreateRankingKey();
  EXPECT_EQ(again.status, KeyStatus::Read);
  EXPECT_EQ(again.key, made.key);
  EXPECT_TRUE(RankingKeyProblem(KeyStatus::Read).empty());
  EXPECT_TRUE(RankingKeyProblem(KeyStatus::Created).empty());
}

TEST(RankingKey, NewKeysAreRandomHex) {
  std::set<std::string> keys;
  for (int i = 0; i < 200; ++i) {
    const std::string key = NewRankingKey();
    ASSERT_TRUE(IsRankingKey(key)) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 200u);
  // Every digit shows up somewhere: no byte is left half-used.
  std::set<char> digits;
  for (const auto& k : keys) digits.insert(k.begin(), k.end());
  EXPECT_EQ(digits.size(), 16u);
}

TEST(RankingKey, OnlyThirtyTwoLowercaseHexDigitsAreAKey) {
  EXPECT_TRUE(IsRankingKey("0123456789abcdef0123456789abcdef"));
  for (const std::string bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                                "0123456789ABCDEF0123456789abcdef", "0123456789abcdeg0123456789abcdef",
                                " 123456789abcdef0123456789abcdef"}) {
    EXPECT_FALSE(IsRankingKey(bad)) << bad;
  }
}

// A file that is there but holds no key is neither replaced nor changed:
// the player may still have the key elsewhere.
TEST_F(RankingKeyTest, DamagedFileIsRefusedAndLeftAlone) {
  const std::string key = "00112233445566778899aabbccddeeff";
  struct Case {
    std::string text;
    KeyStatus status;
  };
  const std::vector<Case> cases = {
      {key + "\n", KeyStatus::Read},
      {key, KeyStatus::Read},
      {key + "\r\n", KeyStatus::Read},
      {"", KeyStatus::Damaged},
      {"\n", KeyStatus::Damaged},
      {key.substr(1) + "\n", KeyStatus::Damaged},
      {key + "0\n", KeyStatus::Damaged},
      {key + "\n\n", KeyStatus::Damaged},
      {key + "\nmore", KeyStatus::Damaged},
      {"00112233445566778899AABBCCDDEEFF\n", KeyStatus::Damaged},
      {" " + key + "\n", KeyStatus::Damaged},
      {std::string(key.data(), 16) + std::string(1, '\0') + key.substr(17), KeyStatus::Damaged},
      {std::string(100000, 'a'), KeyStatus::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    WriteBytes(kRankingKeyFile, c.text);
    const RankingKey got = LoadOrCreateRankingKey();
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.key, c.status == KeyStatus::Read ? key : "");
    EXPECT_EQ(ReadBytes(kRankingKeyFile), c.text);
    EXPECT_EQ(FolderEntries().size(), 1u);
  }
  const std::string message = RankingKeyProblem(KeyStatus::Damaged);
  EXPECT_NE(message.find("\"ranking.key\""), std::string::npos) << message;
  EXPECT_NE(message.find("not sent"), std::string::npos) << message;
}

TEST_F(RankingKeyTest, AnythingButARegularFileIsRefusedUntouched) {
  const std::string key = "ffeeddccbbaa99887766554433221100";
  WriteBytes("elsewhere.key", key + "\n");

  fs::create_symlink("elsewhere.key", kRankingKeyFile);  // a link to a good key
  EXPECT_EQ(LoadOrCreateRankingKey().status, KeyStatus::NotAFile);
  EXPECT_TRUE(fs::is_symlink(kRankingKeyFile));
  fs::remove(kRankingKeyFile);

  fs::create_symlink("made-by-the-link", kRankingKeyFile);  // a dangling link: nothing is made through it
  EXPECT_EQ(LoadOrCreateRankingKey().status, KeyStatus::NotAFile);
  EXPECT_FALSE(fs::exists("made-by-the-link"));
  fs::remove(kRankingKeyFile);

  fs::create_directory(kRankingKeyFile);
  EXPECT_EQ(LoadOrCreateRankingKey().status, KeyStatus::NotAFile);
  EXPECT_TRUE(fs::is_directory(kRankingKeyFile));
  fs::remove(kRankingKeyFile);

  ASSERT_EQ(::mkfifo(kRankingKeyFile, 0600), 0);  // no writer: a blocking open would hang here
  EXPECT_EQ(LoadOrCreateRankingKey().status, KeyStatus::NotAFile);
  fs::remove(kRankingKeyFile);

  EXPECT_EQ(ReadBytes("elsewhere.key"), key + "\n");
  EXPECT_FALSE(RankingKeyProblem(KeyStatus::NotAFile).empty());
}

TEST_F(RankingKeyTest, NoFolderToSaveInMeansNoKey) {
  const RankingKey got = LoadOrCreateRankingKey("no-such-folder/ranking.key");
  EXPECT_EQ(got.status, KeyStatus::CannotCreate);
  EXPECT_TRUE(got.key.empty());
  EXPECT_FALSE(fs::exists("no-such-folder"));
  EXPECT_NE(RankingKeyProblem(got.status, "no-such-folder/ranking.key").find("no-such-folder/ranking.key"),
            std::string::npos);
}

// Two games that start at once must not end up with two identities.
TEST_F(RankingKeyTest, GamesStartingTogetherShareOneKey) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove(kRankingKeyFile);
    std::vector<RankingKey> got(6);
    std::vector<std::thread> threads;
    for (auto& g : got) threads.emplace_back([&g] { g = LoadOrCreateRankingKey(); });
    for (auto& t : threads) t.join();
    int created = 0;
    for (const auto& g : got) {
      EXPECT_TRUE(g.status == KeyStatus::Created || g.status == KeyStatus::Read);
      created += g.status == KeyStatus::Created;
      EXPECT_EQ(g.key, got[0].key);
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(ReadBytes(kRankingKeyFile), got[0].key + "\n");
    EXPECT_EQ(FolderEntries().size(), 1u);
  }
}

// ---- Server addresses -------------------------------------------------------

TEST(ServerAddress, SixAddressesFromOneBase) {
  for (const char* base : {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "http://127.0.0.1:8080///"}) {
    SCOPED_TRACE(base);
    const ServerAddresses a = AddressesFromBase(base);
    EXPECT_EQ(a.base, "http://127.0.0.1:8080");
    EXPECT_EQ(a.updateCheck, "http://127.0.0.1:8080/version.txt");
    EXPECT_EQ(a.downloadPage, "http://127.0.0.1:8080/download");
    EXPECT_EQ(a.forums, "http://127.0.0.1:8080/forums");
    EXPECT_EQ(a.homepage, "http://127.0.0.1:8080/");
    EXPECT_EQ(a.ranking, "http://127.0.0.1:8080/ranking");
    EXPECT_EQ(a.submit, "http://127.0.0.1:8080/ranking/submit");
  }
  EXPECT_EQ(AddressesFromBase("https://games.example/club/tarnwick/").submit,
            "https://games.example/club/tarnwick/ranking/submit");
}

TEST(ServerAddress, OnlyPlainHttpAndHttpsBasesAreUsed) {
  for (const char* good : {"http://127.0.0.1:8080", "https://tarnwick.example", "HTTPS://Tarnwick.Example/",
                           "http://[::1]:8080", "https://games.example/club/tarnwick"}) {
    EXPECT_TRUE(IsServerBase(good)) << good;
  }
  const std::vector<std::string> bad = {"",
                                        "127.0.0.1:8080",
                                        "ftp://tarnwick.example",
                                        "file:///etc/passwd",
                                        "javascript:alert(1)",
                                        "http://",
                                        "http:///ranking",
                                        "http://:8080",
                                        "http://user:secret@tarnwick.example",
                                        "http://tarnwick.example/a b",
                                        " http://tarnwick.example",
                                        "http://tarnwick.example\n",
                                        "http://tarnwick.example\r\nX-Injected: 1",
                                        std::string("http://tarnwick.example\0evil", 28),
                                        "http://tarnwick.example\t",
                                        "http://tarnwick.example/?page=2",
                                        "http://tarnwick.example/#top",
                                        "http://t\xc3\xa4rnwick.example",
                                        "http://tarnwick.example\x7f",
                                        "http://" + std::string(1000, 'a')};
  for (const auto& b : bad) EXPECT_FALSE(IsServerBase(b)) << b;
}

TEST(ServerAddress, EnvironmentOverridesTheBuildSettingOnlyWhenUsable) {
  std::string problem = "stale";
  EXPECT_EQ(ChooseServerBase(nullptr, "https://tarnwick.example", &problem), "https://tarnwick.example");
  EXPECT_EQ(problem, "");
  EXPECT_EQ(ChooseServerBase("http://127.0.0.1:8080", "https://tarnwick.example", &problem), "http://127.0.0.1:8080");
  EXPECT_EQ(problem, "");
  for (const char* bad : {"", "ftp://x", "http://evil.example\r\n\x1b[2J"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ChooseServerBase(bad, "https://tarnwick.example", &problem), "https://tarnwick.example");
    EXPECT_NE(problem.find("TARNWICK_SERVER"), std::string::npos) << problem;
    EXPECT_NE(problem.find("https://tarnwick.example"), std::string::npos) << problem;
    EXPECT_EQ(problem.find("evil"), std::string::npos) << problem;  // the value itself is not repeated
  }
}

// The game's own addresses, chosen once per run from the environment: each
// case runs in a new process of its own.
TEST(ServerAddressDeathTest, EnvironmentIsReadOnceAndABadValueIsLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [](const char* value, const std::string& base, bool logged) {
    ::setenv(kServerVariable, value, 1);
    testing_support::CapturedLog log;
    const ServerAddresses& a = Addresses();
    ::setenv(kServerVariable, "http://changed.example", 1);  // read once: no effect now
    const bool same = &Addresses() == &a && a.base == base && a.submit == base + "/ranking/submit" &&
                      a.updateCheck == base + "/version.txt";
    const std::string text = log.Text();
    const bool said = text.find("[SERVER] TARNWICK_SERVER is not a usable server address") != std::string::npos;
    std::exit(same && said == logged && text.find("evil") == std::string::npos ? 0 : 1);
  };
  EXPECT_EXIT(run("http://127.0.0.1:8080/", "http://127.0.0.1:8080", false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run("ftp://evil.example\x1b[2J", tarnwick::build::serverUrl, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run("", tarnwick::build::serverUrl, true), ::testing::ExitedWithCode(0), "");
}

}  // namespace
