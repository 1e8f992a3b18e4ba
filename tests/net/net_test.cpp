// The online services against a local HTTP server: downloads with their
// result codes and bounds, the update check, the manual's address and the
// statistics submission.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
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
#include "protocol.h"
#include "rankingkey.h"
#include "updatecheck.h"
#include "worldfiles.h"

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
  // Day 2, beat 1234 at clock 0 (the test clock stands still).
  world.startClock = 0;
  world.gameTimeBase = 2 * 3600 * 1000 + 1234 * 1000 + 500;
  // A game with a record (begun with a generator whose state it can read).
  static std::deque<GameRecord> records;
  GameRandom random;
  const Services s = CurrentServices();
  ScopedServices withGenerator(s.clock, &random, s.prompter);
  records.emplace_back().Begin(world);
  world.record = &records.back();
  return world;
}

TEST_F(NetTest, AGameWithoutARecordIsExplainedAndNotSent) {
  GameWorld world = SampleWorld("Old Hand");
  GameRecord none;
  none.Stop("the game began before games were recorded");
  for (GameRecord* record : {static_cast<GameRecord*>(nullptr), &none}) {
    world.record = record;
    prompter.boxes.clear();
    EXPECT_FALSE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));
    EXPECT_TRUE(server.Requests().empty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_NE(prompter.boxes[0].text.find("began before games were recorded"), std::string::npos);
    EXPECT_NE(prompter.boxes[0].text.find("Start a new game"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(kRankingKeyFile)) << "no key is made for a game that is not sent";
}

using tarnwick::protocol::AcceptedAnswerJson;
using tarnwick::protocol::ParseSubmission;
using tarnwick::protocol::RefusedAnswerJson;

TEST_F(NetTest, SubmissionSendsTheDocumentWithTheKeyAndShowsThePosition) {
  const GameWorld world = SampleWorld("Jo O'Hara & Sons");
  const std::size_t liveSize = world.record->Size();
  server.Route("/ranking/submit", LocalHttpServer::Body(AcceptedAnswerJson(12, 340)));
  testing_support::CapturedLog log;

  EXPECT_TRUE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/ranking/submit");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_TRUE(std::regex_match(requests[0].Header("User-Agent"), std::regex("Agent[0-9]+")));
  // What the server reads: every figure, the day and beat of the game clock,
  // and the key that was made and kept.
  const auto parsed = ParseSubmission(requests[0].body);
  ASSERT_EQ(parsed.status, 0) << parsed.reason << "\n" << requests[0].body;
  const auto& s = parsed.submission;
  EXPECT_EQ(s.protocol, 3);
  EXPECT_EQ(s.version, "1.0.03");
  // The record as it stands, closed with a save on a copy: the game's own goes on.
  std::vector<RecordEvent> events;
  std::string error;
  ASSERT_TRUE(ParseRecord(s.record, events, error)) << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back().kind, EventKind::Save);
  EXPECT_EQ(events.back().checksum, ProfileChecksum(world));
  EXPECT_EQ(world.record->Size(), liveSize) << "the live record was closed";
  EXPECT_EQ(s.nickname, "Jo O'Hara & Sons");
  // Score: 9000 + 2500 - 800 + 30 + 40 + 20 - 20 - 40 - 15 = 10715, rank 2.
  EXPECT_EQ(s.score, 10715);
  EXPECT_EQ(s.rank, 2);
  EXPECT_EQ(s.rankName, "pro dealer");
  EXPECT_EQ(s.totalTrades, 7);
  EXPECT_EQ(s.efficiency, 46);  // profit 42 %, solved 50 %
  EXPECT_EQ(s.cash, 9000);
  EXPECT_EQ(s.bankBalance, 2500);
  EXPECT_EQ(s.debt, 800);
  EXPECT_EQ(s.loadCount, 3);
  EXPECT_EQ(s.day, 2);
  EXPECT_EQ(s.beat, 1234);
  ASSERT_TRUE(fs::exists(kRankingKeyFile));
  EXPECT_EQ(ReadBytes(kRankingKeyFile), s.key + "\n");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Information);
  EXPECT_EQ(prompter.boxes[0].text,
            "Your statistics were submitted. You are number 12 of 340 on the online ranking.");
  const std::string logged = log.Text();
  EXPECT_NE(logged.find("[STATISTICS] Submission accepted: number 12 of 340."), std::string::npos) << logged;
  EXPECT_EQ(logged.find(s.key), std::string::npos) << "the key was logged";

  // The next submission carries the same key.
  EXPECT_TRUE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(ParseSubmission(server.Requests()[1].body).submission.key, s.key);
}

