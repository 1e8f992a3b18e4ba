// The real tarnwick-server program on 127.0.0.1 with a free port: its
// command line, its log, its signals, a restart, and its ranking page in
// headless Chromium.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include <sqlite3.h>

#include "challenge.h"
#include "challengedoc.h"
#include "record.h"
#include "server_process.h"
#include "service_fixture.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

// Runs `args` in `folder` with standard output and error to files; waits
// for it or for `timeout`. Returns the exit status (-1 on a timeout: the
// program is then killed).
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder, std::string* out,
        std::string* err, std::chrono::seconds timeout = std::chrono::seconds(60)) {
  // Both names are fixed, so a later run in the same folder overwrites them. The child opens these
  // paths after its chdir, so `folder` has to be absolute.
  const auto outPath = folder / "run.out", errPath = folder / "run.err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // From here to execvp this is the child, a copy of the test process. It leaves only through
    // _exit, so that neither the test runner's exit handlers nor its buffered output run twice.
    // Status 126 means that the folder could not be entered, 127 that the program could not be
    // started, as in a shell.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // execvp wants an array of writable strings ended by a null pointer. The copy owns the
    // characters that argv points to and has to outlive it. A name without a slash, such as "sh"
    // or "chromium", is looked up in PATH.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // With WNOHANG waitpid returns 0 while the child still runs, so the loop looks every 20 ms and
  // can give up at the deadline. The steady clock keeps the timeout right when the system time is
  // changed.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The killed child has been reaped by the blocking waitpid, so no zombie stays behind. `out`
      // and `err` keep what they held before.
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read only once the child has ended, so the files are complete. A null pointer means that the
  // caller does not want that stream.
  if (out) *out = ReadWholeFile(outPath);
  if (err) *err = ReadWholeFile(errPath);
  // A death by signal is reported as a shell does: SIGKILL, number 9, gives 137. No such value can
  // be taken for the -1 of a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Doc(const protocol::Submission& s) { return protocol::SubmissionJson(s); }

TEST(ServerProgram, HelpExplainsEveryOptionAndItsDefault) {
  TempDir dir;
  std::string out, err;
  ASSERT_EQ(RunProgram({TARNWICK_SERVER_BINARY, "--help"}, dir.path(), &out, &err), 0);
  // The help has to go to standard output. The two folder defaults are compared with this build's
  // TARNWICK_SOURCE_DIR, so the server and the test must be built from the same source tree.
  for (const char* part : {"--listen ADDRESS:PORT", "--database URL", "--latest-version TEXT", "--manual DIR",
                           "--world DIR", "TARNWICK_WORLD", "TARNWICK_REPLAY_CPU_MS", "127.0.0.1:8080",
                           "sqlite:tarnwick-ranking.db", "postgresql://", "1.0.03", TARNWICK_SOURCE_DIR "/manual",
                           TARNWICK_SOURCE_DIR "/data", "SIGTERM", "TARNWICK_CHALLENGE_GRACE",
                           "TARNWICK_CHALLENGE_SECONDS"})
    EXPECT_NE(out.find(part), std::string::npos) << part;
}

TEST(ServerProgram, RefusesBadArgumentsWithAClearMessage) {
  TempDir dir;
  // World files other than the ones the server was built for: one price changed.
  const auto other = dir.path() / "other-world";
  std::filesystem::copy(TARNWICK_SOURCE_DIR "/data", other, std::filesystem::copy_options::recursive);
  {
    const auto market = other / "Cannery Flats" / "marketplace.txt";
    // The search is asserted first because replace would throw on npos. Two characters are
    // exchanged for two, "40 18 10 30" becoming "41 18 10 30", so the file stays well formed and
    // only its content can be the ground for the refusal.
    std::string text = ReadWholeFile(market);
    ASSERT_NE(text.find("40 18 10 30"), std::string::npos);
    text.replace(text.find("40 18 10 30"), 2, "41");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before any
    // server reads the folder.
    std::ofstream(market, std::ios::binary) << text;
  }
  // `message` is a fragment to be found on standard error, not the whole text. Port 70000 is a
  // number but lies above 65535, so it gets the same message as an address without a port.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--frobnicate"}, "unknown argument"},
      {{"--listen"}, "needs a value"},
      {{"--listen", "nowhere"}, "ADDRESS:PORT"},
      {{"--listen", "127.0.0.1:70000"}, "ADDRESS:PORT"},
      {{"--database", "mysql://x"}, "must start with sqlite: or postgresql://"},
      {{"--database", "sqlite:" + (dir.path() / "no" / "such" / "folder.db").string()}, "cannot be opened"},
      {{"--latest-version", "1.0 beta"}, "one word"},
      {{"--world", (dir.path() / "nowhere").string()}, "cannot be used"},
      {{"--world", other.string()}, "are not the ones this server was built for"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {TARNWICK_SERVER_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string err;
    // Every refusal has to end with status 2. A server that took the arguments after all would
    // keep running until the 60 second timeout, and the -1 from RunProgram would fail the case.
    EXPECT_EQ(RunProgram(args, dir.path(), nullptr, &err), 2) << c.args[0];
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// The ranking believes only what it replays: a game the scripted player
// played is ranked as verified, with its net worth drawn; a forged request,
// figures raised to agree with each other, and a record with one event
// changed, cut or taken from another player's game are all refused, and
// none of them reaches the ranking.
TEST(ServerProgram, RanksOnlyGamesItsReplayReproduces) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--database", "sqlite:r.db"}, {{"TARNWICK_RATE_LIMIT", "0"}});
  ASSERT_GT(server.port(), 0) << server.log();
  auto c = server.Client();
  const protocol::Submission game = PlayedSubmission("Mira", std::string(32, 'a'), 5, 120);

  // The forged request that used to put a lord first: as version 2, and as
  // version 3 with a real record of a game of that name.
  protocol::Submission lord;
  // FillComputedFigures derives the remaining figures from cash and beat, so the forged document
  // agrees with itself and its arithmetic gives no reason to refuse it.
  lord.nickname = "lord";
  lord.key = std::string(32, 'f');
  lord.cash = 2'100'000'000;
  lord.beat = 12;
  protocol::FillComputedFigures(lord);
  // Built while lord is still without a record of a game. Setting the number to 2 and erasing the
  // field gives the shape of a version 2 request, which must be answered with the request to
  // update.
  nlohmann::ordered_json v2 = nlohmann::ordered_json::parse(Doc(lord));
  v2["protocol"] = 2;
  v2.erase("record");
  // The record belongs to the same nickname and key, so it can be replayed; what must fail is the
  // comparison with the 2'100'000'000 of cash claimed beside it.
  lord.record = PlayedSubmission("lord", std::string(32, 'f'), 5, 20).record;

  protocol::Submission raised = game;  // more cash, with score and rank to match
  raised.cash += 5000;
  protocol::FillComputedFigures(raised);

  std::vector<RecordEvent> events;
  std::string error;
  ASSERT_TRUE(ParseRecord(game.record, events, error)) << error;
  // Each call edits a fresh copy of the events and writes it out again with FormatRecord, leaving
  // the figures as Mira's game had them. The cases thus stay independent of each other, and `game`
  // is still intact for the accepted submission at the end.
  auto withRecord = [&](const std::function<void(std::vector<RecordEvent>&)>& edit) {
    std::vector<RecordEvent> changed = events;
    edit(changed);
    protocol::Submission s = game;
    s.record = FormatRecord(changed);
    return s;
  };
  // The step to be changed must be one that has an argument, or adding 1 to the argument would not
  // be a change to the move it records.
  const auto firstStep = std::find_if(events.begin(), events.end(), [](const RecordEvent& e) {
    return e.kind == EventKind::Step && StepHasArgument(e.step);
  });
  ASSERT_NE(firstStep, events.end());
  // Kept as an index because withRecord edits a copy of the vector, where an iterator into
  // `events` would not be valid.
  const std::size_t stepAt = static_cast<std::size_t>(firstStep - events.begin());

  const struct {
    const char* name;
    std::string body;
    const char* reason;
  } refused[] = {
      {"forged version 2", v2.dump(), "too old for the ranking: please update Tarnwick"},
      {"forged lord", Doc(lord), "does not reproduce the score sent"},
      {"cash raised", Doc(raised), "does not reproduce the score sent"},
      {"an argument changed", Doc(withRecord([&](auto& e) { e[stepAt].argument += 1; })), "step"},
      {"the save's world changed", Doc(withRecord([](auto& e) { e.back().checksum ^= 1; })), "step"},
      {"cut before the save", Doc(withRecord([](auto& e) { e.pop_back(); })), "does not end with a save"},
      {"another player's record", Doc([&] {
         // Key and both numbers are those of Mira's game, so the nickname is the only input that
         // differs; even so the record may not be used under her name.
         protocol::Submission s = game;
         s.record = PlayedSubmission("Other", std::string(32, 'a'), 5, 120).record;
         return s;
       }()),
       "does not reproduce the score sent"},
  };
  for (const auto& r : refused) {
    const auto answer = c.Post("/ranking/submit", r.body, "application/json");
    ASSERT_TRUE(answer) << r.name;
    // All refusals share status 422, so the reason in the answer is what shows that the intended
    // check caught the forgery and not an earlier one.
    EXPECT_EQ(answer->status, 422) << r.name << ": " << answer->body;
    EXPECT_NE(protocol::ParseSubmitAnswer(answer->body).reason.find(r.reason), std::string::npos)
        << r.name << ": " << answer->body;
  }
  // Asked before the genuine game is sent, while the count must still be zero.
  EXPECT_EQ(nlohmann::json::parse(c.Get("/api/ranking")->body)["players"], 0);

  const auto accepted = c.Post("/ranking/submit", Doc(game), "application/json");
  ASSERT_TRUE(accepted);
  // Rank 1 of 1 player: had a refused submission left a row behind, the second number would be
  // larger.
  EXPECT_EQ(accepted->body, protocol::AcceptedAnswerJson(1, 1));
  const auto page = c.Get("/ranking/player/Mira");
  ASSERT_EQ(page->status, 200);
  // The trade and day figures are taken from the submission and searched with their id and the
  // following "<", so 12 cannot match inside 120. The page shows day + 1: a game on day 0 reads 1.
  for (const std::string& part : std::vector<std::string>{"verified by replay", "<svg class=\"curve\"", "<polyline",
                                 "id=\"trades\">" + std::to_string(game.totalTrades) + "<",
                                 "id=\"days\">" + std::to_string(game.day + 1) + "<"})
    EXPECT_NE(page->body.find(part), std::string::npos) << part;
  EXPECT_EQ(page->body.find("<script"), std::string::npos);

  // As a browser draws it (look at verified-player.png beside the test's log when it fails).
  std::string which;
  // "command -v" prints the program's path and fails when there is none. All checks on the page's
  // text have run by now, so a machine without the browser skips only the picture.
  if (RunProgram({"sh", "-c", "command -v chromium"}, dir.path(), &which, nullptr) != 0 || which.empty())
    GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const std::string png = (dir.path() / "verified-player.png").string();
  std::string err;
  ASSERT_EQ(RunProgram({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        "--disable-background-networking", "--disable-component-update", "--no-first-run",
                        "--user-data-dir=" + (dir.path() / "profile").string(), "--window-size=900,1100",
                        "--screenshot=" + png,
                        "http://127.0.0.1:" + std::to_string(server.port()) + "/ranking/player/Mira"},
                       dir.path(), nullptr, &err, std::chrono::seconds(90)),
            0)
      << err;
  // The test does not compare the picture's content, it only asks for a file of more than 10,000
  // bytes.
  EXPECT_GT(std::filesystem::file_size(png), 10'000u);
  // The variable holds the full path of the copy. Without overwrite_existing copy_file would throw
  // when a picture of an earlier run is there.
  if (const char* keep = std::getenv("TARNWICK_KEEP_SCREENSHOT")) std::filesystem::copy_file(png, keep,
      std::filesystem::copy_options::overwrite_existing);
}

TEST(ServerProgram, RefusesANewerDatabaseSchema) {
  TempDir dir;
  const std::string path = (dir.path() / "newer.db").string();
  {
    // The braces end the store before sqlite3 opens the same file below, so the version is changed
    // with no store of this process still holding the database.
    auto store = OpenStore("sqlite:" + path);  // a real database, then made newer
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string err;
  EXPECT_EQ(RunProgram({TARNWICK_SERVER_BINARY, "--database", "sqlite:" + path}, dir.path(), nullptr, &err), 2);
  // The 3 is the newest schema this server knows, so a new schema version means changing this text
  // too. The 9 written above only has to stay larger than it.
  EXPECT_NE(err.find("schema version 9, newer than this server knows (3): run a newer tarnwick-server"),
            std::string::npos)
      << err;
}

TEST(ServerProgram, ServesLogsStopsAndKeepsEverythingAcrossARestart) {
  TempDir dir;
  nlohmann::json before;
  {
    // With no --database argument the default is a relative name, which is why the file is looked
    // for in the test's own folder after the stop.
    ServerProcess server(dir.path(), {});  // the default database, in the working folder
    ASSERT_GT(server.port(), 0) << server.log();
    auto c = server.Client();
    const protocol::Submission a = PlayedSubmission("Ada", std::string(32, 'a'), 1);
    const protocol::Submission b = PlayedSubmission("Ben", std::string(32, 'b'), 2);
    ASSERT_EQ(c.Post("/ranking/submit", Doc(a), "application/json")->body, protocol::AcceptedAnswerJson(1, 1));
    // The answer holds the rank and the number of players. If Ben's score is higher he is 1 of 2;
    // if it is lower or equal he is 2 of 2, since on a tie the earlier player keeps the place.
    ASSERT_EQ(c.Post("/ranking/submit", Doc(b), "application/json")->body,
              protocol::AcceptedAnswerJson(b.score > a.score ? 1 : 2, 2));
    // Kept as parsed JSON, so the comparison after the restart is about values and not about the
    // layout of the text.
    before = nlohmann::json::parse(c.Get("/api/ranking")->body);
    EXPECT_EQ(c.Get("/version.txt")->body, "1.0.03\n");
    EXPECT_EQ(c.Get("/nowhere")->status, 404);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    // Read after Stop has returned, so the lines of the last requests and of the signal are in it.
    const std::string log = server.log();
    // One whole log line between two line breaks: UTC time to the millisecond, client address,
    // method, path, status and duration with one decimal. It starts with a line break, so some
    // line has to come before it.
    const std::regex line(
        "\n[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z 127\\.0\\.0\\.1 POST /ranking/submit 200 "
        "[0-9]+\\.[0-9]ms\n");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    EXPECT_NE(log.find(" GET /nowhere 404 "), std::string::npos) << log;
    EXPECT_NE(log.find("SIGTERM"), std::string::npos);
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(dir.path() / "tarnwick-ranking.db"));
  // Names the default file outright: the first server's data must be found through either way of
  // choosing the database. The other version text shows that /version.txt follows the option.
  ServerProcess again(dir.path(), {"--database", "sqlite:tarnwick-ranking.db", "--latest-version", "1.0.04"});
  ASSERT_GT(again.port(), 0) << again.log();
  auto c = again.Client();
  EXPECT_EQ(nlohmann::json::parse(c.Get("/api/ranking")->body), before);
  EXPECT_EQ(c.Get("/version.txt")->body, "1.0.04\n");
  // The nickname Ada was first used with the key of 'a's. Another key under that name is refused
  // with 403, which also shows that the owner's key outlived the restart.
  const protocol::Submission thief = PlayedSubmission("Ada", std::string(32, 'c'), 3);
  EXPECT_EQ(c.Post("/ranking/submit", Doc(thief), "application/json")->status, 403);
  EXPECT_EQ(again.Stop(SIGINT), 0);
}

// A request whose body is still arriving when SIGTERM comes is answered;
// then the program exits 0 and takes no new connection.
TEST(ServerProgram, SigtermFinishesTheRequestInFlight) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--database", "sqlite:r.db"});
  ASSERT_GT(server.port(), 0) << server.log();
  const std::string body = Doc(PlayedSubmission("Late"));
  // Written by hand because an HTTP client would send the whole body at once. Content-Length
  // announces all of it, so the server has to wait for the rest; "Connection: close" makes it
  // close the socket after answering, which ends the reading loop below.
  const std::string head = "POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string first = head + body.substr(0, 20);
  ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
  // Gives the server time to accept the connection and begin reading, so that the request is
  // already in progress when the signal comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Stays -2 until Stop has returned, so a status that was never set cannot pass for success.
  int exitStatus = -2;
  // Stop waits for the program to end, and the program waits for this request, so the signal needs
  // a thread of its own while this one sends the rest.
  std::thread stopper([&] { exitStatus = server.Stop(SIGTERM); });
  // Lets the signal arrive first; if the body were completed earlier, the test would show an
  // ordinary request and not one caught by the shutdown.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string rest = body.substr(20);
  ASSERT_EQ(::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  std::string answer;
  char buffer[4096];
  // At most 100 waits of 100 ms, about 10 seconds, so a server that never answers fails the test
  // and does not hang it. The answer may come in several pieces; recv returns 0 once the server
  // has closed.
  for (int i = 0; i < 100; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Joined before exitStatus is read: the other thread writes it, and the join makes that write
  // visible here.
  stopper.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find(protocol::AcceptedAnswerJson(1, 1)), std::string::npos) << answer;
  EXPECT_EQ(exitStatus, 0) << server.log();
  // A result without a response converts to false, which is what a refused connection gives.
  EXPECT_FALSE(httplib::Client("127.0.0.1", server.port()).Get("/healthz"));
}

// The ranking page as a browser builds it: the players in order, hostile
// nicknames as plain text, no element they could have made.
TEST(ServerProgram, RankingPageInHeadlessChromium) {
  std::string which;
  TempDir dir;
  if (RunProgram({"sh", "-c", "command -v chromium"}, dir.path(), &which, nullptr) != 0 || which.empty())
    GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  ServerProcess server(dir.path(), {"--database", "sqlite:r.db"});
  ASSERT_GT(server.port(), 0) << server.log();
  // The first name is typed with its entities, so it must appear as those very characters and not
  // as a tag. The last literal is split before "evil" because the e would otherwise be read as one
  // more hex digit of the escape.
  const std::vector<std::string> players = {"&lt;i&gt;entity", "x' OR '1'='1", "Tom & Jerry", "\xc3\x89mile",
                                            "plain", "Z" + [] {
                                              std::string marks;
                                              for (int i = 0; i < 120; ++i) marks += "\xcc\x81";
                                              return marks;
                                            }() + "\xe2\x80\xae" "evil"};
  // Games of six different scores, submitted from the highest down.
  std::vector<protocol::Submission> games;
  std::set<long long> scores;
  char key = 'a';
  for (const std::string& nick : players) {
    protocol::Submission s;
    // Seeds are tried until one gives a score not yet in the set; insert reports a repeat through
    // `second`. Equal scores would leave the expected order of the page open.
    for (std::uint32_t seed = 1; seed < 60; ++seed) {
      s = PlayedSubmission(nick, std::string(32, key), seed, 40);
      if (scores.insert(s.score).second) break;
    }
    // The six players get the keys 'a' to 'f', one for each nickname.
    ++key;
    games.push_back(s);
  }
  // Indexes into `players`, `games` and `escaped` alike, so those lists have to keep the same
  // order, and a seventh player needs an index here.
  std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5};
  std::sort(order.begin(), order.end(), [&](auto x, auto y) { return games[x].score > games[y].score; });
  for (std::size_t i : order)
    ASSERT_EQ(server.Client().Post("/ranking/submit", Doc(games[i]), "application/json")->status, 200) << players[i];
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/ranking";
  const std::string profile = (dir.path() / "chromium").string();
  std::string dom, err;
  ASSERT_EQ(RunProgram({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile,
                 "--dump-dom", url},
                dir.path(), &dom, &err, std::chrono::seconds(90)),
            0)
      << err;
  // The text of each name cell, as the DOM serialises text (& < > escaped).
  const std::regex cell("<td class=\"name\"><a href=\"[^\"]*\"><bdi dir=\"auto\">([^<]*)</bdi></a></td>");
  std::vector<std::string> shown;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), cell); it != std::sregex_iterator(); ++it)
    shown.push_back((*it)[1]);
  // An ampersand in a nickname comes back as &amp;, so "&lt;i" must read "&amp;lt;i"; a plain
  // "&lt;i" would mean that the browser had taken the name for markup. Of the 120 combining marks
  // two are left, while the override character stays.
  const std::vector<std::string> escaped = {"&amp;lt;i&amp;gt;entity", "x' OR '1'='1", "Tom &amp; Jerry",
                                            "\xc3\x89mile", "plain", "Z\xcc\x81\xcc\x81\xe2\x80\xae" "evil"};
  std::vector<std::string> expected;
  for (std::size_t i : order) expected.push_back(escaped[i]);
  EXPECT_EQ(shown, expected) << dom;
  EXPECT_EQ(dom.find("<i>"), std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
}

// A nickname of a letter, 120 combining marks and an unclosed right-to-left
// override, drawn by headless Chromium: the page above its row (the heading,
// the sentence, the search box, the table's header) is the same, pixel for
// pixel, as with a plain nickname in its place: nothing drew outside the
// name's cell and the page's own text kept its direction.
TEST(ServerProgram, HostileNicknameDrawsNothingOutsideItsCell) {
  TempDir dir;
  std::string which;
  if (RunProgram({"sh", "-c", "command -v chromium && command -v compare"}, dir.path(), &which, nullptr) != 0)
    GTEST_SKIP() << "chromium or ImageMagick's compare is not installed";
  std::string marks;
  for (int i = 0; i < 120; ++i) marks += "\xcc\x81";
  // Each call has its own folder, database, server and browser profile, so the two pictures differ
  // by the nickname alone. The checks inside are EXPECT because ASSERT returns without a value and
  // cannot be used in a lambda that returns a string.
  const auto shot = [&](const std::string& nickname, const std::string& name) {
    const auto folder = dir.path() / name;
    std::filesystem::create_directory(folder);
    ServerProcess server(folder, {"--database", "sqlite:r.db"});
    EXPECT_GT(server.port(), 0) << server.log();
    // The same game under either name (the nickname does not steer the
    // scripted player), and a poorer one below it.
    const protocol::Submission s = PlayedSubmission(nickname, std::string(32, 'a'), 1);
    // Seed 2 is tried first, then 3 to 59 until the score is below that of `s`, which puts the
    // nickname under test in the first row of both pictures.
    protocol::Submission t = PlayedSubmission("Second", std::string(32, 'b'), 2);
    for (std::uint32_t seed = 3; seed < 60 && t.score >= s.score; ++seed)
      t = PlayedSubmission("Second", std::string(32, 'b'), seed);
    EXPECT_EQ(server.Client().Post("/ranking/submit", Doc(s), "application/json")->status, 200);
    EXPECT_EQ(server.Client().Post("/ranking/submit", Doc(t), "application/json")->status, 200);
    const std::string png = (dir.path() / (name + ".png")).string();
    std::string err;
    EXPECT_EQ(RunProgram({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                          "--disable-background-networking", "--disable-component-update", "--no-first-run",
                          "--user-data-dir=" + (folder / "profile").string(), "--window-size=900,700",
                          "--screenshot=" + png, "http://127.0.0.1:" + std::to_string(server.port()) + "/ranking"},
                         folder, nullptr, &err, std::chrono::seconds(90)),
              0)
        << err;
    return png;
  };
  const std::string hostile = shot("Z" + marks + "\xe2\x80\xae" "evil", "hostile");
  const std::string plain = shot("Z", "plain");
  // Everything above the first row of the table (the table's header ends at
  // about 300 px at this width; the rows' own text differs, so it stops there).
  std::string out, err;
  // The status is not looked at, since compare also ends with 1 when the pictures merely differ.
  // The AE metric, the number of differing pixels, is written to standard error, so that is where
  // the "0" is expected. The crop is 900 by 290 pixels from the top left corner.
  RunProgram({"compare", "-metric", "AE", hostile + "[900x290+0+0]", plain + "[900x290+0+0]", "null:"}, dir.path(),
             &out, &err);
  EXPECT_EQ(err, "0") << "pixels that differ above the row: " << err;
}

TEST(ServerProgram, AnnouncesOneDailyChallengeFromEveryServerOfADatabase) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> env = {{"TARNWICK_CHALLENGE_SECONDS", "60"}};
  // Both servers run in the same folder, so the relative name shared.db is one file for the two of
  // them.
  ServerProcess a(dir.path(), {"--database", "sqlite:shared.db"}, env, "a");
  ASSERT_NE(a.port(), 0) << a.log();
  ServerProcess b(dir.path(), {"--database", "sqlite:shared.db"}, env, "b");
  ASSERT_NE(b.port(), 0) << b.log();
  auto ca = a.Client(), cb = b.Client();
  const auto ra = ca.Get("/api/challenge"), rb = cb.Get("/api/challenge");
  ASSERT_TRUE(ra && rb);
  ASSERT_EQ(ra->status, 200) << ra->body;
  const protocol::ChallengeAnswer answer = protocol::ParseChallengeAnswer(ra->body);
  ASSERT_TRUE(answer.valid) << ra->body;
  // Compared as text: every field of the announcement has to be the same, whichever server is
  // asked.
  EXPECT_EQ(rb->body, ra->body);
  const int today = tarnwick::challenge::DateOfUnixTime(std::time(nullptr));
  EXPECT_EQ(answer.start.date, today);
  EXPECT_EQ(answer.start.seconds, 60);
  // A date's challenge stays open for one hour into the next UTC day. Dates are consecutive
  // numbers, so today + 1 is tomorrow also at the end of a month.
  EXPECT_EQ(answer.closes, tarnwick::challenge::DateText(today + 1) + "T01:00:00Z");
  EXPECT_NE(ra->get_header_value("Cache-Control").find("max-age="), std::string::npos);

  // A date's board as JSON (empty), the same challenge; the future and nonsense refused.
  const std::string day = tarnwick::challenge::DateText(today);
  const auto board = ca.Get(("/api/challenge/" + day).c_str());
  ASSERT_TRUE(board);
  EXPECT_EQ(board->status, 200) << board->body;
  EXPECT_EQ(protocol::ParseChallengeAnswer(board->body).start, answer.start);
  const auto doc = nlohmann::json::parse(board->body);
  EXPECT_EQ(doc["players"], 0);
  EXPECT_TRUE(doc["board"].is_array());
  const std::string tomorrow = tarnwick::challenge::DateText(today + 1);
  // A date that is valid but still to come gets 404, as JSON and as a page, so neither gives
  // tomorrow's challenge away early.
  for (const std::string& path : {"/api/challenge/" + tomorrow, "/challenge/" + tomorrow}) {
    const auto r = cb.Get(path.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
  // Text that is no date gets 400 instead: a day that February never has, a word, and a day
  // written with one digit.
  for (const char* path : {"/api/challenge/2026-02-30", "/challenge/yesterday", "/api/challenge/2026-12-1"}) {
    const auto r = cb.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << path;
  }
  // The pages of today and of a past day, linked to each other.
  const auto page = cb.Get("/challenge");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Daily challenge of " + day), std::string::npos);
  const std::string yesterday = tarnwick::challenge::DateText(today - 1);
  EXPECT_NE(page->body.find("href=\"/challenge/" + yesterday + "\""), std::string::npos);
  const auto past = ca.Get(("/challenge/" + yesterday).c_str());
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 200);
  EXPECT_NE(past->body.find("href=\"/challenge/" + day + "\""), std::string::npos);
  // Today's board is live; one closed for good may be kept.
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
  // Two days back, because yesterday's board is still open until 01:00 UTC today: at 00:30 it
  // could still change. The day before it is closed at any hour, so an hour of caching can be
  // expected.
  const auto older = ca.Get(("/challenge/" + tarnwick::challenge::DateText(today - 2)).c_str());
  ASSERT_TRUE(older);
  EXPECT_EQ(older->get_header_value("Cache-Control"), "max-age=3600");
}

}  // namespace
}  // namespace tarnwick::server::testing
