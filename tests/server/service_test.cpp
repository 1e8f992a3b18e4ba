// The service in-process: every endpoint, every refusal of the submission
// with a hostile catalogue, the escaping of every shown text, the bounds.
#include <nlohmann/json.hpp>

#include <map>
#include <regex>

#include "challenge_games.h"
#include "dailychallenge.h"
#include "pages.h"
#include "service_fixture.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Doc(const protocol::Submission& s) { return protocol::SubmissionJson(s); }

// Takes the submission by value, so the caller's copy keeps its own key. The key becomes 32
// repeats of one character; tests that need a second owner for a nickname pass another character.
std::string WithKey(protocol::Submission s, char digit) {
  s.key = std::string(32, digit);
  return Doc(s);
}

// The result is empty when no answer came back at all, so a caller that wants to survive that
// asserts the result before reading its status.
httplib::Result Submit(LocalService& svc, const std::string& body,
                       const httplib::Headers& headers = {}) {
  return svc.Client().Post("/ranking/submit", headers, body, "application/json; charset=utf-8");
}

// Text positions of `needles` in `haystack` are increasing.
bool InOrder(const std::string& haystack, const std::vector<std::string>& needles) {
  std::size_t at = 0;
  for (const auto& n : needles) {
    const auto found = haystack.find(n, at);
    if (found == std::string::npos) return false;
    // The search goes on after the whole match, so needles may not overlap: in "aba" the list
    // {"ab", "ba"} fails, because the search for "ba" starts at index 2. An empty list counts as
    // in order.
    at = found + n.size();
  }
  return true;
}

TEST(Service, VersionHealthHomeAndDownload) {
  ServiceConfig config;
  // Differs from the default that the next test expects, so the answers below show that the
  // configured value is the one served.
  config.latestVersion = "1.0.04";
  LocalService svc(config);
  auto c = svc.Client();
  auto v = c.Get("/version.txt");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->status, 200);
  EXPECT_EQ(v->body, "1.0.04\n");
  auto h = c.Get("/healthz");
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->body, "ok\n");
  auto home = c.Get("/");
  EXPECT_EQ(home->status, 200);
  EXPECT_EQ(home->get_header_value("Content-Type"), "text/html; charset=utf-8");
  for (const char* link : {"href=\"/ranking\"", "href=\"/manual/\"", "href=\"/download\""})
    EXPECT_NE(home->body.find(link), std::string::npos) << link;
  auto download = c.Get("/download");
  EXPECT_EQ(download->status, 200);
  EXPECT_NE(download->body.find("1.0.04"), std::string::npos);
  EXPECT_EQ(c.Get("/nothing/here")->status, 404);
  // A known path asked with the wrong method is answered 404 like an unknown path, not 405.
  EXPECT_EQ(c.Post("/version.txt", "x", "text/plain")->status, 404);
}

TEST(Service, DefaultVersionIsTheGames) {
  LocalService svc;
  EXPECT_EQ(svc.Client().Get("/version.txt")->body, "1.0.03\n");
}

