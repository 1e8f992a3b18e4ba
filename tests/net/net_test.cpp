// The online services against a local HTTP server: downloads with their
// result codes and bounds, the update check, the manual's address and the
// statistics submission.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "download.h"
#include "local_server.h"
#include "support.h"
#include "updatecheck.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick::net;
using testing_support::LocalHttpServer;
using testing_support::ReadBytes;
using testing_support::RefusedPort;
using testing_support::WriteBytes;

// Generous bounds for transfers that should succeed, short ones for stalls.
const Limits kRoomy{2000, 5000, kMaxBodyBytes, 3};
const Limits kShort{1000, 1000, kMaxBodyBytes, 3};

// A body that text-mode translation or a lost piece would change: every byte
// value, CR LF pairs, and a length that is not a multiple of 16.
std::string BinaryBody(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i % 50 == 0) ? std::string("\r\n") : std::string(1, static_cast<char>(i * 7));
  return s.substr(0, n);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NetTest : public testing_support::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    // The local server must be reached directly, whatever proxy the machine has.
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    savedUpdateCheck_ = ini_UpdateCheck;
  }
  void TearDown() override {
    ini_UpdateCheck = savedUpdateCheck_;
    GameFolderTest::TearDown();
  }

  LocalHttpServer server;
  RefusedPort refused;

 private:
  int savedUpdateCheck_ = 0;
};

// ---- Downloads --------------------------------------------------------------

TEST_F(NetTest, CompleteBodyReplacesTheFileByteForByte) {
  const std::string body = BinaryBody(1000 + 5);
  server.Route("/version.txt", LocalHttpServer::Body(body));
  WriteBytes("answer.bin", std::string(3000, 'x'));  // longer than the new answer

  EXPECT_EQ(downloadFile(server.Url("/version.txt"), "answer.bin", kRoomy), kDownloadComplete);
  EXPECT_EQ(ReadBytes("answer.bin"), body);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/version.txt");
  EXPECT_TRUE(std::regex_match(requests[0].Header("User-Agent"), std::regex("Agent[0-9]+")))
      << requests[0].Header("User-Agent");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
}

TEST_F(NetTest, EmptyAnswerEmptiesTheFile) {
  server.Route("/empty", LocalHttpServer::Body(""));
  WriteBytes("answer.bin", "1.0.04");
  EXPECT_EQ(downloadFile(server.Url("/empty"), "answer.bin", kRoomy), kDownloadComplete);
  EXPECT_TRUE(fs::exists("answer.bin"));
  EXPECT_EQ(ReadBytes("answer.bin"), "");
}

TEST_F(NetTest, RedirectsAreFollowedUpToThree) {
  server.Route("/final", LocalHttpServer::Body("1.0.03 after three hops"));
  server.Route("/r1", LocalHttpServer::Redirect(server.Url("/final")));
  server.Route("/r2", LocalHttpServer::Redirect(server.Url("/r1"), 301));
  server.Route("/r3", LocalHttpServer::Redirect("/r2", 307));  // relative

  EXPECT_EQ(downloadFile(server.Url("/r3"), "answer.bin", kRoomy), kDownloadComplete);
  EXPECT_EQ(ReadBytes("answer.bin"), "1.0.03 after three hops");
  EXPECT_EQ(server.Requests().size(), 4u);
}

