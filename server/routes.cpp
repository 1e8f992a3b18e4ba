#include "routes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "pages.h"
#include "standing.h"
#include "textutil.h"

namespace tarnwick::server {

namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";

// When the request started, for the log line (per worker thread).
thread_local std::chrono::steady_clock::time_point t_started{};

void SendHtml(Response& res, int status, std::string html) {
  res.status = status;
  res.set_header("Cache-Control", "no-cache");
  res.set_content(std::move(html), kHtml);
}

void SendMessage(Response& res, int status, const std::string& title, const std::string& text) {
  SendHtml(res, status, MessagePageHtml(title, text));
}

void SendRefusal(Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(protocol::RefusedAnswerJson(reason), kJson);
}

// A whole decimal number 0 .. max from a query value; fallback otherwise.
long long QueryNumber(const Request& req, const char* name, long long fallback, long long max, bool& bad) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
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
  if (!gmtime_r(&seconds, &tm)) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// ---- The endpoints ---------------------------------------------------------

void HandleVersion(const ServiceConfig& config, const Request&, Response& res) {
  res.set_content(config.latestVersion + "\n", kText);
}

void HandleHealth(Store& store, const Request&, Response& res) {
  try {
    store.Ping();
    res.set_content("ok\n", kText);
  } catch (const StoreError& e) {
    res.status = 503;
    res.set_content("database unavailable\n", kText);
  }
}

void HandleSubmit(Store& store, const ServiceConfig& config, const Request& req, Response& res) {
  const std::string address = ClientAddress(req, config);
  const long long now = config.now();
  if (req.body.size() > protocol::kMaxSubmissionBytes)
    return SendRefusal(res, 413, "The submission is larger than 4096 bytes.");
  const protocol::ParsedSubmission parsed = protocol::ParseSubmission(req.body);
  if (parsed.status != 0) {
    // A refused document is an attempt all the same.
    if (config.rateLimit > 0 && store.NoteAttempt(address, now) > config.rateLimit)
      return SendRefusal(res, 429, "Too many submissions from your address: please wait a minute.");
    return SendRefusal(res, parsed.status, parsed.reason);
  }
  const std::string keyHash = Sha256Hex(parsed.submission.key);
  const SubmitResult r = store.Submit(parsed.submission, keyHash, address, now, config.rateLimit);
  switch (r.status) {
    case SubmitStatus::Accepted:
      res.set_content(protocol::AcceptedAnswerJson(r.position, r.players), kJson);
      return;
    case SubmitStatus::NicknameTaken:
      return SendRefusal(res, 403, "This nickname belongs to another player: please play under another nickname.");
    case SubmitStatus::RateLimited:
      return SendRefusal(res, 429, "Too many submissions from your address: please wait a minute.");
  }
}

void HandleRanking(Store& store, const Request& req, Response& res) {
  bool bad = false;
  constexpr long long kMaxPage = 1'000'000'000 / kPageSize;
  const long long page = std::max(1LL, QueryNumber(req, "page", 1, kMaxPage, bad));
  RankingView view;
  view.page = bad ? 1 : page;
  view.query = req.has_param("q") ? req.get_param_value("q") : "";
  // Leading and trailing blanks of a search are not meant.
  while (!view.query.empty() && view.query.back() == ' ') view.query.pop_back();
  while (!view.query.empty() && view.query.front() == ' ') view.query.erase(0, 1);
  if (view.query.size() > 255) view.query.resize(255);
  const long long offset = (view.page - 1) * kPageSize;
  view.players = store.PlayerCount();
  if (view.query.empty()) {
    view.rows = store.Top(offset, kPageSize);
    view.hasNext = offset + kPageSize < view.players;
  } else {
    view.rows = store.Search(view.query, offset, kPageSize + 1);
    view.hasNext = static_cast<long long>(view.rows.size()) > kPageSize;
    if (view.hasNext) view.rows.pop_back();
  }
  SendHtml(res, 200, RankingPageHtml(view));
}

void HandlePlayer(Store& store, const Request& req, Response& res) {
  const std::string nickname = req.matches[1];
  const auto page = nickname.size() <= 255 ? store.Player(nickname, kHistoryLimit) : std::nullopt;
  if (!page)
    return SendMessage(res, 404, "No such player",
                       "Nobody called \u201c" + nickname.substr(0, 255) + "\u201d has submitted a score.");
  SendHtml(res, 200, PlayerPageHtml(*page, store.PlayerCount()));
}

void HandleApiRanking(Store& store, const Request& req, Response& res) {
  bool bad = false;
  const long long offset = QueryNumber(req, "offset", 0, 1'000'000'000'000LL, bad);
  const long long limit = QueryNumber(req, "limit", kPageSize, kApiMaxLimit, bad);
  if (bad || limit < 1) {
    res.status = 400;
    res.set_content(nlohmann::json{{"error", "offset must be a whole number of 0 or more and limit one of 1 to 100."}}
                        .dump(),
                    kJson);
    return;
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
    e["rankName"] = RankName(static_cast<int>(r.rank) - 1);
    e["rank"] = r.rank;
    e["score"] = r.score;
    e["totalTrades"] = r.totalTrades;
    e["efficiency"] = r.efficiency;
    e["lastSubmission"] = IsoTime(r.lastTime);
    e["submissions"] = r.submissions;
    out["entries"].push_back(std::move(e));
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_content(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), kJson);
}

void HandleHome(Store& store, const ServiceConfig& config, const Request&, Response& res) {
  SendHtml(res, 200, HomePageHtml(config.latestVersion, store.PlayerCount()));
}

void HandleDownload(const ServiceConfig& config, const Request&, Response& res) {
  SendHtml(res, 200, DownloadPageHtml(config.latestVersion));
}

const char* ContentType(const std::string& name) {
  const auto dot = name.rfind('.');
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
void HandleManual(const ServiceConfig& config, const Request& req, Response& res) {
  std::string rest = req.matches[1];
  if (rest.empty()) rest = "manual.html";
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t slash = rest.find('/', start);
    const std::size_t end = slash == std::string::npos ? rest.size() : slash;
    parts.push_back(rest.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const std::string& p : parts)
    if (!IsPlainFolderName(p)) return SendMessage(res, 404, "Not found", "There is no such page of the manual.");

  int dir = ::open(config.manualDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return SendMessage(res, 404, "Not found", "The manual is not installed on this server.");
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    if (next < 0) return SendMessage(res, 404, "Not found", "There is no such page of the manual.");
    dir = next;
  }
  const int fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  struct stat st {};
  constexpr off_t kMaxFile = 32 << 20;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFile) {
    if (fd >= 0) ::close(fd);
    return SendMessage(res, 404, "Not found", "There is no such page of the manual.");
  }
  std::string body(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < body.size()) {
    const ssize_t n = ::read(fd, body.data() + got, body.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  body.resize(got);
  res.set_header("Cache-Control", "max-age=300");
  res.set_content(std::move(body), ContentType(parts.back()));
}

}  // namespace

std::string ClientAddress(const Request& req, const ServiceConfig& config) {
  for (const std::string& proxy : config.trustedProxies) {
    if (proxy != req.remote_addr) continue;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    const auto comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();
    bool plain = !last.empty() && last.size() <= 45;
    for (char c : last) plain = plain && (std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':');
    if (plain) return last;
    break;
  }
  return req.remote_addr;
}

std::string RequestLogLine(long long nowMs, const std::string& address, std::string_view method,
                           std::string_view path, int status, double ms) {
  auto clean = [](std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 2048; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c <= 0x20 || c >= 0x7f || c == '%') {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      } else {
        out += static_cast<char>(c);
      }
    }
    return out.empty() ? std::string("-") : out;
  };
  const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  char tail[64];
  std::snprintf(tail, sizeof tail, ".%03lldZ", nowMs % 1000);
  char figures[64];
  std::snprintf(figures, sizeof figures, " %d %.1fms", status, ms);
  return std::string(stamp) + tail + " " + clean(address) + " " + clean(method) + " " + clean(path) + figures;
}