TEST(Service, VerifiedGamesAreRankedAndShown) {
  LocalService svc;
  // Four games by three players. Ann's second game carries the same key as her first, because a
  // nickname is refused under any other key.
  const protocol::Submission games[] = {PlayedSubmission("Ann", std::string(32, '1'), 1),
                                        PlayedSubmission("Bob", std::string(32, '2'), 2),
                                        PlayedSubmission("Cid", std::string(32, '3'), 3),
                                        PlayedSubmission("Ann", std::string(32, '1'), 4, 90)};
  // The ranking's order: best score, then who reached it first.
  std::map<std::string, std::pair<long long, int>> best;  // score, step
  for (int step = 0; step < 4; ++step) {
    const protocol::Submission& g = games[step];
    // The clock moves before each submission, so the order of times equals the order of steps. The
    // expected ranking relies on this when it breaks ties by step.
    svc.now += 1000;
    auto r = Submit(svc, Doc(g));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // try_emplace inserts only for a new nickname. For Ann's second game it returns the pair
    // already there, and the next line replaces that only for a strictly higher score, so an equal
    // score keeps the earlier step.
    auto& b = best.try_emplace(g.nickname, g.score, step).first->second;
    if (g.score > b.first) b = {g.score, step};
    // Starts at first place and adds one for each other player who is ahead, by score or by an
    // earlier step on equal scores. With two players ahead the sum is 3.
    long long position = 1;
    for (const auto& [name, other] : best)
      position += name != g.nickname && (other.first > b.first || (other.first == b.first && other.second < b.second));
    const protocol::SubmitAnswer a = protocol::ParseSubmitAnswer(r->body);
    EXPECT_TRUE(a.valid && a.accepted) << r->body;
    EXPECT_EQ(a.position, position) << g.nickname;
    // The sender was put into the map above and so counts among the players. At the last step the
    // count stays 3, since Ann was already there.
    EXPECT_EQ(a.players, static_cast<long long>(best.size())) << g.nickname;
  }
  auto c = svc.Client();
  const json j = json::parse(c.Get("/api/ranking?offset=0&limit=10")->body);
  EXPECT_EQ(j["players"], 3);
  ASSERT_EQ(j["entries"].size(), 3u);
  // Scores are looked up by nickname, not by a fixed order, because the played games decide who
  // leads. The two checks after this one cover the order and allow ties.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(j["entries"][i]["score"], best[j["entries"][i]["nickname"]].first);
  EXPECT_GE(j["entries"][0]["score"], j["entries"][1]["score"]);
  EXPECT_GE(j["entries"][1]["score"], j["entries"][2]["score"]);

  // The player's page: the best game, verified, with its net worth drawn.
  auto player = c.Get("/ranking/player/Ann");
  ASSERT_EQ(player->status, 200);
  // The step stored beside the best score doubles as the index into the games, which gives back
  // the submission that the page should show.
  const protocol::Submission& annBest = games[best["Ann"].second];
  // The page counts days from one while the field counts from zero, so a stored day of 29 is shown
  // as 30. The list also fixes the order of the page's parts, from the verification note down to
  // the history.
  EXPECT_TRUE(InOrder(player->body, {"verified by replay", "id=\"trades\">" + std::to_string(annBest.totalTrades) + "<",
                                     "id=\"days\">" + std::to_string(annBest.day + 1) + "<", "<svg class=\"curve\"",
                                     "game time (days)", "net worth", "<polyline class=\"line\" points=\"",
                                     "id=\"history\""}))
      << player->body;
}

