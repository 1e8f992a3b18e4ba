// tarnwick-server: the online ranking of the game, its update-check answer,
// its homepage and its manual. See --help.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "routes.h"
#include "store.h"

namespace {

constexpr const char* kUsage = R"(Usage: tarnwick-server [--listen ADDRESS:PORT] [--database URL]
                       [--latest-version TEXT] [--manual DIR]

The online ranking of Tarnwick: receives the statistics players submit from
the game, shows the ranking pages, answers the game's update check and serves
the player's manual.

  --listen ADDRESS:PORT   where to take connections (default 127.0.0.1:8080;
                          0.0.0.0:8080 for every network; [::1]:8080 for an
                          IPv6 address; port 0 picks a free one)
  --database URL          where the ranking is kept (default
                          sqlite:tarnwick-ranking.db in the working folder):
                            sqlite:PATH          one SQLite file, created if missing
                            postgresql://...     a PostgreSQL database, as libpq
                                                 takes it; several servers may
                                                 share it behind a load balancer
                          The schema is created, or upgraded from an older
                          server's, on start.
  --latest-version TEXT   the version the update check announces (default
                          the game's own, %s)
  --manual DIR            the player's manual served under /manual/ (default
                          %s)
  --help                  this text

Environment:
  TARNWICK_RATE_LIMIT     submissions per address and minute (default 10;
                          0 turns the limit off)
  TARNWICK_TRUSTED_PROXIES  comma-separated addresses of reverse proxies whose
                          X-Forwarded-For header names the client

Addresses: / /ranking /ranking/player/NICKNAME /api/ranking /download
/manual/ /version.txt /healthz and POST /ranking/submit.
One line per request goes to standard error. SIGTERM or SIGINT lets the
requests in flight finish and exits with status 0.
)";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The manual of the source tree this server was built from; an installed
// server (in /usr/games) finds the installed manual beside the game's data.
std::string DefaultManualDir() {
  if (IsFolder(TARNWICK_MANUAL_DIR)) return TARNWICK_MANUAL_DIR;
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    const std::string installed = dir + "../share/games/tarnwick/manual";
    if (IsFolder(installed)) return installed;
  }
  return TARNWICK_MANUAL_DIR;
}

void Usage(std::FILE* out) {
  std::fprintf(out, kUsage, tarnwick::protocol::kGameVersion, DefaultManualDir().c_str());
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tarnwick-server: %s\n", message.c_str());
  std::exit(2);
}

bool SplitListen(const std::string& text, std::string& host, int& port) {
  std::size_t colon;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
  }
  const std::string digits = text.substr(colon + 1);
  if (host.empty() || digits.empty() || digits.size() > 5) return false;
  port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen = "127.0.0.1:8080";
  std::string database = "sqlite:tarnwick-ranking.db";
  tarnwick::server::ServiceConfig config;
  config.manualDir = DefaultManualDir();

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    std::string value;
    const auto eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--listen" || arg == "--database" || arg == "--latest-version" || arg == "--manual") {
      if (i + 1 >= argc) Fail(arg + " needs a value (see --help)");
      value = argv[++i];
    } else {
      Fail("unknown argument \"" + arg + "\" (see --help)");
    }
    if (arg == "--listen") listen = value;
    else if (arg == "--database") database = value;
    else if (arg == "--latest-version") config.latestVersion = value;
    else if (arg == "--manual") config.manualDir = value;
    else Fail("unknown option \"" + arg + "\" (see --help)");
  }

  std::string host;
  int port = 0;
  if (!SplitListen(listen, host, port)) Fail("--listen takes ADDRESS:PORT, e.g. 127.0.0.1:8080");
  if (config.latestVersion.empty() || config.latestVersion.size() > 64 ||
      config.latestVersion.find_first_of(" \t\r\n\v\f") != std::string::npos)
    Fail("--latest-version takes one word, e.g. 1.0.03");
  if (const char* limit = std::getenv("TARNWICK_RATE_LIMIT"); limit && *limit) {
    char* end = nullptr;
    const long long v = std::strtoll(limit, &end, 10);
    if (*end != '\0' || v < 0) Fail("TARNWICK_RATE_LIMIT takes a whole number of 0 or more");
    config.rateLimit = v;
  }
  if (const char* proxies = std::getenv("TARNWICK_TRUSTED_PROXIES"); proxies && *proxies) {
    std::string list = proxies;
    for (std::size_t start = 0; start <= list.size();) {
      const auto comma = list.find(',', start);
      const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) config.trustedProxies.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  // The signals are taken by one thread with sigwait; every other thread,
  // started below, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<tarnwick::server::Store> store;
  try {
    store = tarnwick::server::OpenStore(database);
  } catch (const tarnwick::server::StoreError& e) {
    Fail(e.what());
  }

  httplib::Server server;
  tarnwick::server::InstallService(server, *store, config);
  int bound = port;
  if (port == 0) {
    bound = server.bind_to_any_port(host);
    if (bound < 0) Fail("cannot listen on " + listen);
  } else if (!server.bind_to_port(host, port)) {
    Fail("cannot listen on " + listen + " (in use, or not an address of this machine)");
  }
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::fprintf(stderr, "tarnwick-server: listening on http://%s:%d (database %s)\n", shown.c_str(), bound,
               database.rfind("sqlite:", 0) == 0 ? database.c_str() : "postgresql");
  std::fflush(stderr);

  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "tarnwick-server: %s, finishing the requests in flight\n",
                 signal == SIGTERM ? "SIGTERM" : "SIGINT");
    server.stop();
  });
  const bool ok = server.listen_after_bind();
  if (!ok && server.is_running()) Fail("the listening loop failed");
  // The stopper thread is waiting unless a signal came: wake it.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  std::fprintf(stderr, "tarnwick-server: stopped\n");
  return 0;
}
