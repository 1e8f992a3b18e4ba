// The HTTP layer in-process: pipelining, X-Forwarded-For chains, the caps on
// connections, the bounded work queue, refusals the client can read, HEAD,
// Expect: 100-continue and the forums page.
#include <sqlite3.h>

#include <future>

#include "raw_client.h"
#include "service_fixture.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

using namespace std::chrono_literals;

std::string Doc(const protocol::Submission& s) { return protocol::SubmissionJson(s); }

TEST(Http, PipelinedRequestsAreAnsweredInOrder) {
  LocalService svc;
  RawConnection c(svc.port());
  ASSERT_TRUE(c.Send("GET /version.txt HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                     "HEAD /version.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_TRUE(c.ReadToClose(5s));
  const std::string& r = c.received();
  EXPECT_EQ(CountAnswers(r), 4) << r;
  const auto first = r.find("HTTP/1.1 200"), version = r.find("1.0.03\n"), ok = r.find("ok\n"),
             missing = r.find("HTTP/1.1 404"), head = r.rfind("HTTP/1.1 200");
  ASSERT_NE(missing, std::string::npos) << r;
  EXPECT_TRUE(first < version && version < ok && ok < missing && missing < head) << r;
  // The HEAD answer has the length of the page and no body.
  EXPECT_NE(r.find("Content-Length: 7", head), std::string::npos) << r;
  EXPECT_EQ(r.find("1.0.03", head), std::string::npos) << r;
}

TEST(Http, ForwardedForTakesTheRightOfAllLines) {
  ServiceConfig config;
  config.rateLimit = 2;
  config.trustedProxies = {"127.0.0.1", "10.0.0.2"};
  LocalService svc(config);
  // The client wrote a line of its own; the proxies appended theirs.
  int accepted = 0, limited = 0;
  for (int i = 0; i < 6; ++i) {
    httplib::Headers headers = {{"X-Forwarded-For", "203.0.113." + std::to_string(i)},
                                {"X-Forwarded-For", "198.51.100.9, 10.0.0.2"}};
    auto s = PlayedSubmission("Xff" + std::to_string(i));
    const auto r = svc.Client().Post("/ranking/submit", headers, Doc(s), "application/json");
    ASSERT_TRUE(r);
    (r->status == 200 ? accepted : limited) += 1;
    EXPECT_TRUE(r->status == 200 || r->status == 429) << r->status;
  }
  EXPECT_EQ(accepted, 2);
  EXPECT_EQ(limited, 4);
}

TEST(Http, ClientAddressWalksTheChainFromTheRight) {
  TempDir dir;
  auto store = OpenStore("sqlite:" + (dir.path() / "r.db").string());
  ServiceConfig config;
  config.trustedProxies = {"127.0.0.1", "10.0.0.2", "10.0.0.3"};
  Service service(*store, config);
  EXPECT_EQ(service.ClientAddress("192.0.2.1", "1.1.1.1"), "192.0.2.1");  // not a proxy: ignored
  EXPECT_EQ(service.ClientAddress("127.0.0.1", ""), "127.0.0.1");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", "1.1.1.1, 2.2.2.2"), "2.2.2.2");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", "1.1.1.1, 2.2.2.2, 10.0.0.3 ,10.0.0.2"), "2.2.2.2");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", "2001:db8::1"), "2001:db8::1");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", "1.1.1.1, <script>, 10.0.0.2"), "10.0.0.2");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", "10.0.0.3, 10.0.0.2"), "10.0.0.3");
  EXPECT_EQ(service.ClientAddress("127.0.0.1", ",, 3.3.3.3 ,,"), "3.3.3.3");
}