// The answers of the submission table: status, JSON shape, and that nothing
// refused was kept.
TEST(Service, RefusesWhatTheTableRefuses) {
  LocalService svc;
  // Gives the "other key" case a nickname that already has an owner. This is also the one player
  // who may exist once the table has run.
  ASSERT_EQ(Submit(svc, WithKey(PlayedSubmission("Owner"), 'a'))->status, 200);
  // The ordered type keeps the fields in the sequence they were written, so an edit changes its
  // own field and leaves the rest of the text as it was.
  const ordered_json valid = ordered_json::parse(WithKey(PlayedSubmission("Newcomer"), 'b'));
  // Edits a copy, so each case starts from the same accepted document. Indent -1 writes compact
  // text: with no edit the result equals `text` byte for byte, and an offset found in one holds in
  // the other.
  auto edited = [&](const std::function<void(ordered_json&)>& edit) {
    ordered_json d = valid;
    edit(d);
    return d.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  };
  const std::string text = valid.dump();
  // 400 stands for a body that does not have the protocol's shape, 403 for a nickname owned by
  // another key, 413 for too many bytes, and 422 for a well-formed document whose values are
  // refused. The duplicate key is made by text, dropping the opening brace and putting a second
  // score in front, since a JSON object could not hold both. The broken UTF-8 literal is split
  // because the "c" of "comer" would otherwise be read as part of the hex escape.
  const struct {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"not JSON", "hello", 400},
      {"empty", "", 400},
      {"array", "[1,2]", 400},
      {"missing field", edited([](auto& d) { d.erase("key"); }), 400},
      {"extra field", edited([](auto& d) { d["isAdmin"] = true; }), 400},
      {"wrong type", edited([](auto& d) { d["score"] = "2500"; }), 400},
      {"duplicate key", "{\"score\":99999999," + text.substr(1), 400},
      {"invalid UTF-8", edited([](auto&) {}).replace(text.find("Newcomer"), 8, "New\xff\xfe" "comer"), 400},
      {"other key", WithKey(PlayedSubmission("Owner"), 'c'), 403},
      {"300 KiB name", edited([](auto& d) { d["nickname"] = std::string(300 * 1024, 'n'); }), 413},
      {"another's record", edited([](auto& d) { d["nickname"] = "Owner2"; }), 422},
      {"past 2^31", edited([](auto& d) { d["cash"] = 2147483648LL; }), 422},
      {"negative count", edited([](auto& d) { d["itemsSold"] = -5; }), 422},
      {"score raised", edited([](auto& d) { d["score"] = 99999; }), 422},
      {"html nickname", edited([](auto& d) { d["nickname"] = "<script>alert('x')</script>"; }), 422},
      {"html img", edited([](auto& d) { d["nickname"] = "<img src=x onerror=alert(1)>"; }), 422},
      {"control nickname", edited([](auto& d) { d["nickname"] = "bell\u0007"; }), 422},
      {"old protocol", edited([](auto& d) { d["protocol"] = 2; }), 422},
  };
  for (const auto& c : cases) {
    auto r = Submit(svc, c.body);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body;
    // A refusal must still be an answer the game can parse, with a reason in it, whatever the
    // status and however broken the body.
    const protocol::SubmitAnswer a = protocol::ParseSubmitAnswer(r->body);
    EXPECT_TRUE(a.valid) << c.name << ": " << r->body;
    EXPECT_FALSE(a.accepted) << c.name;
    EXPECT_FALSE(a.reason.empty()) << c.name;
    svc.now += 60'000;  // keep clear of the rate limit
  }
  // One player means no refused document created a row. One history entry means the attempt with
  // the other key left nothing under Owner's name either.
  EXPECT_EQ(svc.store().PlayerCount(), 1);
  EXPECT_EQ(svc.store().Player("Owner", 10)->history.size(), 1u);
  // SQL in a nickname the game accepts is a nickname like any other.
  const std::string sql = "x'); DROP TABLE players;--";
  auto r = Submit(svc, WithKey(PlayedSubmission(sql), 'd'));
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(svc.store().Player(sql, 1)->row.nickname, sql);
  EXPECT_EQ(svc.store().PlayerCount(), 2);
}

TEST(Service, NumbersPastTheRangeInEveryNumericField) {
  LocalService svc;
  const ordered_json valid = ordered_json::parse(Doc(MakeSubmission("Num", 2500)));
  // Walks the fields of a real submission, so a numeric field added to the protocol is covered
  // without a change here.
  for (const auto& [field, value] : valid.items()) {
    if (!value.is_number()) continue;
    // One above the largest 32-bit signed value, one above the largest 64-bit signed value, a
    // negative, and a number too large for a double.
    for (const char* big : {"2147483648", "9223372036854775808", "-1", "1e400"}) {
      std::string body = valid.dump();
      // The edit is made in the text because a JSON value cannot carry 1e400. The search string
      // includes the printed old value, so "score":2500 becomes "score":2147483648 and no other
      // field is touched.
      const std::string from = "\"" + field + "\":" + value.dump();
      body.replace(body.find(from), from.size(), "\"" + field + "\":" + big);
      // Moves to a new minute for each attempt, so that a refusal comes from the number and not
      // from the rate limit.
      svc.now += 60'000;
      auto r = Submit(svc, body);
      ASSERT_TRUE(r);
      // 1e400 is no number a parser can hold: not JSON to the server.
      const int want = std::string(big) == "1e400" ? 400 : 422;
      EXPECT_EQ(r->status, want) << field << "=" << big << ": " << r->body;
    }
  }
  EXPECT_EQ(svc.store().PlayerCount(), 0);
}