// Every way of getting no usable answer: code 1, and the file from before is
// left exactly as it was (or not created at all).
TEST_F(NetTest, NoUsableAnswerLeavesTheFileAlone) {
  server.Route("/final", LocalHttpServer::Body("1.0.03"));
  server.Route("/r1", LocalHttpServer::Redirect(server.Url("/final")));
  server.Route("/r2", LocalHttpServer::Redirect(server.Url("/r1")));
  server.Route("/r3", LocalHttpServer::Redirect(server.Url("/r2")));
  server.Route("/r4", LocalHttpServer::Redirect(server.Url("/r3")));
  server.Route("/to-file", LocalHttpServer::Redirect("file:///etc/hostname"));
  // Another protocol at this very server: taking it would show as a connection.
  const std::string ftpHere = "ftp://" + server.Url("/version.txt").substr(std::string("http://").size());
  server.Route("/to-ftp", LocalHttpServer::Redirect(ftpHere));
  server.Route("/missing", LocalHttpServer::Body("1.0.03 <html>not found</html>", 404));
  server.Route("/error", LocalHttpServer::Body("1.0.03", 500));
  server.Route("/stall", LocalHttpServer::Stall());

  struct Case {
    const char* name;
    std::string url;
    int connections;  // that reach the server, per download
  };
  const std::vector<Case> cases = {
      {"refused port", refused.Url("/version.txt"), 0},
      {"HTTP 404 with a body", server.Url("/missing"), 1},
      {"HTTP 500", server.Url("/error"), 1},
      {"four redirects", server.Url("/r4"), 4},
      {"redirect to a file address", server.Url("/to-file"), 1},
      {"redirect to ftp", server.Url("/to-ftp"), 1},
      {"file address", "file:///etc/hostname", 0},
      {"ftp address", ftpHere, 0},
      {"no answer at all", server.Url("/stall"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("kept.bin", "earlier answer");
    fs::remove("absent.bin");
    const auto start = std::chrono::steady_clock::now();
    const int before = server.Connections();
    EXPECT_EQ(downloadFile(c.url, "kept.bin", kShort), kCannotOpenAddress);
    EXPECT_EQ(server.Connections() - before, c.connections);
    EXPECT_EQ(ReadBytes("kept.bin"), "earlier answer");
    EXPECT_EQ(downloadFile(c.url, "absent.bin", kShort), kCannotOpenAddress);
    EXPECT_FALSE(fs::exists("absent.bin"));
    EXPECT_LT(SecondsSince(start), 2 * 1.0 + 1.5);  // two transfers, each within its 1 s bound
  }
}

// Answers that start and then go wrong: code 3, the file holds exactly what
// arrived, and a stall ends at the overall timeout.
TEST_F(NetTest, AnswerThatGoesWrongKeepsWhatArrived) {
  const std::string body = BinaryBody(1000);
  const std::string huge = BinaryBody(100 * 1024);
  const std::string exact = BinaryBody(kMaxBodyBytes);
  server.Route("/broken", LocalHttpServer::BrokenOff(body, 100));
  server.Route("/stalled", LocalHttpServer::StallAfter(body, 200));
  server.Route("/huge", LocalHttpServer::Body(huge));
  server.Route("/exact", LocalHttpServer::Body(exact));

  Limits oddCap = kShort;
  oddCap.maxBodyBytes = 1001;  // not a multiple of the 16-byte pieces

  struct Case {
    const char* path;
    Limits limits;
    int code;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"/broken", kShort, kReadFailed, body.substr(0, 100)},
      {"/stalled", kShort, kReadFailed, body.substr(0, 200)},
      {"/huge", kShort, kReadFailed, huge.substr(0, kMaxBodyBytes)},
      {"/exact", kShort, kDownloadComplete, exact},  // exactly at the cap is still whole
      {"/huge", oddCap, kReadFailed, huge.substr(0, 1001)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.path << " cap " << c.limits.maxBodyBytes);
    WriteBytes("answer.bin", std::string(200 * 1024, 'x'));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(downloadFile(server.Url(c.path), "answer.bin", c.limits), c.code);
    EXPECT_LT(SecondsSince(start), 1.0 + 1.0);
    const std::string kept = ReadBytes("answer.bin");
    EXPECT_EQ(kept.size(), c.kept.size());
    EXPECT_TRUE(kept == c.kept);
  }
}

TEST_F(NetTest, FileThatCannotBeCreatedIsAReadFailure) {
  server.Route("/version.txt", LocalHttpServer::Body("1.0.03"));
  EXPECT_EQ(downloadFile(server.Url("/version.txt"), "no-such-folder/answer.bin", kRoomy), kReadFailed);
  EXPECT_FALSE(fs::exists("no-such-folder"));
}

TEST_F(NetTest, SessionCanBeReusedAndKeepsItsAgent) {
  server.Route("/a", LocalHttpServer::Body("first"));
  server.Route("/b", LocalHttpServer::Body("second"));
  InternetHandle handle("Agent42");
  ASSERT_TRUE(handle.IsOpen());
  EXPECT_EQ(fetchUrl(handle, server.Url("/a"), "a.bin", kRoomy), kDownloadComplete);
  EXPECT_EQ(fetchUrl(handle, server.Url("/b"), "b.bin", kRoomy), kDownloadComplete);
  EXPECT_EQ(ReadBytes("a.bin"), "first");
  EXPECT_EQ(ReadBytes("b.bin"), "second");
  for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("User-Agent"), "Agent42");
}

// ---- Update check -----------------------------------------------------------

TEST(FirstWord, IsTheFirstWhitespaceDelimitedWordCutTo1023) {
  struct Case {
    std::string text, word;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"1.0.03", "1.0.03"},
      {"1.0.03\nDownload it now\n", "1.0.03"},
      {"\r\n  \t1.0.04 beta", "1.0.04"},
      {"\f1.0.03\v", "1.0.03"},
      {std::string(2000, 'v') + " tail", std::string(1023, 'v')},
      {std::string(5000, ' ') + "late", "late"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(FirstWord(c.text), c.word);
  }
}