// Past the cap of one address, the connection that has waited longest is
// closed, and the new one is served.
TEST(Http, ConnectionsPerAddressAreCappedOldestIdleFirst) {
  HttpLimits limits;
  limits.maxConnectionsPerAddress = 8;
  LocalService svc({}, limits);
  std::vector<RawConnection> idle;
  for (int i = 0; i < 8; ++i) {
    idle.emplace_back(svc.port());
    std::this_thread::sleep_for(20ms);
  }
  for (int i = 0; i < 50 && svc.server().Connections() < 8; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(svc.server().Connections(), 8u);
  const auto r = svc.Client().Get("/version.txt");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(idle.front().ReadToClose(2s));  // the oldest went
  idle[1].ReadAvailable();
  EXPECT_FALSE(idle[1].closed());
  // A closed connection leaves the count once its last pending operation
  // has ended, a moment after its socket closed.
  for (int i = 0; i < 50 && svc.server().Connections() > 8; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_LE(svc.server().Connections(), 8u);
}

// A full queue of submissions answers 503 with Retry-After at once, and
// the submissions waiting hold no worker of the other requests. The games
// waiting for their commit fill the commit worker and its queue, then hold
// the replay worker, then fill its queue.
TEST(Http, AFullWorkQueueAnswers503AtOnce) {
  HttpLimits limits;
  limits.workers = 1;
  limits.queueCapacity = 1;
  limits.replayWorkers = 1;
  limits.replayQueueCapacity = 1;
  limits.commitWorkers = 1;
  limits.commitQueueCapacity = 1;
  ServiceConfig config;
  config.rateLimit = 0;
  LocalService svc(config, limits);
  ASSERT_EQ(svc.Client().Get("/healthz")->status, 200);
  // Another writer holds the database: the worker waits on it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(svc.databasePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto send = [&](const char* nick) {
    const std::string doc = Doc(PlayedSubmission(nick));
    return std::async(std::launch::async, [&svc, doc] {
      return svc.Client().Post("/ranking/submit", doc, "application/json");
    });
  };
  std::vector<std::future<httplib::Result>> waiting;
  for (const char* nick : {"Qa", "Qb", "Qc", "Qd"}) {
    waiting.push_back(send(nick));
    std::this_thread::sleep_for(200ms);
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto c = send("Qe").get();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->status, 503) << c->body;
  EXPECT_EQ(c->get_header_value("Retry-After"), "1");
  EXPECT_TRUE(protocol::ParseSubmitAnswer(c->body).valid) << c->body;
  EXPECT_LT(took, 0.5);
  for (const char* path : {"/healthz", "/api/ranking", "/healthz"}) {
    const auto page = svc.Client().Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  for (auto& w : waiting) EXPECT_EQ(w.get()->status, 200);
}

// A client that sends a 1 MiB body whole before it reads reads the 413.
TEST(Http, EarlyRefusalIsReadByAClientStillSending) {
  LocalService svc;
  for (int i = 0; i < 5; ++i) {
    const auto r = svc.Client().Post("/ranking/submit", std::string(1 << 20, ' '), "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 413);
    EXPECT_NE(r->body.find("larger than the server takes"), std::string::npos);
  }
}

TEST(Http, ExpectContinueIsHonoured) {
  LocalService svc;
  auto s = PlayedSubmission("Cont");
  const std::string body = Doc(s);
  RawConnection c(svc.port());
  c.Send("POST /ranking/submit HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Type: application/json\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  ASSERT_TRUE(c.ReadUntil([](const std::string& r) { return r.find("100 Continue\r\n\r\n") != std::string::npos; }, 2s));
  c.Send(body);
  EXPECT_TRUE(c.ReadUntil([](const std::string& r) { return r.find("\"accepted\":true") != std::string::npos; }, 3s))
      << c.received();
}

TEST(Http, ForumsPageOrRedirect) {
  {
    LocalService svc;
    const auto r = svc.Client().Get("/forums");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("community"), std::string::npos);
    EXPECT_NE(svc.Client().Get("/")->body.find("href=\"/forums\""), std::string::npos);
  }
  ServiceConfig config;
  config.forumUrl = "https://forum.example/tarnwick";
  LocalService svc(config);
  const auto r = svc.Client().Get("/forums");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->get_header_value("Location"), "https://forum.example/tarnwick");
}

}  // namespace
}  // namespace tarnwick::server::testing

namespace tarnwick::server::testing {
namespace {

// Ranking pages are rendered once per moment: the same page again carries
// the same ETag (304 for If-None-Match), and a submission through this
// server shows at once.
TEST(Http, RankingPagesAreCachedBrieflyWithAnETag) {
  LocalService svc;
  auto c = svc.Client();
  ASSERT_EQ(c.Post("/ranking/submit", Doc(PlayedSubmission("First")), "application/json")->status, 200);
  const auto a = c.Get("/ranking");
  const std::string etag = a->get_header_value("ETag");
  EXPECT_FALSE(etag.empty());
  EXPECT_EQ(c.Get("/ranking")->get_header_value("ETag"), etag);
  const auto same = c.Get("/ranking", {{"If-None-Match", etag}});
  EXPECT_EQ(same->status, 304);
  EXPECT_TRUE(same->body.empty());
  auto s = PlayedSubmission("Second");
  s.key = std::string(32, 'e');
  ASSERT_EQ(c.Post("/ranking/submit", Doc(s), "application/json")->status, 200);
  const auto b = c.Get("/ranking", {{"If-None-Match", etag}});
  EXPECT_EQ(b->status, 200);
  EXPECT_NE(b->body.find(">Second<"), std::string::npos);
  EXPECT_NE(b->get_header_value("ETag"), etag);
}

}  // namespace
}  // namespace tarnwick::server::testing
