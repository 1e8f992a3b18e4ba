// The ranking service's endpoints as plain functions from a Request to a
// Response (parse the request, call the store and the protocol, render),
// the client's address behind trusted proxies, the rate limit's first gate
// and the request log line. The HTTP layer (httpserver.h) calls them.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dailychallenge.h"
#include "http.h"
#include "replay.h"
#include "store.h"

namespace tarnwick::server {

struct ServiceConfig {
  std::string latestVersion = protocol::kGameVersion;
  std::filesystem::path manualDir;
  // Submission attempts per address and minute; 0 turns the limit off.
  long long rateLimit = 10;
  // Addresses of reverse proxies whose X-Forwarded-For is believed: the
  // client is then the rightmost address of that header (all its lines
  // joined) that is not itself a trusted proxy.
  std::vector<std::string> trustedProxies;
  // The world files a submission's record is replayed with (the shipped
  // data folder, read once at start); without them every submission is
  // refused with 503.
  std::shared_ptr<const WorldFiles> world;
  // The replay's limits (its CPU time) for one submission.
  ReplayLimits replay;
  // Where /forums sends players (an http:// or https:// address); empty:
  // /forums is a short page of its own.
  std::string forumUrl;
  // The daily challenge's length and grace period.
  ChallengeConfig challenge;
  // The clock, ms since 1970 (tests hand in their own).
  std::function<long long()> now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
};

inline constexpr long long kPageSize = 50;
inline constexpr long long kApiMaxLimit = 100;
inline constexpr long long kHistoryLimit = 200;
inline constexpr long long kChallengeHistoryLimit = 60;  // days on a player's page

// Submission attempts per address in the current minute, in this process's
// memory: counted before the document is read at all, so a flood of
// refused documents costs neither parsing nor a database write. The store
// counts the attempts that pass (in the submission's own transaction), so
// the limit also holds across servers sharing one database. At most
// kMaxAddresses addresses are kept per minute; past that the store's count
// alone applies.
class AttemptGate {
 public:
  static constexpr std::size_t kMaxAddresses = 100'000;
  // Counts one attempt and returns the attempts of `address` in the minute of `nowMs`.
  long long Note(const std::string& address, long long nowMs);

 private:
  std::mutex mutex_;
  long long minute_ = -1;
  std::unordered_map<std::string, long long> counts_;
};

class Service {
 public:
  // `store` and `config` must outlive the service.
  Service(Store& store, const ServiceConfig& config);

  // The answer to `req` when it needs neither the database nor the disk
  // (fixed pages, a ranking page rendered moments ago): the HTTP layer calls
  // it on its I/O threads, and Handle on a worker thread when it has none.
  std::optional<Response> Quick(const Request& req);

  // Whether `req` is a submission, whose answer replays a whole game: the
  // HTTP layer gives those workers of their own.
  static bool Replays(const Request& req);

  // The answer to `req` (its address filled in). Thread-safe; never throws:
  // a store that fails answers 503.
  Response Handle(const Request& req);

  // A submission's answer in two steps, as Handle gives it: Replay reads the
  // document and replays its record, which needs only the processor; a game
  // that passed leaves `store`, which keeps it and waits for the database's
  // commit. The HTTP layer runs the first on the replay workers and the
  // second on workers of its own, so that a replay worker never waits for
  // the disk: with as many replay workers as cores, commits waited for one
  // by one would cap the submissions at a few per fsync. Replay may throw
  // StoreError (a refused document's attempt is counted); `store` never
  // throws (a store that fails answers 503) and is called at most once.
  struct Replayed {
    std::optional<Response> answer = std::nullopt;  // refused: the answer
    std::function<Response()> store = nullptr;      // otherwise: what keeps the game and answers
  };
  Replayed Replay(const Request& req);

  // The answer to a request the HTTP layer refused before it reached an
  // endpoint (400, 408, 411, 413, 431, 503): JSON for the submission and
  // below /api/, a short page elsewhere.
  Response Refusal(int status, std::string_view path) const;

  // The client of a request from `peer` that carried `forwarded` (every
  // X-Forwarded-For line joined with commas): `peer` unless it is a trusted
  // proxy; then the rightmost address of the chain that is not a trusted
  // proxy (an entry that is not an address stops the walk at the hop that
  // wrote it).
  std::string ClientAddress(const std::string& peer, std::string_view forwarded) const;

  const ServiceConfig& config() const { return config_; }

  // A game whose replay succeeded, from `nickname` whose submission the
  // store accepted: enters it on its daily challenge's board when it counts
  // there (EnterChallenge), and lets the board's pages show it.
  ChallengeEntry EnterChallengeGame(const ReplayResult& replay, const std::string& nickname);

 private:
  Response Challenge(const Request& req);
  Response Keep(const protocol::Submission& sent, ReplayResult&& replay, const std::string& address,
                long long now);
  Response Ranking(const Request& req);
  Store& store_;
  const ServiceConfig& config_;
  AttemptGate gate_;

  // Ranking pages (without a search) as rendered, for kPageCacheMs at most
  // and only while this server accepted no submission since: a crowd
  // reading the top page costs one rendering per moment, by one worker
  // while the others are answered from the page before. Servers sharing a
  // database see each other's changes within a moment or two.
  struct CachedPage {
    long long generation = 0;
    std::chrono::steady_clock::time_point made;
    std::string body, etag;
    bool renewing = false;  // a worker renders it again: the others keep this one meanwhile
  };
  static constexpr int kPageCacheMs = 300;
  static constexpr int kStalePageMs = 2000;  // at most, and only while nothing changed
  static constexpr std::size_t kPageCacheEntries = 64;
  std::optional<Response> FromCache(const Request& req, long long page);
  // A page as rendered: with its ETag, kept under `key` (none: not kept),
  // 304 when the client has it.
  Response Rendered(const Request& req, Response res, std::optional<long long> key, long long generation);
  std::mutex cacheMutex_;
  std::unordered_map<long long, CachedPage> pages_;
  std::atomic<long long> generation_{0};
};

// The request log line (without the line break): time, address, method,
// path, status, milliseconds. Control characters, spaces and bytes above
// 0x7e of the method and path are written as %XX, so a request cannot forge
// a log line.
std::string RequestLogLine(long long nowMs, const std::string& address, std::string_view method,
                           std::string_view path, int status, double ms);

}  // namespace tarnwick::server