void InstallService(httplib::Server& server, Store& store, const ServiceConfig& config) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(protocol::kMaxSubmissionBytes);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_write_timeout(kWriteTimeoutSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kKeepAliveRequests);

  server.set_pre_routing_handler([](const Request& req, Response& res) {
    t_started = std::chrono::steady_clock::now();
    // A body announced past the bound is refused before it is read.
    if (req.has_header("Content-Length")) {
      const std::string length = req.get_header_value("Content-Length");
      const bool tooLong = length.size() > 9 || std::strtoull(length.c_str(), nullptr, 10) > protocol::kMaxSubmissionBytes;
      if (tooLong) {
        res.set_header("Connection", "close");
        if (req.path == "/ranking/submit")
          SendRefusal(res, 413, "The submission is larger than 4096 bytes.");
        else
          SendMessage(res, 413, "Too large", "The request is larger than this server takes.");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_logger([&config](const Request& req, const Response& res) {
    double ms = 0;
    if (t_started.time_since_epoch().count() != 0)
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_started).count();
    t_started = {};
    const std::string line =
        RequestLogLine(config.now(), ClientAddress(req, config), req.method, req.path, res.status, ms) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  });
  // Errors that no endpoint answered (404, 413 from the body bound, 400 of a
  // broken request): JSON below /api and for the submission, a page elsewhere.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const bool json = req.path == "/ranking/submit" || req.path.rfind("/api/", 0) == 0;
    if (res.status == 413) {
      if (json) SendRefusal(res, 413, "The submission is larger than 4096 bytes.");
      else SendMessage(res, 413, "Too large", "The request is larger than this server takes.");
    } else if (res.status == 404) {
      if (json) SendRefusal(res, 404, "There is nothing at this address.");
      else SendMessage(res, 404, "Not found", "There is nothing at this address.");
    } else if (res.status == 405) {
      SendMessage(res, 405, "Not allowed", "This address does not take that kind of request.");
    } else {
      if (json) SendRefusal(res, res.status, "The request could not be read.");
      else SendMessage(res, res.status, "Bad request", "The request could not be read.");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    const std::string line = "error: " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    const bool json = req.path == "/ranking/submit" || req.path.rfind("/api/", 0) == 0;
    res.status = 503;
    if (json)
      SendRefusal(res, 503, "The ranking is not available at the moment: please try again later.");
    else
      SendMessage(res, 503, "Not available", "The ranking is not available at the moment: please try again later.");
  });

  server.Get("/version.txt", [&config](const Request& q, Response& r) { HandleVersion(config, q, r); });
  server.Get("/healthz", [&store](const Request& q, Response& r) { HandleHealth(store, q, r); });
  server.Post("/ranking/submit",
              [&store, &config](const Request& q, Response& r) { HandleSubmit(store, config, q, r); });
  server.Get("/ranking", [&store](const Request& q, Response& r) { HandleRanking(store, q, r); });
  server.Get("/ranking/", [&store](const Request& q, Response& r) { HandleRanking(store, q, r); });
  server.Get("/ranking/player/([^/]+)", [&store](const Request& q, Response& r) { HandlePlayer(store, q, r); });
  server.Get("/api/ranking", [&store](const Request& q, Response& r) { HandleApiRanking(store, q, r); });
  server.Get("/", [&store, &config](const Request& q, Response& r) { HandleHome(store, config, q, r); });
  server.Get("/download", [&config](const Request& q, Response& r) { HandleDownload(config, q, r); });
  server.Get("/manual", [](const Request&, Response& r) { r.set_redirect("/manual/"); });
  server.Get("/manual/(.*)", [&config](const Request& q, Response& r) { HandleManual(config, q, r); });
}

}  // namespace tarnwick::server