TEST_F(NetTest, SubmissionFollowsARedirectWithItsPost) {
  const GameWorld world = SampleWorld("Vinnie");
  server.Route("/old", LocalHttpServer::Redirect(server.Url("/new"), 308));
  server.Route("/new", LocalHttpServer::Body(AcceptedAnswerJson(1, 1)));
  EXPECT_TRUE(SubmitStatistics(world, server.Url("/old"), prompter, kRoomy));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_EQ(ParseSubmission(requests[1].body).status, 0);
}

// Refusals the server explains show its reason; answers without one show
// what is known; no answer at all shows why.
TEST_F(NetTest, SubmissionThatFailsShowsAWarningWithTheReason) {
  const GameWorld world = SampleWorld("Vinnie");
  const std::string taken = "This nickname belongs to another player.";
  server.Route("/taken", LocalHttpServer::Body(RefusedAnswerJson(taken), 403));
  server.Route("/busy", LocalHttpServer::Body(RefusedAnswerJson("Too many submissions; try again in a minute."), 429));
  server.Route("/figures", LocalHttpServer::Body(RefusedAnswerJson("The score does not agree with the figures."), 422));
  server.Route("/error", LocalHttpServer::Body("database down", 500));
  server.Route("/missing", LocalHttpServer::Body("<html>no such page</html>", 404));
  server.Route("/stall", LocalHttpServer::Stall());

  struct Case {
    std::string url;
    std::string reason;  // the end of the box text
  };
  const std::vector<Case> cases = {
      {server.Url("/taken"), "The ranking server refused them: " + taken},
      {server.Url("/busy"), "The ranking server refused them: Too many submissions; try again in a minute."},
      {server.Url("/figures"), "The ranking server refused them: The score does not agree with the figures."},
      {server.Url("/error"), "The ranking server refused them (HTTP status 500)."},
      {server.Url("/missing"), "The ranking server refused them (HTTP status 404)."},
      {refused.Url("/ranking/submit"), "The ranking server refused the connection."},
      {server.Url("/stall"), "The ranking server did not answer in time."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    prompter.boxes.clear();
    EXPECT_FALSE(SubmitStatistics(world, c.url, prompter, kShort));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.boxes[0].text, "Your statistics could not be submitted.\n\n" + c.reason);
  }
}

