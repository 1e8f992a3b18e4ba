/*
 * Answers the HTTP requests of the ranking service, mapping a path to a page, a JSON document, a
 * manual file or the storing of a submission. Quick() comes first and gives a cached page or an
 * answer that needs neither database nor disk; its nullopt means that Handle() must do the work. A
 * submission goes through Replay(), which returns either an answer or a function that stores the
 * game through Keep(). Rendered pages are cached with a generation number, and an accepted
 * submission or a kept challenge game raises that number, which puts every page cached before out
 * of use.
 */
#include "routes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "challenge.h"
#include "challengedoc.h"
#include "pages.h"
#include "standing.h"
#include "textutil.h"

namespace tarnwick::server {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";

Response Html(int status, std::string html) {
  Response res;
  res.status = status;
  // With no-cache a browser may keep the page but must ask again before showing it, which is what
  // makes the ETag and the 304 answers useful.
  res.Set("Cache-Control", "no-cache");
  res.contentType = kHtml;
  res.body = std::move(html);
  return res;
}

Response Message(int status, const std::string& title, const std::string& text) {
  return Html(status, MessagePageHtml(title, text));
}

Response Refused(int status, const std::string& reason) {
  Response res;
  res.status = status;
  res.contentType = kJson;
  res.body = protocol::RefusedAnswerJson(reason);
  return res;
}

Response Text(std::string text) {
  Response res;
  res.contentType = kText;
  res.body = std::move(text);
  return res;
}

// Decides the form of an error: clients of these paths parse JSON, everyone else gets an HTML
// page. The prefix includes its slash, so a bare /api counts as a page.
bool WantsJson(std::string_view path) { return path == "/ranking/submit" || path.rfind("/api/", 0) == 0; }

// A whole decimal number 0 .. max from a query value; fallback otherwise.
long long QueryNumber(const Request& req, const char* name, long long fallback, long long max, bool& bad) {
  if (!req.HasParam(name)) return fallback;
  const std::string text = req.Param(name);
  // Eighteen digits stay below the largest long long, so the loop needs no overflow check. `bad`
  // is set on an error but never cleared, which lets one flag serve several numbers of a request.
  if (text.empty() || text.size() > 18) {
    bad = true;
    return fallback;
  }
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      bad = true;
      return fallback;
    }
    v = v * 10 + (c - '0');
  }
  if (v > max) {
    bad = true;
    return fallback;
  }
  return v;
}