// Three attempts fit the limit and the fourth is refused. The junk body is answered 429 and not
// 400, so the limit is applied before the document is judged.
TEST(Service, RateLimitPerAddress) {
  ServiceConfig config;
  config.rateLimit = 3;
  // The test client connects from this address. Listing it makes the service take the client's
  // address from X-Forwarded-For, which lets one test play several clients.
  config.trustedProxies = {"127.0.0.1"};
  LocalService svc(config);
  svc.now = 1'765'000'020'000;  // 20 s into a minute
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Submit(svc, Doc(PlayedSubmission("Rex")), {{"X-Forwarded-For", "203.0.113.7"}})->status, 200);
  auto refused = Submit(svc, Doc(PlayedSubmission("Rex")), {{"X-Forwarded-For", "203.0.113.7"}});
  EXPECT_EQ(refused->status, 429);
  EXPECT_NE(protocol::ParseSubmitAnswer(refused->body).reason.find("wait a minute"), std::string::npos);
  // Bad documents count as attempts too.
  EXPECT_EQ(Submit(svc, "junk", {{"X-Forwarded-For", "203.0.113.7"}})->status, 429);
  // Another client behind the same proxy is not held back; the next minute is free again.
  EXPECT_EQ(Submit(svc, Doc(PlayedSubmission("Sam")), {{"X-Forwarded-For", "10.9.9.9, 198.51.100.2"}})->status,
            200);
  // A full 60,000 ms reaches the next minute wherever in the current one the clock stood.
  svc.now += 60'000;
  EXPECT_EQ(Submit(svc, Doc(PlayedSubmission("Rex")), {{"X-Forwarded-For", "203.0.113.7"}})->status, 200);
  // Three from the first minute and one from the next. The submission refused for the rate left no
  // entry.
  EXPECT_EQ(svc.store().Player("Rex", 10)->history.size(), 4u);
}

// No proxy is configured, so both requests count for the connection's own address. If the header
// were believed, the two would count as different clients and the second would pass a limit of
// one.
TEST(Service, ForwardedForIsIgnoredFromUntrustedPeers) {
  ServiceConfig config;
  config.rateLimit = 1;
  LocalService svc(config);
  EXPECT_EQ(Submit(svc, Doc(PlayedSubmission("Tia")), {{"X-Forwarded-For", "1.1.1.1"}})->status, 200);
  EXPECT_EQ(Submit(svc, Doc(PlayedSubmission("Tia")), {{"X-Forwarded-For", "2.2.2.2"}})->status, 429);
}

// Every text a player or a request controls, on every page that shows it.
TEST(Service, EveryShownTextIsEscaped) {
  LocalService svc;
  const std::string hostile = "Tom & Jerry's \xe2\x80\xae" "gnp.exe";
  ASSERT_EQ(Submit(svc, Doc(PlayedSubmission(hostile)))->status, 200);
  // The ampersand and the apostrophe become entities, while the bytes of U+202E, which reverses
  // the text after it, stay as they are. The bdi element around the name keeps that reversal from
  // reaching the rest of the page.
  const std::string shown = "Tom &amp; Jerry&#39;s \xe2\x80\xae" "gnp.exe";
  auto c = svc.Client();
  const std::string ranking = c.Get("/ranking")->body;
  EXPECT_NE(ranking.find("><bdi dir=\"auto\">" + shown + "</bdi></a>"), std::string::npos);
  // In a link the name is percent-encoded byte by byte, so the three bytes of U+202E become
  // %E2%80%AE and the apostrophe %27.
  EXPECT_NE(ranking.find("href=\"/ranking/player/Tom%20%26%20Jerry%27s%20%E2%80%AEgnp.exe\""), std::string::npos);
  // Looks for the raw apostrophe anywhere on the page, so one place that forgets to escape, in
  // text or in an attribute, is enough to fail.
  EXPECT_EQ(ranking.find("Jerry's"), std::string::npos);
  const std::string player = c.Get("/ranking/player/Tom%20%26%20Jerry%27s%20%E2%80%AEgnp.exe")->body;
  EXPECT_NE(player.find("<h1 id=\"nickname\"><bdi dir=\"auto\">" + shown + "</bdi></h1>"), std::string::npos)
      << player.substr(0, 3000);
  // A title holds plain text and no elements, so the isolating characters U+2068 and U+2069 do
  // there what bdi does in the body.
  EXPECT_NE(player.find("<title>\u2068" + shown + "\u2069"), std::string::npos);
  EXPECT_EQ(player.find("Jerry's"), std::string::npos);

  // The search box and the missing player's page repeat what was asked.
  const std::string script = "<script>alert(\"x\")</script>";
  const std::string asked = "/ranking?q=" + UrlEncode(script);
  const std::string search = c.Get(asked)->body;
  EXPECT_EQ(search.find("<script>"), std::string::npos);
  // The question is repeated inside an attribute delimited by double quotes, so its own quotes
  // must become &quot; or they would end the value early.
  EXPECT_NE(search.find("value=\"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;\""), std::string::npos);
  // The last byte is not valid UTF-8. The page must show U+FFFD, bytes EF BF BD, in its place.
  const std::string image = "<img src=x onerror='alert(1)'>\xff";
  auto missing = c.Get("/ranking/player/" + UrlEncode(image));
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body.find("<img"), std::string::npos);
  EXPECT_NE(missing->body.find("&lt;img src=x onerror=&#39;alert(1)&#39;&gt;\xef\xbf\xbd"), std::string::npos)
      << missing->body;
  // The API carries the name as JSON text.
  EXPECT_EQ(json::parse(c.Get("/api/ranking")->body)["entries"][0]["nickname"], hostile);
}