// The end of the program stops a transfer that waits for a silent server at
// once (the game's signal handler calls RequestStop and interrupts the main
// thread's wait), and every transfer after it fails without trying. The
// stop lasts for the process, so it runs in a child.
TEST_F(NetTest, RequestStopEndsATransferWaitingForASilentServer) {
  server.Route("/stall", LocalHttpServer::Stall());
  const GameWorld world = SampleWorld("Vinnie");
  const Limits patient{2000, 20000, kMaxBodyBytes, 3};
  const std::string stall = server.Url("/stall");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    ::sigaction(SIGUSR1, &wake, nullptr);  // no SA_RESTART: the wait is interrupted
    const pthread_t mainThread = ::pthread_self();
    std::thread stopper([mainThread] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      RequestStop();
      ::pthread_kill(mainThread, SIGUSR1);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool submitted = SubmitStatistics(world, stall, prompter, patient);
    const double stopped = SecondsSince(start);
    stopper.join();
    const auto after = std::chrono::steady_clock::now();
    const int downloaded = downloadFile(stall, "later.txt", patient);
    const double later = SecondsSince(after);
    std::printf("stopped after %.3f s; the next transfer failed in %.3f s\n", stopped, later);
    std::fflush(nullptr);
    ::_exit(!submitted && stopped < 2.0 && downloaded != kDownloadComplete && later < 0.5 ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Without the network module the game goes on as without a network, and
// says which file is missing: the submission in its box, the update check
// in the log. The module found again, transfers work again.
TEST_F(NetTest, MissingNetworkModuleFailsTransfersAndNamesIt) {
  server.Route("/version", LocalHttpServer::Body("1.0.03"));
  const GameWorld world = SampleWorld("Vinnie");
  SetNetworkModulePath((fs::current_path() / "no-such-folder" / kNetworkModuleName).string());
  std::string why;
  EXPECT_FALSE(NetworkAvailable(&why));
  EXPECT_NE(why.find("no-such-folder/tarnwick-curl.so\" could not be loaded"), std::string::npos) << why;

  EXPECT_EQ(downloadFile(server.Url("/version"), "answer.txt", kRoomy), kCannotOpenHandle);
  EXPECT_FALSE(fs::exists("answer.txt"));
  EXPECT_FALSE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, "Your statistics could not be submitted.\n\nThe transfer failed (" + why + ").");

  SetNetworkModulePath(TARNWICK_NETWORK_MODULE);
  EXPECT_TRUE(NetworkAvailable());
  EXPECT_EQ(downloadFile(server.Url("/version"), "answer.txt", kRoomy), kDownloadComplete);
  EXPECT_EQ(ReadBytes("answer.txt"), "1.0.03");
}

// Whatever a server answers, the player sees a short plain text: no markup
// is taken for anything, no control character reaches the box, and nothing
// that is not an answer is read as a position.
TEST_F(NetTest, HostileAnswersAreShownSafely) {
  const GameWorld world = SampleWorld("Vinnie");
  const std::string longReason = "<b>bold</b>\x1b[2J\r\nline" + std::string(10000, 'x');
  server.Route("/long", LocalHttpServer::Body(RefusedAnswerJson(longReason), 403));
  server.Route("/html", LocalHttpServer::Body("<html><script>alert(1)</script></html>"));
  server.Route("/huge", LocalHttpServer::Body(std::string(200 * 1024, '{')));
  server.Route("/string", LocalHttpServer::Body(R"({"accepted":true,"position":"12","players":340})"));
  server.Route("/negative", LocalHttpServer::Body(R"({"accepted":true,"position":-1,"players":340})"));
  server.Route("/beyond", LocalHttpServer::Body(R"({"accepted":true,"position":341,"players":340})"));

  {
    SCOPED_TRACE("a long reason with markup and control characters");
    EXPECT_FALSE(SubmitStatistics(world, server.Url("/long"), prompter, kRoomy));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    const std::string& text = prompter.boxes[0].text;
    const std::string head = "Your statistics could not be submitted.\n\nThe ranking server refused them: ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string reason = text.substr(head.size());
    EXPECT_LE(reason.size(), 300u);
    EXPECT_EQ(reason.substr(0, 11), "<b>bold</b>");  // shown as it is: the box shows plain text
    for (char c : reason) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << text;
  }
  for (const char* path : {"/html", "/huge", "/string", "/negative", "/beyond"}) {
    SCOPED_TRACE(path);
    prompter.boxes.clear();
    EXPECT_TRUE(SubmitStatistics(world, server.Url(path), prompter, kRoomy));  // 200: the server took them
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompter.boxes[0].text,
              "Your statistics were submitted.\nThe ranking server's answer could not be read, so your position "
              "is not known.");
  }
}

// A key file that is there but damaged is the player's identity, perhaps
// half-restored: nothing is sent, nothing is replaced.
TEST_F(NetTest, DamagedKeyFileStopsTheSubmission) {
  const GameWorld world = SampleWorld("Vinnie");
  server.Route("/ranking/submit", LocalHttpServer::Body(AcceptedAnswerJson(1, 1)));
  WriteBytes(kRankingKeyFile, "0123456789ABCDEF0123456789abcdef\n");

  EXPECT_FALSE(SubmitStatistics(world, server.Url("/ranking/submit"), prompter, kRoomy));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(ReadBytes(kRankingKeyFile), "0123456789ABCDEF0123456789abcdef\n");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Warning);
  EXPECT_EQ(prompter.boxes[0].text,
            "Your statistics could not be submitted.\n\n" + RankingKeyProblem(KeyStatus::Damaged));
}

}  // namespace