std::string IsoTime(long long ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // A time whose year does not fit in a std::tm becomes an empty text.
  if (!gmtime_r(&seconds, &tm)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// ---- The endpoints ---------------------------------------------------------

Response HandleHealth(Store& store) {
  Response res = Text("ok\n");
  // Only a StoreError is turned into the plain text answer here; another exception reaches
  // Handle() and becomes its general 503.
  try {
    store.Ping();
  } catch (const StoreError&) {
    res.status = 503;
    res.body = "database unavailable\n";
  }
  return res;
}

// The page number a ranking request asks for (1 for nonsense).
long long RankingPageNumber(const Request& req) {
  bool bad = false;
  constexpr long long kMaxPage = 1'000'000'000 / kPageSize;
  // Page 0 is a valid number to QueryNumber and is raised to 1 here, so the offset made from the
  // page cannot be negative.
  const long long page = std::max(1LL, QueryNumber(req, "page", 1, kMaxPage, bad));
  return bad ? 1 : page;
}

// A strong validator of a page: FNV-1a of its bytes.
std::string Etag(std::string_view body) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : body) h = (h ^ c) * 1099511628211ULL;
  char text[24];
  // The quotes are part of an ETag's syntax. They stay in the text because it is compared whole
  // with the If-None-Match header.
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

Response HandleRanking(Store& store, const Request& req) {
  RankingView view;
  view.page = RankingPageNumber(req);
  view.query = req.Param("q");
  // Leading and trailing blanks of a search are not meant.
  while (!view.query.empty() && view.query.back() == ' ') view.query.pop_back();
  while (!view.query.empty() && view.query.front() == ' ') view.query.erase(0, 1);
  // The cut is in bytes and may fall inside a UTF-8 character; the page shows such a remainder as
  // U+FFFD, through HtmlEscape.
  if (view.query.size() > 255) view.query.resize(255);
  const long long offset = (view.page - 1) * kPageSize;
  view.players = store.PlayerCount();
  if (view.query.empty()) {
    view.rows = store.Top(offset, kPageSize);
    // The plain ranking knows its length, so the player count tells whether a further page exists:
    // with 100 players and pages of 50, offset 0 has a next page and offset 50 has none.
    view.hasNext = offset + kPageSize < view.players;
  } else {
    // The number of matches is not known, so one row more than a page is asked for. If it comes,
    // there is a next page, and the row is dropped before rendering.
    view.rows = store.Search(view.query, offset, kPageSize + 1);
    view.hasNext = static_cast<long long>(view.rows.size()) > kPageSize;
    if (view.hasNext) view.rows.pop_back();
  }
  return Html(200, RankingPageHtml(view));
}

Response HandlePlayer(Store& store, const std::string& nickname) {
  // A name longer than 255 bytes is not looked up at all and gets the same 404 page as an unknown
  // player, with the name cut to that length.
  auto page = nickname.size() <= 255 ? store.Player(nickname, kHistoryLimit, kChallengeHistoryLimit) : std::nullopt;
  if (!page) return Html(404, MissingPlayerPageHtml(nickname.substr(0, 255)));
  return Html(200, PlayerPageHtml(*page, page->players));
}

Response HandleApiRanking(Store& store, const Request& req) {
  bool bad = false;
  const long long offset = QueryNumber(req, "offset", 0, 1'000'000'000'000LL, bad);
  const long long limit = QueryNumber(req, "limit", kPageSize, kApiMaxLimit, bad);
  Response res;
  res.contentType = kJson;
  // QueryNumber has checked only the upper ends and the digits, so a limit of 0 arrives here with
  // `bad` still false.
  if (bad || limit < 1) {
    res.status = 400;
    res.body = nlohmann::json{{"error", "offset must be a whole number of 0 or more and limit one of 1 to 100."}}.dump();
    return res;
  }
  nlohmann::ordered_json out;
  out["players"] = store.PlayerCount();
  out["offset"] = offset;
  out["limit"] = limit;
  out["entries"] = nlohmann::ordered_json::array();
  for (const RankingRow& r : store.Top(offset, limit)) {
    nlohmann::ordered_json e;
    e["position"] = r.position;
    e["nickname"] = r.nickname;
    // The stored rank counts from 1, while RankName takes an index from 0.
    e["rankName"] = RankName(static_cast<int>(r.rank) - 1);
    e["rank"] = r.rank;
    e["score"] = r.score;
    e["totalTrades"] = r.totalTrades;
    e["efficiency"] = r.efficiency;
    e["lastSubmission"] = IsoTime(r.lastTime);
    e["submissions"] = r.submissions;
    out["entries"].push_back(std::move(e));
  }
  res.Set("Cache-Control", "no-cache");
  // The replace handler writes U+FFFD for bytes that are not UTF-8. The default handler would
  // throw, and one odd nickname would cost the whole list.
  res.body = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return res;
}

Response HandleForums(const ServiceConfig& config) {
  if (config.forumUrl.empty()) return Html(200, ForumsPageHtml());
  Response res = Html(302, MessagePageHtml("Forums", "The community meets elsewhere: follow the link."));
  res.Set("Location", config.forumUrl);
  return res;
}

const char* ContentType(const std::string& name) {
  const auto dot = name.rfind('.');
  // A name without a dot has an empty extension and ends up as application/octet-stream.
  const std::string ext = dot == std::string::npos ? "" : FoldNickname(name.substr(dot + 1));
  if (ext == "html" || ext == "htm") return kHtml;
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return kText;
  if (ext == "ogg") return "audio/ogg";
  return "application/octet-stream";
}

// Files of the manual folder: each segment a plain name, opened one folder
// at a time without following symbolic links; only regular files of at most
// 32 MiB are sent.
Response HandleManual(const ServiceConfig& config, std::string rest) {
  if (rest.empty()) rest = "manual.html";
  std::vector<std::string> parts;
  // Splits at each slash and keeps empty pieces: "img/a.png" gives "img" and "a.png", and "img/"
  // gives "img" and "". All pieces are checked before the first folder is opened.
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t slash = rest.find('/', start);
    const std::size_t end = slash == std::string::npos ? rest.size() : slash;
    parts.push_back(rest.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const std::string& p : parts)
    if (!IsPlainFolderName(p)) return Message(404, "Not found", "There is no such page of the manual.");

  // Opened without O_NOFOLLOW, unlike everything below it, so the configured folder may itself be
  // a symbolic link.
  int dir = ::open(config.manualDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Message(404, "Not found", "The manual is not installed on this server.");
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // Each folder is opened relative to the one before, and the older descriptor is closed
    // straight after, whether or not this succeeded, so exactly one is open at any time.
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    if (next < 0) return Message(404, "Not found", "There is no such page of the manual.");
    dir = next;
  }
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the fstat below
  // then refuses it as not a regular file.
  const int fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  struct stat st {};
  constexpr off_t kMaxFile = 32 << 20;
  // The type and size come from the open descriptor rather than the name, so they belong to the
  // very file that is read, even if the name is replaced meanwhile.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFile) {
    if (fd >= 0) ::close(fd);
    return Message(404, "Not found", "There is no such page of the manual.");
  }
  std::string body(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < body.size()) {
    const ssize_t n = ::read(fd, body.data() + got, body.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // read may return less than asked, hence the loop. If the file shrank after fstat or a read
  // failed, the body is cut to the bytes that arrived.
  body.resize(got);
  Response res;
  res.Set("Cache-Control", "max-age=300");
  res.contentType = ContentType(parts.back());
  res.body = std::move(body);
  return res;
}

bool IsGet(const Request& req) { return req.method == "GET" || req.method == "HEAD"; }

constexpr std::string_view kPlayerPrefix = "/ranking/player/";
constexpr std::string_view kManualPrefix = "/manual/";

// A plain address: hexadecimal digits, dots and colons, at most 45 bytes.
bool PlainAddress(std::string_view text) {
  // Looks at characters and length only, not at the form of the address. An address in brackets
  // fails on the brackets.
  bool plain = !text.empty() && text.size() <= 45;
  for (char c : text) plain = plain && (std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':');
  return plain;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// ---- The daily challenge --------------------------------------------------

constexpr std::string_view kChallengePrefix = "/challenge/";
constexpr std::string_view kApiChallengePrefix = "/api/challenge/";
// Also the width of a date's block of cache keys. Date 20000, page 3 has the key -(20000 * 100000
// + 3) = -2000000003; as a page never reaches 100000, two dates cannot share a key.
constexpr long long kMaxChallengePage = 99'999;
// A closed board changes no more; an open one is live (no-cache, ETag).
constexpr const char* kClosedBoardCache = "max-age=3600";

bool IsChallengePage(std::string_view p) {
  return p == "/challenge" || p == "/challenge/" || p.rfind(kChallengePrefix, 0) == 0;
}

// The date a challenge address names: today for /challenge and /api/challenge.
// False for anything that is not a date.
bool ChallengeDate(std::string_view path, int today, int& date) {
  if (path == "/challenge" || path == "/challenge/" || path == "/api/challenge") {
    date = today;
    return true;
  }
  // The caller has matched one of the two prefixes already. An address that ends right after its
  // prefix, such as /api/challenge/, hands ParseDate an empty text.
  const std::string_view prefix = path.rfind(kApiChallengePrefix, 0) == 0 ? kApiChallengePrefix : kChallengePrefix;
  return tarnwick::challenge::ParseDate(path.substr(prefix.size()), date);
}

long long ChallengePageNumber(const Request& req) {
  bool bad = false;
  const long long page = std::max(1LL, QueryNumber(req, "page", 1, kMaxChallengePage, bad));
  return bad ? 1 : page;
}

// The page cache's key of a board page (the ranking's pages have the
// positive keys).
long long ChallengeCacheKey(int date, long long page) { return -(date * (kMaxChallengePage + 1) + page); }

Response HandleApiChallenge(Store& store, const ServiceConfig& config, const Request& req, int today) {
  int date = 0;
  if (!ChallengeDate(req.path, today, date))
    return Refused(400, "A challenge's date is written YYYY-MM-DD, e.g. " + tarnwick::challenge::DateText(today) + ".");
  if (date > today) return Refused(404, "Nobody knows the challenge of that date yet.");
  const tarnwick::challenge::Start start = ChallengeOf(store, config.challenge, date);
  const long long closes = ChallengeCloses(config.challenge, date);
  const long long now = config.now() / 1000;
  Response res;
  res.contentType = kJson;
  if (req.path == "/api/challenge") {
    // The same document all day: cached for a minute, never past midnight.
    const long long toMidnight = 86400LL * (today + 1) - now;
    // `today` was worked out from an earlier reading of the clock than `now`. If midnight passed
    // in between, the difference is zero or negative, and the lower bound turns it into max-age=0.
    // Twenty seconds before midnight the answer is max-age=20.
    res.Set("Cache-Control", "max-age=" + std::to_string(std::max(0LL, std::min(60LL, toMidnight))));
    res.body = protocol::ChallengeJson(start, protocol::UtcTimeText(closes));
    return res;
  }
  bool bad = false;
  const long long offset = QueryNumber(req, "offset", 0, 1'000'000'000LL, bad);
  const long long limit = QueryNumber(req, "limit", kApiMaxLimit, kApiMaxLimit, bad);
  if (bad || limit < 1)
    return Refused(400, "offset must be a whole number of 0 or more and limit one of 1 to 100.");
  // Once the challenge has closed its board may be kept for an hour; while it takes games, ten
  // seconds.
  res.Set("Cache-Control", now >= closes ? kClosedBoardCache : "max-age=10");
  res.body = ChallengeBoardJson(start, protocol::UtcTimeText(closes), store.ChallengeBoardOf(date, offset, limit));
  return res;
}

}  // namespace

// Counts attempts per address within one clock minute and returns the count with this attempt
// included, so with a limit of 5 the sixth call returns 6 and is over it. The counts live in this
// process only and are dropped together when the minute changes.
long long AttemptGate::Note(const std::string& address, long long nowMs) {
  const long long minute = nowMs / 60'000;
  std::lock_guard<std::mutex> lock(mutex_);
  if (minute != minute_) {
    counts_.clear();
    minute_ = minute;
  }
  const auto it = counts_.find(address);
  if (it != counts_.end()) return ++it->second;
  // A full table takes no new addresses until the next minute. They are reported as a first
  // attempt each time, which bounds the memory without turning anybody away.
  if (counts_.size() >= kMaxAddresses) return 1;
  counts_.emplace(address, 1);
  return 1;
}

Service::Service(Store& store, const ServiceConfig& config) : store_(store), config_(config) {}

// A nullopt asks the caller to run Handle() for the same request. Any path whose handler reads the
// store or the disk must be caught before the last line, because what falls through to it is
// answered on the spot by Handle().
std::optional<Response> Service::Quick(const Request& req) {
  const std::string& p = req.path;
  if (req.method == "GET" || req.method == "HEAD") {
    if (p == "/ranking" || p == "/ranking/") {
      // Searches are never cached, so there is nothing to look up.
      if (req.HasParam("q")) return std::nullopt;
      return FromCache(req, RankingPageNumber(req));
    }
    if (IsChallengePage(p)) {
      int date = 0;
      // A bad date is left to Challenge(), which words the 400 answer.
      if (!ChallengeDate(p, tarnwick::challenge::DateOfUnixTime(config_.now() / 1000), date)) return std::nullopt;
      auto res = FromCache(req, ChallengeCacheKey(date, ChallengePageNumber(req)));
      // A cache entry holds a body and an ETag but no caching rule, and FromCache() sets no-cache,
      // so the rule for a closed board is applied again to each answer.
      if (res && config_.now() / 1000 >= ChallengeCloses(config_.challenge, date))
        res->Set("Cache-Control", kClosedBoardCache);
      return res;
    }
    if (p == "/" || p == "/api/ranking" || p == "/healthz" || p.rfind(kPlayerPrefix, 0) == 0 ||
        p.rfind(kManualPrefix, 0) == 0 || p == "/api/challenge" || p.rfind(kApiChallengePrefix, 0) == 0)
      return std::nullopt;
  } else if (req.method == "POST" && p == "/ranking/submit") {
    return std::nullopt;
  }
  return Handle(req);  // no database, no disk
}

std::optional<Response> Service::FromCache(const Request& req, long long page) {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  const auto it = pages_.find(page);
  // An entry from an older generation may lack a newer game, so it is not served even if it is
  // only a moment old.
  if (it == pages_.end() || it->second.generation != generation_.load()) return std::nullopt;
  const auto age = std::chrono::steady_clock::now() - it->second.made;
  if (age > std::chrono::milliseconds(kPageCacheMs)) {
    // One request renders it again; the others take this one meanwhile.
    if (!it->second.renewing || age > std::chrono::milliseconds(kStalePageMs)) {
      // Past kPageCacheMs the first caller sets the mark and renders, while the others still get
      // the old body. Past kStalePageMs the mark no longer holds anybody back, so a rendering that
      // failed and never cleared it cannot keep the old page in use.
      it->second.renewing = true;
      return std::nullopt;
    }
  }
  Response res;
  res.Set("Cache-Control", "no-cache");
  res.Set("ETag", it->second.etag);
  if (req.Header("If-None-Match") == it->second.etag) {
    res.status = 304;
    return res;
  }
  res.contentType = kHtml;
  res.body = it->second.body;
  return res;
}

Response Service::Ranking(const Request& req) {
  // Quick() has looked in the cache already: this request renders.
  const bool cacheable = !req.HasParam("q");
  const long long page = RankingPageNumber(req);
  // Read before the rows are. If a submission is accepted during the rendering, the page is filed
  // under the old number and the next lookup passes it over; read afterwards, the number would
  // present old rows as current.
  const long long generation = generation_.load();
  Response res = HandleRanking(store_, req);
  return Rendered(req, std::move(res), cacheable ? std::optional<long long>(page) : std::nullopt, generation);
}

// Gives a page its ETag, files it in the cache when it has a key, and shortens the answer to a 304
// if the client holds the same bytes already. `generation` must be the value from before the store
// was read.
Response Service::Rendered(const Request& req, Response res, std::optional<long long> key, long long generation) {
  res.Set("ETag", Etag(res.body));
  if (key) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // The cache is emptied whole when it is full, rather than by age; the pages in demand come
    // back with their next requests.
    if (pages_.size() >= kPageCacheEntries) pages_.clear();
    CachedPage& entry = pages_[*key];
    entry.renewing = false;
    entry.generation = generation;
    entry.made = std::chrono::steady_clock::now();
    // The body is copied before the 304 branch below clears it, so the cache gets a full page even
    // when this client needs none.
    entry.body = res.body;
    entry.etag = res.Get("ETag");
  }
  if (req.Header("If-None-Match") == res.Get("ETag")) {
    res.status = 304;
    res.body.clear();
    res.contentType.clear();
  }
  return res;
}

Response Service::Challenge(const Request& req) {
  const long long now = config_.now() / 1000;
  const int today = tarnwick::challenge::DateOfUnixTime(now);
  int date = 0;
  if (!ChallengeDate(req.path, today, date))
    return Message(400, "Not a date",
                   "A challenge's board is at /challenge/YYYY-MM-DD, e.g. /challenge/" +
                       tarnwick::challenge::DateText(today) + ".");
  // Future dates are turned away before ChallengeOf is asked for the day's start, so the start is
  // not given out early.
  if (date > today) return Message(404, "Not yet", "Nobody knows the challenge of that date yet.");
  ChallengeView view;
  view.page = ChallengePageNumber(req);
  view.today = today;
  view.start = ChallengeOf(store_, config_.challenge, date);
  const long long closes = ChallengeCloses(config_.challenge, date);
  view.open = now < closes;
  view.closes = FormatTime(closes * 1000);
  // Rendered from the generation before the read: a game entered meanwhile
  // makes the next request render again.
  const long long generation = generation_.load();
  view.board = store_.ChallengeBoardOf(date, (view.page - 1) * kPageSize, kPageSize);
  // Pages count from 1, so page * kPageSize is the number of places up to the end of this page; a
  // next page exists only if the board has more players than that.
  view.hasNext = view.page * kPageSize < view.board.players;
  Response res = Rendered(req, Html(200, ChallengePageHtml(view)), ChallengeCacheKey(date, view.page), generation);
  if (!view.open) res.Set("Cache-Control", kClosedBoardCache);
  return res;
}

ChallengeEntry Service::EnterChallengeGame(const ReplayResult& replay, const std::string& nickname) {
  ChallengeEntry e = EnterChallenge(store_, config_.challenge, replay, nickname, config_.now() / 1000);
  // Needed even though Keep() has just raised the generation: a board rendered between the two
  // steps would lack this game and still count as current.
  if (e.kept) ++generation_;  // the boards rendered so far are out of date
  return e;
}

// Does all of a submission's work that comes before storing: the attempt count, the size, the
// parsing and the replay. The result holds either a finished answer or, in `store`, the function
// that writes the game. Cheap checks come first, so an address over its limit costs neither
// parsing nor a replay.
Service::Replayed Service::Replay(const Request& req) {
  const long long now = config_.now();
  // Every attempt counts before anything of it is read.
  if (config_.rateLimit > 0 && gate_.Note(req.address, now) > config_.rateLimit)
    return {.answer = Refused(429, "Too many submissions from your address: please wait a minute.")};
  if (req.body.size() > protocol::kMaxSubmissionBytes) return {.answer = Refusal(413, req.path)};
  if (!config_.world) return {.answer = Refusal(503, req.path)};
  protocol::ParsedSubmission parsed = protocol::ParseSubmission(req.body);
  // A refused document is an attempt all the same (for the servers that share the database).
  auto refuse = [&](int status, const std::string& reason) -> Replayed {
    // Only refused documents are counted in the store here. An accepted one goes on to Submit(),
    // which receives the address and the limit itself, so counting it here too would count it
    // twice.
    if (config_.rateLimit > 0 && store_.NoteAttempt(req.address, now) > config_.rateLimit)
      return {.answer = Refused(429, "Too many submissions from your address: please wait a minute.")};
    return {.answer = Refused(status, reason)};
  };
  if (parsed.status != 0) return refuse(parsed.status, parsed.reason);
  // The figures are believed only as the replay of the record gives them.
  auto verified = std::make_shared<protocol::Verification>(
      protocol::VerifySubmission(parsed.submission, *config_.world, config_.replay));
  if (!verified->ok) return refuse(422, verified->reason);
  // The submission is moved only now because VerifySubmission above still had to read it.
  auto sent = std::make_shared<protocol::Submission>(std::move(parsed.submission));
  // The function owns copies of the address and path and shares the two documents, so it does not
  // need the request any more, but the Service must outlive it. It turns its own exceptions into a
  // 503, so it can run outside the try block of Handle().
  return {.store = [this, sent, verified, now, address = req.address, path = req.path] {
    try {
      return Keep(*sent, std::move(verified->replay), address, now);
    } catch (const std::exception& e) {
      const std::string line = std::string("error: ") + e.what() + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      return Refusal(503, path);
    }
  }};
}

Response Service::Keep(const protocol::Submission& sent, ReplayResult&& replay, const std::string& address,
                       long long now) {
  // The curve comes from the replay and not from the document that was sent.
  const VerifiedGame game{.netWorth = FormatNetWorthCurve(replay.netWorth)};
  const std::string keyHash = Sha256Hex(sent.key);
  const SubmitResult r = store_.Submit(sent, keyHash, address, now, config_.rateLimit, game);
  switch (r.status) {
    case SubmitStatus::Accepted: {
      ++generation_;  // the ranking pages rendered so far are out of date
      // A game that began as a daily challenge may count on its day's board
      // too; the ranking's acceptance stands whatever becomes of that.
      std::string challenge;
      if (replay.isChallenge) {
        try {
          challenge = EnterChallengeGame(replay, sent.nickname).message;
        } catch (const StoreError&) {
          // The ranking has already accepted the game by now. Letting this error out would answer
          // 503 for a submission that was stored, so it becomes a message inside the accepted
          // answer.
          challenge = "Your game could not be entered on the daily challenge's board just now: please submit it again.";
        }
      }
      Response res;
      res.contentType = kJson;
      res.body = protocol::AcceptedAnswerJson(r.position, r.players, challenge);
      return res;
    }
    case SubmitStatus::NicknameTaken:
      return Refused(403, "This nickname belongs to another player: please play under another nickname.");
    case SubmitStatus::RateLimited:
      break;
  }
  return Refused(429, "Too many submissions from your address: please wait a minute.");
}

bool Service::Replays(const Request& req) { return req.method == "POST" && req.path == "/ranking/submit"; }

// Picks the handler by method and path; what matches none, including other methods and other POST
// paths, gets a 404. Any standard exception from a handler ends as a 503, with its text going to
// stderr and not to the client.
Response Service::Handle(const Request& req) {
  const std::string& p = req.path;
  try {
    if (req.method == "POST") {
      if (Replays(req)) {
        Replayed replayed = Replay(req);
        return replayed.answer ? std::move(*replayed.answer) : replayed.store();
      }
    } else if (IsGet(req)) {
      if (p == "/version.txt") return Text(config_.latestVersion + "\n");
      if (p == "/healthz") return HandleHealth(store_);
      if (p == "/ranking" || p == "/ranking/") return Ranking(req);
      // Exactly one non-empty segment must follow the prefix. An empty name or a further slash
      // falls through to the 404 below.
      if (p.size() > kPlayerPrefix.size() && p.rfind(kPlayerPrefix, 0) == 0 &&
          p.find('/', kPlayerPrefix.size()) == std::string::npos)
        return HandlePlayer(store_, p.substr(kPlayerPrefix.size()));
      if (p == "/api/ranking") return HandleApiRanking(store_, req);
      if (p == "/api/challenge" || p.rfind(kApiChallengePrefix, 0) == 0)
        return HandleApiChallenge(store_, config_, req, tarnwick::challenge::DateOfUnixTime(config_.now() / 1000));
      if (IsChallengePage(p)) return Challenge(req);
      if (p == "/") return Html(200, HomePageHtml(config_.latestVersion, store_.PlayerCount()));
      if (p == "/download") return Html(200, DownloadPageHtml(config_.latestVersion));
      if (p == "/forums" || p == "/forums/") return HandleForums(config_);
      if (p == "/manual") {
        Response res = Html(302, MessagePageHtml("Moved", "The manual is at /manual/."));
        // The closing slash matters to browsers: relative links in the manual's first page are
        // resolved below /manual/ only if the address ends with it.
        res.Set("Location", "/manual/");
        return res;
      }
      if (p.rfind(kManualPrefix, 0) == 0) return HandleManual(config_, p.substr(kManualPrefix.size()));
    }
    return Refusal(404, p);
  } catch (const std::exception& e) {
    const std::string line = std::string("error: ") + e.what() + "\n";
    // The line is built first and written with one call, so that lines from several threads do not
    // mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
    return Refusal(503, p);
  }
}

// Words an error for a path, as JSON or as a page. It reads neither the store nor the disk, so it
// can also answer when the database is down. A status without a case of its own keeps its number
// and gets the general text.
Response Service::Refusal(int status, std::string_view path) const {
  const bool json = WantsJson(path);
  switch (status) {
    case 404:
      return json ? Refused(404, "There is nothing at this address.")
                  : Message(404, "Not found", "There is nothing at this address.");
    case 408:
      return json ? Refused(408, "The request did not arrive in time.")
                  : Message(408, "Too slow", "The request did not arrive in time.");
    case 411:
      return json ? Refused(411, "The request must say how long its body is (Content-Length).")
                  : Message(411, "Length required", "The request must say how long its body is.");
    case 413:
      return json ? Refused(413, "The submission is larger than the server takes (" +
                                     std::to_string(protocol::kMaxSubmissionBytes / 1024) + " KiB).")
                  : Message(413, "Too large", "The request is larger than this server takes.");
    case 431:
      return json ? Refused(431, "The request's header is larger than this server takes.")
                  : Message(431, "Too large", "The request's header is larger than this server takes.");
    case 503: {
      Response res = json ? Refused(503, "The ranking is not available at the moment: please try again later.")
                          : Message(503, "Not available",
                                    "The ranking is not available at the moment: please try again later.");
      // Retry-After is given in seconds.
      res.Set("Retry-After", "1");
      return res;
    }
    default:
      return json ? Refused(status, "The request could not be read.")
                  : Message(status, "Bad request", "The request could not be read.");
  }
}

// Finds the address that attempts are counted under. The forwarded list counts only if the peer is
// a listed proxy. With P and Q listed, peer P and the list "A, B, Q", the walk passes Q and
// returns B; A is ignored, since B could have sent any text there.
std::string Service::ClientAddress(const std::string& peer, std::string_view forwarded) const {
  auto trusted = [this](std::string_view address) {
    for (const std::string& proxy : config_.trustedProxies)
      if (proxy == address) return true;
    return false;
  };
  if (!trusted(peer)) return peer;
  // From the right: each hop appended the address it took the request from.
  std::string hop = peer;
  while (!forwarded.empty()) {
    const std::size_t comma = forwarded.rfind(',');
    const std::string_view entry = Trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
    forwarded = comma == std::string_view::npos ? std::string_view() : forwarded.substr(0, comma);
    if (entry.empty()) continue;
    // An entry that does not look like an address ends the walk, and the last good hop is used. If
    // every entry is a listed proxy, the leftmost one is returned.
    if (!PlainAddress(entry)) return hop;
    hop = std::string(entry);
    if (!trusted(entry)) return hop;
  }
  return hop;
}

std::string RequestLogLine(long long nowMs, const std::string& address, std::string_view method,
                           std::string_view path, int status, double ms) {
  auto clean = [](std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 2048; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Spaces and control characters are written as %XX, so a request cannot add fields or lines
      // to the log: a line feed becomes %0A. The percent sign is escaped as well, as %25, so that
      // a written %0A in a path stays distinguishable.
      if (c <= 0x20 || c >= 0x7f || c == '%') {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      } else {
        out += static_cast<char>(c);
      }
    }
    // An empty field would shift the ones after it, so it is shown as a dash.
    return out.empty() ? std::string("-") : out;
  };
  const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  char tail[64];
  // The milliseconds that the division by 1000 dropped: 1500 gives second 1 and the tail ".500Z".
  std::snprintf(tail, sizeof tail, ".%03lldZ", nowMs % 1000);
  char figures[64];
  std::snprintf(figures, sizeof figures, " %d %.1fms", status, ms);
  return std::string(stamp) + tail + " " + clean(address) + " " + clean(method) + " " + clean(path) + figures;
}

}  // namespace tarnwick::server