// What a player wrote stands in its own direction, and a pile of combining
// marks is cut to two; the missing player's page repeats no part of the
// address as page text.
TEST(Service, PlayerTextsAreIsolatedAndMarksClipped) {
  LocalService svc;
  std::string marks;
  for (int i = 0; i < 120; ++i) marks += "\xcc\x81";  // U+0301
  // One letter, 120 marks of two bytes each, the reversing character and four letters: 248 bytes
  // in all. The literal is split because the "e" of "evil" would be read as a hex digit.
  const std::string nick = "Z" + marks + "\xe2\x80\xae" "evil";
  ASSERT_EQ(svc.Client().Post("/ranking/submit", Doc(PlayedSubmission(nick)), "application/json")->status, 200);
  const std::string ranking = svc.Client().Get("/ranking")->body;
  EXPECT_NE(ranking.find("<bdi dir=\"auto\">Z\xcc\x81\xcc\x81\xe2\x80\xae" "evil</bdi>"), std::string::npos);
  EXPECT_EQ(ranking.find("\xcc\x81\xcc\x81\xcc\x81"), std::string::npos);
  // The count starts again at each base character: "a" loses its third mark and "b" keeps its
  // single one. The next check shows that a byte that is not UTF-8 passes through unchanged, since
  // replacing it is the work of HtmlEscape.
  EXPECT_EQ(ClipMarks("a\xcc\x81\xcc\x82\xcc\x83" "b\xcc\x81"), "a\xcc\x81\xcc\x82" "b\xcc\x81");
  EXPECT_EQ(ClipMarks("\xff\xcc\x81"), "\xff\xcc\x81");
  const auto missing = svc.Client().Get("/ranking/player/%E2%80%AEevil%20link");
  ASSERT_EQ(missing->status, 404);
  // Cuts the page at its first input element. The asked name may stand in the search box's value,
  // which is checked below, but not in anything before it.
  const std::string text = missing->body.substr(0, missing->body.find("<input"));
  EXPECT_EQ(text.find("evil"), std::string::npos) << missing->body;
  EXPECT_NE(missing->body.find("dir=\"auto\" aria-label=\"Nickname\" value=\"\xe2\x80\xae" "evil link\""),
            std::string::npos);
  // An address that matches no page gets a 404 whose text repeats nothing of the path.
  const auto nowhere = svc.Client().Get("/%E2%80%AEsome/evil/words");
  EXPECT_EQ(nowhere->status, 404);
  EXPECT_EQ(nowhere->body.find("evil"), std::string::npos);
  EXPECT_EQ(nowhere->body.find("\xe2\x80\xae"), std::string::npos);
}

// A player's history marks the submissions kept from before games were
// replayed, and only those.
TEST(Service, PlayerHistoryMarksSubmissionsNeverReplayed) {
  // The page is built by hand and rendered without a service, because a submission sent through
  // the service is replayed and would not give an unverified entry.
  PlayerPage page;
  page.row = {.position = 1, .nickname = "Old Timer", .score = 900, .rank = 1, .submissions = 2};
  page.history.push_back({.time = 6000, .submission = PlayedSubmission("Old Timer"), .verified = true});
  page.history.push_back({.time = 1000, .submission = PlayedSubmission("Old Timer"), .verified = false});
  const std::string html = PlayerPageHtml(page, 1);
  const std::string mark = "not verified: sent before games were replayed";
  const auto first = html.find(mark);
  ASSERT_NE(first, std::string::npos) << html;
  // Searching again from one past the first match shows that the mark occurs exactly once.
  EXPECT_EQ(html.find(mark, first + 1), std::string::npos);
  // It belongs to the second entry, the one of time 1000.
  const auto second = html.find("<li>", html.find("<li>", html.find("id=\"history\"")) + 1);
  EXPECT_GT(first, second);
}