TEST_F(NetTest, UpdateCheckComparesTheFirstWordWithTheVersion) {
  ini_UpdateCheck = 1;
  const std::string page = "https://downloads.example/tarnwick";
  enum Outcome { UpToDate, UpdateBox, Nothing };
  struct Case {
    std::string answer;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"1.0.03", UpToDate},
      {"1.0.03\nThe next version is on its way.\n", UpToDate},
      {"\r\n   1.0.03   ", UpToDate},
      {"1.0.3", UpdateBox},
      {"1.0.04", UpdateBox},
      {"1.0.02", UpdateBox},
      {"1.0.030", UpdateBox},
      {"1.0.03-beta", UpdateBox},
      {"", Nothing},
      {" \r\n\t ", Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer: " + c.answer);
    server.Route("/version.txt", LocalHttpServer::Body(c.answer));
    prompter.boxes.clear();
    testing_support::CapturedLog log;

    RunUpdateCheck(prompter, server.Url("/version.txt"), page, kRoomy);

    EXPECT_EQ(ReadBytes(kUpdateAnswerFile), c.answer);  // left on disk
    const std::string logged = log.Text();
    if (c.outcome == UpToDate) {
      EXPECT_EQ(logged, "Starting Tarnwick ...[UPDATECHECK] Game is up to date!\r\nTarnwick game ended.");
    } else {
      EXPECT_EQ(logged, "Starting Tarnwick ...\r\nTarnwick game ended.");
    }
    if (c.outcome == UpdateBox) {
      ASSERT_EQ(prompter.boxes.size(), 1u);
      EXPECT_EQ(prompter.boxes[0].text, UpdateAvailableText(page));
      EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
      EXPECT_EQ(prompter.boxes[0].caption, "");
    } else {
      EXPECT_TRUE(prompter.boxes.empty());
    }
  }
}