TEST(Service, HtmlEscapeCoversMarkupBrokenBytesAndControls) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  // 0xFF can start no sequence and 0xC3 lacks its second byte, so each becomes one U+FFFD. The
  // literal is split because "b" is a hex digit.
  EXPECT_EQ(HtmlEscape("a\xff" "b\xc3"), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  // ED A0 80 would decode to U+D800, which UTF-8 does not allow. Each of the three bytes is
  // replaced separately.
  EXPECT_EQ(HtmlEscape("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
  // The length is passed because the zero byte would end the text early. The seven bytes give five
  // characters, as C2 85 is one control character and gets one replacement.
  EXPECT_EQ(HtmlEscape(std::string("n\0l\x1b\x7f\xc2\x85", 7)),
            "n\xef\xbf\xbdl\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // the C1 control U+0085 too
  EXPECT_EQ(HtmlEscape("tab\tline\n\xc3\xa9\xe2\x98\x83"), "tab\tline\n\xc3\xa9\xe2\x98\x83");
  // The slash is encoded as well, so a nickname with a slash stays one segment of the path. A
  // space becomes %20, not a plus sign.
  EXPECT_EQ(UrlEncode("a b/%&?#\xc3\xa9~"), "a%20b%2F%25%26%3F%23%C3%A9~");
}

// Sixty players go straight into the store with falling scores, 99999 for P01 down to 99940 for
// P60, so the number in each name is also its position. A page holds 50 of them.
TEST(Service, RankingPagesAndSearch) {
  LocalService svc;
  for (int i = 1; i <= 60; ++i) {
    char nick[16];
    std::snprintf(nick, sizeof nick, "P%02d", i);
    svc.now += 1;
    ASSERT_EQ(svc.store().Submit(MakeSubmission(nick, 100000 - i), std::string(64, 'a'), "x", svc.now, 0).status,
              SubmitStatus::Accepted);
  }
  auto c = svc.Client();
  const std::string first = c.Get("/ranking")->body;
  // The angle brackets belong to the needles, so that a name matches only as a whole text and not
  // inside an address or a longer name.
  EXPECT_TRUE(InOrder(first, {">P01<", ">P50<", "rel=\"next\" href=\"/ranking?page=2\""}));
  EXPECT_EQ(first.find(">P51<"), std::string::npos);
  EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos);
  const std::string second = c.Get("/ranking?page=2")->body;
  // Positions go on across pages: the second starts at 51, not at 1.
  EXPECT_TRUE(InOrder(second, {">51<", ">P51<", ">60<", ">P60<"}));
  EXPECT_EQ(second.find(">P50<"), std::string::npos);
  EXPECT_EQ(second.find("rel=\"next\""), std::string::npos);
  EXPECT_NE(second.find("rel=\"prev\" href=\"/ranking?page=1\""), std::string::npos);
  // Nonsense pages fall back to the first; pages past the end say so.
  for (const char* p : {"?page=0", "?page=-1", "?page=abc", "?page=99999999999999999999", "?page=1e3"})
    EXPECT_NE(c.Get(std::string("/ranking") + p)->body.find(">P01<"), std::string::npos) << p;
  EXPECT_NE(c.Get("/ranking?page=9")->body.find("no players on this page"), std::string::npos);

  const std::string found = c.Get("/ranking?q=p5")->body;
  // The lower-case prefix finds P50 to P59. Each row shows its place in the whole ranking, so the
  // first hit stands at 50 and not at 1.
  EXPECT_TRUE(InOrder(found, {">50<", ">P50<", ">59<", ">P59<"}));
  EXPECT_EQ(found.find(">P49<"), std::string::npos);
  EXPECT_NE(c.Get("/ranking?q=zz")->body.find("No player\u2019s nickname starts with"), std::string::npos);
  EXPECT_EQ(c.Get("/ranking/player/Nobody")->status, 404);
  EXPECT_EQ(c.Get("/ranking/player/" + std::string(300, 'x'))->status, 404);
}

TEST(Service, ApiValidatesItsParameters) {
  LocalService svc;
  auto c = svc.Client();
  EXPECT_EQ(c.Get("/api/ranking")->status, 200);
  EXPECT_EQ(json::parse(c.Get("/api/ranking")->body)["limit"], 50);
  // The limit may run from 1 to 100, with 0 and 101 just outside. Unlike the ranking page, which
  // falls back to its first page, the API answers a bad parameter with 400.
  for (const char* q : {"?limit=0", "?limit=101", "?offset=-1", "?offset=x", "?limit=1.5", "?offset=99999999999999999999"})
    EXPECT_EQ(c.Get(std::string("/api/ranking") + q)->status, 400) << q;
  EXPECT_EQ(json::parse(c.Get("/api/ranking?offset=1000000&limit=100")->body)["entries"].size(), 0u);
}

TEST(Service, ManualIsServedFromItsFolderOnly) {
  // Holds a file that must not be reachable through the manual's address. The links made below
  // point at it from inside the manual's folder.
  TempDir outside;
  TempDir manual;
  std::filesystem::create_directory(manual.path() / "img");
  { std::FILE* f = std::fopen((manual.path() / "manual.html").c_str(), "w"); std::fputs("<p>manual</p>", f); std::fclose(f); }
  { std::FILE* f = std::fopen((manual.path() / "img" / "a.svg").c_str(), "w"); std::fputs("<svg/>", f); std::fclose(f); }
  { std::FILE* f = std::fopen((outside.path() / "secret.txt").c_str(), "w"); std::fputs("secret", f); std::fclose(f); }
  // One link to a file and one to a folder. Both names lie inside the manual's folder, so only
  // where they lead tells them apart from its own files.
  std::filesystem::create_symlink(outside.path() / "secret.txt", manual.path() / "link.txt");
  std::filesystem::create_directory_symlink(outside.path(), manual.path() / "linkdir");
  ServiceConfig config;
  config.manualDir = manual.path();
  LocalService svc(config);
  auto c = svc.Client();
  auto page = c.Get("/manual/");
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>manual</p>");
  EXPECT_EQ(c.Get("/manual/manual.html")->body, "<p>manual</p>");
  auto svg = c.Get("/manual/img/a.svg");
  EXPECT_EQ(svg->status, 200);
  EXPECT_EQ(svg->get_header_value("Content-Type"), "image/svg+xml");
  // The redirect adds the final slash. Without it a browser would resolve a relative img/a.svg to
  // /img/a.svg, outside the manual.
  auto moved = c.Get("/manual");
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->get_header_value("Location"), "/manual/");
  // Covers links that lead out, a folder, a missing file, encoded steps upward, a name with a
  // leading dot and a doubled slash. All get the same 404, and none of the answers carries the
  // outside file's text.
  for (const char* bad : {"/manual/link.txt", "/manual/linkdir/secret.txt", "/manual/img", "/manual/missing.html",
                          "/manual/..%2F..%2Fetc%2Fpasswd", "/manual/%2e%2e/x", "/manual/.hidden", "/manual//manual.html"}) {
    auto r = c.Get(bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 404) << bad;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << bad;
  }
  // The shipped manual is the default.
  LocalService shipped;
  auto real = shipped.Client().Get("/manual/");
  EXPECT_EQ(real->status, 200);
  EXPECT_NE(real->body.find("<html"), std::string::npos);
}

// A body that never finishes is answered 408 at the request's deadline and
// the connection closed; the server answers others meanwhile. A broken
// request line gets an answer too.
TEST(Service, SlowAndBrokenRequestsAreBounded) {
  HttpLimits limits;
  limits.requestDeadline = std::chrono::milliseconds(1500);
  LocalService svc({}, limits);
  const auto start = std::chrono::steady_clock::now();
  // Both variables are written by the thread and read after join(), which is what makes reading
  // them here free of a data race.
  std::string slowAnswer;
  bool closed = false;
  // Announces 300 bytes of body and sends 14, then waits. The eight seconds allowed here exceed
  // the 4.5 checked below, so a late answer fails that check.
  std::thread slow([&] {
    slowAnswer = RawExchange(svc.port(),
                             "POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Content-Length: 300\r\n\r\n{\"protocol\":2,",
                             std::chrono::seconds(8), &closed);
  });
  // Gives the slow request time to arrive while leaving most of its 1.5 seconds, so the health
  // check really runs beside it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(svc.Client().Get("/healthz")->status, 200);  // not held up
  slow.join();
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(closed);
  EXPECT_LT(waited, 1.5 + 2.0 + 1.0);  // the deadline, the lingering close, slack
  // rfind with position 0 can match only at the very start, so this tests the status line and not
  // a later mention.
  EXPECT_EQ(slowAnswer.rfind("HTTP/1.1 408", 0), 0u) << slowAnswer;
  // Even the answer to an unfinished body has the JSON shape of a submission's answer, so the game
  // can read it like any refusal.
  EXPECT_NE(slowAnswer.find("{\"accepted\":false"), std::string::npos) << slowAnswer;
  EXPECT_EQ(svc.store().PlayerCount(), 0);

  const std::string broken = RawExchange(svc.port(), "NONSENSE\r\n\r\n", std::chrono::seconds(3));
  EXPECT_EQ(broken.rfind("HTTP/1.1 400", 0), 0u) << broken;
  // A Content-Length past the bound is refused before the body (one byte of
  // it was sent).
  const std::string large = RawExchange(
      svc.port(), "POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n{",
      std::chrono::seconds(3));
  EXPECT_EQ(large.rfind("HTTP/1.1 413", 0), 0u) << large;
  EXPECT_NE(large.find("{\"accepted\":false"), std::string::npos) << large;
}

TEST(Service, RequestLogLineCannotBeForged) {
  // The path's space, newline and escape character are percent-encoded, so the entry stays one
  // line and its fields stay separated by spaces. The percent sign is encoded too, so a path that
  // already contains %0A cannot be mistaken for an encoded newline. The 1.25 ms is a tie at one
  // decimal and prints as 1.2.
  const std::string line = RequestLogLine(1'765'000'000'123, "127.0.0.1", "GET", "/a b\n2026 fake\x1b[0m%", 404, 1.25);
  EXPECT_EQ(line, "2025-12-06T05:46:40.123Z 127.0.0.1 GET /a%20b%0A2026%20fake%1B[0m%25 404 1.2ms");
}

TEST(Service, AnEnteredChallengeGameShowsOnTheLiveBoardAndThePlayersPage) {
  ServiceConfig config;
  config.challenge.seconds = 90;
  LocalService svc(config);
  auto c = svc.Client();
  // The date comes from the service's own clock, in milliseconds and so divided by 1000, and not
  // from the computer's, so the day matches the one the service works with.
  const int today = tarnwick::challenge::DateOfUnixTime(svc.now.load() / 1000);
  const std::string day = tarnwick::challenge::DateText(today);
  // Besides checking the empty board, this request makes the service render it, which the check
  // after the entry depends on.
  const auto before = c.Get("/challenge");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 200);
  EXPECT_NE(before->body.find("Nobody has finished today"), std::string::npos);

  const ReplayResult game = PlayChallenge(ChallengeOf(svc.store(), config.challenge, today), "Ann", 7, 150);
  // A player's page exists only for someone in the ranking. An entry on the challenge board alone
  // would leave /ranking/player/Ann without a page.
  ASSERT_EQ(svc.store().Submit(MakeSubmission("Ann", 100), std::string(64, 'a'), "10.0.0.1", svc.now.load(), 0).status,
            SubmitStatus::Accepted);
  const ChallengeEntry entry = svc.service().EnterChallengeGame(game, "Ann");
  ASSERT_TRUE(entry.counted && entry.kept) << entry.message;

  // At once, although the board was rendered a moment ago.
  const auto after = c.Get("/challenge");
  ASSERT_TRUE(after);
  EXPECT_NE(after->body.find("<bdi dir=\"auto\">Ann</bdi>"), std::string::npos) << after->body;
  const auto player = c.Get("/ranking/player/Ann");
  ASSERT_TRUE(player);
  EXPECT_TRUE(InOrder(player->body, {"Daily challenges", "Position that day", "href=\"/challenge/" + day + "\""}))
      << player->body;
}

}  // namespace
}  // namespace tarnwick::server::testing