TEST(UpdateCheckText, ThreeLinesWithThePageAfterABlankLine) {
  std::vector<std::string> lines;
  std::istringstream in(UpdateAvailableText("https://downloads.example/tarnwick"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_FALSE(lines[1].empty());
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "https://downloads.example/tarnwick");
}

TEST_F(NetTest, UpdateCheckOnlyWhenTheSettingIsOne) {
  server.Route("/version.txt", LocalHttpServer::Body("1.0.04"));
  for (int setting : {0, 2, -1}) {
    SCOPED_TRACE(setting);
    ini_UpdateCheck = setting;
    testing_support::CapturedLog log;
    RunUpdateCheck(prompter, server.Url("/version.txt"), "https://downloads.example/", kRoomy);
    EXPECT_EQ(log.Text(), "Starting Tarnwick ...\r\nTarnwick game ended.");
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(fs::exists(kUpdateAnswerFile));
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(NetTest, UpdateCheckWithoutAnAnswerGoesOnQuietly) {
  ini_UpdateCheck = 1;
  server.Route("/stall", LocalHttpServer::Stall());

  // No server and no earlier answer: nothing to say, and no file appears.
  RunUpdateCheck(prompter, refused.Url("/version.txt"), "https://downloads.example/", kShort);
  EXPECT_FALSE(fs::exists(kUpdateAnswerFile));
  EXPECT_TRUE(prompter.boxes.empty());

  // A server that never answers: the start-up waits no longer than the bound.
  const auto start = std::chrono::steady_clock::now();
  RunUpdateCheck(prompter, server.Url("/stall"), "https://downloads.example/", kShort);
  EXPECT_LT(SecondsSince(start), 1.0 + 1.0);
  EXPECT_TRUE(prompter.boxes.empty());

  // The answer file cannot be written (a folder is in its place).
  fs::create_directory(kUpdateAnswerFile);
  server.Route("/version.txt", LocalHttpServer::Body("1.0.04"));
  RunUpdateCheck(prompter, server.Url("/version.txt"), "https://downloads.example/", kRoomy);
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(NetTest, FailedDownloadReadsTheEarlierAnswer) {
  ini_UpdateCheck = 1;
  WriteBytes(kUpdateAnswerFile, "1.0.04\n");
  RunUpdateCheck(prompter, refused.Url("/version.txt"), "https://downloads.example/", kShort);
  EXPECT_EQ(ReadBytes(kUpdateAnswerFile), "1.0.04\n");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, UpdateAvailableText("https://downloads.example/"));
}

// ---- Statistics submission --------------------------------------------------


TEST(Statistics, JsonStringEscapesWhatJsonNeeds) {
  struct Case {
    std::string text, json;
  };
  const std::vector<Case> cases = {
      {"Vinnie", "\"Vinnie\""},
      {"Jo \"Knife\"", "\"Jo \\\"Knife\\\"\""},
      {"back\\slash/", "\"back\\\\slash/\""},
      {"tab\tline\nret\rbs\bff\f", "\"tab\\tline\\nret\\rbs\\bff\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x8e\xb2", "\"Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x8e\xb2\""},  // kept
      {"Zo\xeb", "\"Zo\\ufffd\""},                                  // a Latin-1 byte
      {"\xc3", "\"\\ufffd\""},                                      // cut sequence
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                           // overlong slash
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                // a surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},     // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

GameWorld SampleWorld(const char* nickname) {
  GameWorld world;
  std::snprintf(world.nickname, sizeof world.nickname, "%s", nickname);
  world.cash = 9000;
  world.bankBalance = 2500;
  world.debt = 800;
  world.tradesWithProfit = 3;
  world.tradesWithLoss = 4;
  world.itemsSold = 20;
  world.incidentCount = 2;
  world.incidentsSolved = 1;
  world.loadCount = 3;
  return world;
}

TEST(Statistics, DocumentCarriesTheFiguresScoreAndRank) {
  // Score: 9000 + 2500 - 800 + 30 + 40 + 20 - 20 - 40 - 15 = 10715, rank 2.
  // Profit 42 %, solved 50 %: efficiency 46 %.
  EXPECT_EQ(StatisticsJson(SampleWorld("Jo \"Knife\" O'Hara")),
            "{\"version\":\"1.0.03\",\"nickname\":\"Jo \\\"Knife\\\" O'Hara\",\"score\":10715,\"rank\":2,"
            "\"rankName\":\"pro dealer\",\"totalTrades\":7,\"itemsSold\":20,\"tradesWithProfit\":3,"
            "\"tradesWithLoss\":4,\"incidents\":2,\"incidentsSolved\":1,\"loadCount\":3,\"efficiency\":46}");
  GameWorld fresh;  // no money at all: score 0, the first rank
  const std::string json = StatisticsJson(fresh);
  EXPECT_NE(json.find("\"nickname\":\"\",\"score\":0,\"rank\":1,\"rankName\":\"punk dealer\""), std::string::npos)
      << json;
}

TEST_F(NetTest, SubmissionIsPostedAndAcceptedWithAnInformationBox) {
  const GameWorld world = SampleWorld("Jo \"Knife\"");
  server.Route("/ranking/submit", LocalHttpServer::Body("{\"ok\":true}", 201));

  EXPECT_TRUE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/ranking/submit");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_TRUE(std::regex_match(requests[0].Header("User-Agent"), std::regex("Agent[0-9]+")));
  EXPECT_EQ(requests[0].body, StatisticsJson(world));
  EXPECT_NE(requests[0].body.find("\"nickname\":\"Jo \\\"Knife\\\"\""), std::string::npos) << requests[0].body;
  EXPECT_NE(requests[0].body.find("\"score\":10715,\"rank\":2,"), std::string::npos) << requests[0].body;

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Information);
  EXPECT_EQ(prompter.boxes[0].text, SubmitResultText(PostResult{PostOutcome::Accepted, 201, ""}));
}

TEST_F(NetTest, SubmissionFollowsARedirectWithItsPost) {
  const GameWorld world = SampleWorld("Vinnie");
  server.Route("/old", LocalHttpServer::Redirect(server.Url("/new"), 302));
  server.Route("/new", LocalHttpServer::Body("", 204));
  EXPECT_TRUE(SubmitStatistics(world, server.Url("/old"), prompter, kRoomy));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, StatisticsJson(world));
}

TEST_F(NetTest, SubmissionThatFailsShowsAWarningWithTheReason) {
  const GameWorld world = SampleWorld("Vinnie");
  server.Route("/error", LocalHttpServer::Body("database down", 500));
  server.Route("/missing", LocalHttpServer::Body("no such page", 404));
  server.Route("/stall", LocalHttpServer::Stall());

  struct Case {
    std::string url;
    PostOutcome outcome;
    const char* reason;  // a part of the box text
  };
  const std::vector<Case> cases = {
      {server.Url("/error"), PostOutcome::HttpStatus, "HTTP status 500"},
      {server.Url("/missing"), PostOutcome::HttpStatus, "HTTP status 404"},
      {refused.Url("/submit"), PostOutcome::Refused, "refused the connection"},
      {server.Url("/stall"), PostOutcome::Timeout, "did not answer in time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    prompter.boxes.clear();
    const PostResult result = PostJson(c.url, StatisticsJson(world), kShort);
    EXPECT_EQ(result.outcome, c.outcome);

    EXPECT_FALSE(SubmitStatistics(world, c.url, prompter, kShort));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Warning);
    EXPECT_NE(prompter.boxes[0].text.find("could not be submitted"), std::string::npos) << prompter.boxes[0].text;
    EXPECT_NE(prompter.boxes[0].text.find(c.reason), std::string::npos) << prompter.boxes[0].text;
  }
}

}  // namespace
