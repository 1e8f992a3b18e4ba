// tarnwick-server: the online ranking of the game, its update-check answer,
// its homepage and its manual. See --help.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <string>
#include <thread>

#include "buildconfig.h"
#include "httpserver.h"
#include "routes.h"
#include "store.h"

namespace {

// A printf format: Usage fills the three %s with the game's version, the manual folder and the
// world folder, in that order. A percent sign meant as text would have to be doubled.
constexpr const char* kUsage = R"(Usage: tarnwick-server [--listen ADDRESS:PORT] [--database URL]
                       [--latest-version TEXT] [--manual DIR] [--world DIR]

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
  --world DIR             the game's world files (its data folder), with which
                          every submitted game record is replayed; read once
                          at start, and they must be the files this server was
                          built for (default TARNWICK_WORLD, else
                          %s)
  --help                  this text

Environment:
  TARNWICK_RATE_LIMIT     submissions per address and minute (default 10;
                          0 turns the limit off)
  TARNWICK_TRUSTED_PROXIES  comma-separated addresses of reverse proxies whose
                          X-Forwarded-For header names the client (the
                          rightmost address of it that is not one of them)
  TARNWICK_FORUM_URL      where /forums sends players (http:// or https://);
                          without it /forums is a short page of its own
  TARNWICK_MAX_CONNECTIONS  open connections at most (default 4096)
  TARNWICK_MAX_CONNECTIONS_PER_ADDRESS  from one address at most (default
                          256; trusted proxies are exempt). Past a cap the
                          connection that has waited longest for a request
                          is closed.
  TARNWICK_WORKERS        threads for the database's work (default 0: two
                          per core, at least four)
  TARNWICK_COMMIT_WORKERS  threads that keep the replayed games and wait
                          for their commit (default 0: as the workers)
  TARNWICK_REPLAY_WORKERS  threads that replay the submitted games (default
                          0: one per core), at a lower priority than the
                          rest, with a queue of 64 submissions
  TARNWICK_IO_THREADS     threads for the connections (default 2)
  TARNWICK_CHALLENGE_GRACE  seconds after the end of its UTC date that a
                          daily challenge still takes games (default 3600)
  TARNWICK_CHALLENGE_SECONDS  the daily challenge's length in seconds of
                          game time, 1 to 3600 (default 3600, one game day);
                          shorter only for tests
  TARNWICK_WORLD          the world files, when --world is not given
  TARNWICK_REPLAY_CPU_MS  CPU time one submission's replay may take (default
                          2000 ms): a record that takes longer is refused

Addresses: / /ranking /ranking/player/NICKNAME /api/ranking /challenge
/challenge/YYYY-MM-DD /api/challenge /api/challenge/YYYY-MM-DD /download
/forums /manual/ /version.txt /healthz and POST /ranking/submit.
One line per request goes to standard error, refused ones included. SIGTERM
or SIGINT stops taking connections, answers the requests in flight within
5 s, closes the rest and exits with status 0.
)";

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts; a missing or unreachable path is
  // false.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder the server ships with: beside the game's data when the server is
// installed (in /usr/games: share/games/tarnwick/`name`), else the source
// tree's this server was built from (`built`).
std::string DefaultDir(const std::string& built, const char* name) {
  char exe[4096];
  // readlink adds no terminating zero, so the string is built from the length it returns.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    // Keeps the slash: "/usr/games/tarnwick-server" becomes "/usr/games/", and with
    // "../share/games/tarnwick/manual" after it the path leads to
    // /usr/share/games/tarnwick/manual.
    dir.erase(dir.rfind('/') + 1);
    const std::string installed = dir + "../share/games/tarnwick/" + name;
    if (IsFolder(installed)) return installed;
  }
  return built;
}
std::string DefaultManualDir() { return DefaultDir(TARNWICK_MANUAL_DIR, "manual"); }
std::string DefaultWorldDir() { return DefaultDir(TARNWICK_WORLD_DIR, "data"); }

void Usage(std::FILE* out) {
  std::fprintf(out, kUsage, tarnwick::protocol::kGameVersion, DefaultManualDir().c_str(), DefaultWorldDir().c_str());
}

// Ends the process with status 2 for a start that cannot go on; as it is noreturn, callers need no
// return after it.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tarnwick-server: %s\n", message.c_str());
  std::exit(2);
}

// Cuts "localhost:8080" at its last colon into the host "localhost" and the port 8080. An IPv6
// address has colons of its own and so goes in brackets, which are left out of `host`. On false
// the two outputs may be half filled.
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
  // Five digits at most keep the sum below from overflowing: 99999 is the largest value it can
  // reach, and the last line refuses what lies over 65535.
  if (host.empty() || digits.empty() || digits.size() > 5) return false;
  port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

// Unset or empty gives the fallback, which is not itself checked against `min`. Anything else has
// to be a whole number to its last character, or the server does not start.
long long WholeNumberFromEnv(const char* name, long long fallback, long long min) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // strtoll stops at the first character it cannot use: for "12x" that is the x, not the end, so
  // the text is refused. A number too large comes back as the largest long long and passes, so
  // upper limits are up to the caller.
  if (*end != '\0' || v < min) Fail(std::string(name) + " takes a whole number of " + std::to_string(min) + " or more");
  return v;
}

// An http:// or https:// address without spaces, controls or quotes.
bool PlainWebAddress(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  if (url.size() > 2000 || url.size() <= 8) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  return true;
}

}  // namespace

// Options come first, then the environment and the world files, the signal mask, the store and at
// last the server. A setting refused on the way ends the start through Fail before any connection
// is taken.
int main(int argc, char** argv) {
  // Every replay builds a world of some 200 KB. Left to its defaults the
  // allocator gives such blocks back to the system when they are freed, so
  // the next replay faulted in and zeroed fresh pages (a few percent of a
  // submission). Blocks up to 1 MiB stay in the heap, which is given back
  // once 1 MiB lies free at its top: each thread's arena keeps at most that.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Setting these also turns off glibc's own adjusting of the mmap threshold, so the values stay
  // as given.
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  std::string listen = "127.0.0.1:8080";
  std::string database = "sqlite:tarnwick-ranking.db";
  tarnwick::server::ServiceConfig config;
  config.manualDir = DefaultManualDir();
  // Left empty so that it shows below whether --world was given: the option wins over
  // TARNWICK_WORLD, and that over the default folder.
  std::string world;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    std::string value;
    // Both "--manual=DIR" and "--manual DIR" are taken. Only the first = splits, so "--manual=a=b"
    // has the value "a=b".
    const auto eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--listen" || arg == "--database" || arg == "--latest-version" || arg == "--manual" ||
               arg == "--world") {
      if (i + 1 >= argc) Fail(arg + " needs a value (see --help)");
      value = argv[++i];
    } else {
      Fail("unknown argument \"" + arg + "\" (see --help)");
    }
    // An unknown name gets this far only in the form with =; the others were refused above.
    if (arg == "--listen") listen = value;
    else if (arg == "--database") database = value;
    else if (arg == "--latest-version") config.latestVersion = value;
    else if (arg == "--manual") config.manualDir = value;
    else if (arg == "--world") world = value;
    else Fail("unknown option \"" + arg + "\" (see --help)");
  }

  std::string host;
  int port = 0;
  if (!SplitListen(listen, host, port)) Fail("--listen takes ADDRESS:PORT, e.g. 127.0.0.1:8080");
  if (config.latestVersion.empty() || config.latestVersion.size() > 64 ||
      config.latestVersion.find_first_of(" \t\r\n\v\f") != std::string::npos)
    Fail("--latest-version takes one word, e.g. 1.0.03");
  config.rateLimit = WholeNumberFromEnv("TARNWICK_RATE_LIMIT", config.rateLimit, 0);
  // Capped at 600,000 ms before the cast, so that a huge setting cannot overflow the int.
  config.replay.maxCpuMs = static_cast<int>(
      std::min(WholeNumberFromEnv("TARNWICK_REPLAY_CPU_MS", config.replay.maxCpuMs, 1), 600'000LL));
  // The world every record is replayed in: read once, and only the one
  // this server was built for (a record states the checksum of its world).
  if (world.empty())
    if (const char* env = std::getenv("TARNWICK_WORLD"); env && *env) world = env;
  if (world.empty()) world = DefaultWorldDir();
  {
    auto files = std::make_shared<WorldFiles>();
    std::string error;
    int checksum = 0;
    // The checksum is computed only when reading succeeded, and `error` tells what went wrong in
    // whichever of the two failed.
    if (!ReadWorldFiles(world, *files, error) || !WorldFilesChecksum(*files, checksum, error))
      Fail("the world files in \"" + world + "\" cannot be used: " + error);
    if (checksum != tarnwick::build::kDataChecksum)
      Fail("the world files in \"" + world + "\" are not the ones this server was built for (checksum " +
           std::to_string(checksum) + ", expected " + std::to_string(tarnwick::build::kDataChecksum) + ")");
    config.world = std::move(files);
  }
  tarnwick::server::HttpLimits limits;
  // The HttpLimits defaults serve as fallbacks. The caps and the I/O threads start at 1, whereas
  // the worker counts accept 0, which stands for a number chosen from the cores.
  limits.maxConnections = static_cast<std::size_t>(
      WholeNumberFromEnv("TARNWICK_MAX_CONNECTIONS", static_cast<long long>(limits.maxConnections), 1));
  limits.maxConnectionsPerAddress = static_cast<std::size_t>(WholeNumberFromEnv(
      "TARNWICK_MAX_CONNECTIONS_PER_ADDRESS", static_cast<long long>(limits.maxConnectionsPerAddress), 1));
  limits.workers = static_cast<std::size_t>(
      WholeNumberFromEnv("TARNWICK_WORKERS", static_cast<long long>(limits.workers), 0));
  limits.replayWorkers = static_cast<std::size_t>(
      WholeNumberFromEnv("TARNWICK_REPLAY_WORKERS", static_cast<long long>(limits.replayWorkers), 0));
  limits.commitWorkers = static_cast<std::size_t>(
      WholeNumberFromEnv("TARNWICK_COMMIT_WORKERS", static_cast<long long>(limits.commitWorkers), 0));
  limits.ioThreads = static_cast<std::size_t>(
      WholeNumberFromEnv("TARNWICK_IO_THREADS", static_cast<long long>(limits.ioThreads), 1));
  config.challenge.graceSeconds = WholeNumberFromEnv("TARNWICK_CHALLENGE_GRACE", config.challenge.graceSeconds, 0);
  config.challenge.seconds =
      static_cast<int>(WholeNumberFromEnv("TARNWICK_CHALLENGE_SECONDS", config.challenge.seconds, 1));
  if (!tarnwick::challenge::ValidSeconds(config.challenge.seconds))
    Fail("TARNWICK_CHALLENGE_SECONDS takes a whole number of 1 to 3600");
  if (const char* forum = std::getenv("TARNWICK_FORUM_URL"); forum && *forum) {
    if (!PlainWebAddress(forum)) Fail("TARNWICK_FORUM_URL takes an http:// or https:// address without spaces");
    config.forumUrl = forum;
  }
  if (const char* proxies = std::getenv("TARNWICK_TRUSTED_PROXIES"); proxies && *proxies) {
    std::string list = proxies;
    // Empty items are skipped: "a,,b" gives "a", then "" at position 2, then "b" at position 3. A
    // comma at the end leaves `start` equal to the size, which substr allows. Spaces are not
    // trimmed, so the list is to be written without them.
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
  // Done before the server, whose constructor starts the worker threads: a thread without this
  // mask could take SIGTERM itself and end the process. A signal that comes before the stopper
  // thread waits stays pending and is not lost.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A write to a pipe or socket closed at the other end then returns an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);

  // Declared before the service and the server, so destroyed after them: the server's destructor
  // joins its workers while the store still exists.
  std::unique_ptr<tarnwick::server::Store> store;
  try {
    store = tarnwick::server::OpenStore(database);
  } catch (const tarnwick::server::StoreError& e) {
    Fail(e.what());
  }

  // Every connection is a descriptor: take all the process may have.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // Read again, because raising the limit may have failed.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    // 64 descriptors stay free for other uses than connections: a limit of 1024 leaves 960, and
    // the default of 4096 connections is cut to that. At 64 or fewer one connection is allowed,
    // where the unsigned subtraction would give 0 or wrap.
    const std::size_t room = files.rlim_cur > 64 ? static_cast<std::size_t>(files.rlim_cur) - 64 : 1;
    if (limits.maxConnections > room) limits.maxConnections = room;
  }

  tarnwick::server::Service service(*store, config);
  tarnwick::server::HttpServer server(service, limits);
  std::string error;
  const int bound = server.Listen(host, port, error);
  if (bound < 0) Fail("cannot listen on " + listen + " (" + error + ")");
  // Puts back the brackets SplitListen took off an IPv6 address.
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // A PostgreSQL URL can carry a password, so only the kind of database is printed.
  std::fprintf(stderr, "tarnwick-server: listening on http://%s:%d (database %s)\n", shown.c_str(), bound,
               database.rfind("sqlite:", 0) == 0 ? database.c_str() : "postgresql");
  std::fflush(stderr);

  std::atomic<bool> stopping{false};
  // Takes the signals in an ordinary thread rather than in a signal handler, so it may print and
  // call Shutdown without the limits a handler has.
  std::thread stopper([&server, &stopping, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Set by main once Run has returned: this wake-up only lets the thread end, with nothing to
    // announce or shut down.
    if (stopping.load()) return;
    std::fprintf(stderr, "tarnwick-server: %s, finishing the requests in flight\n",
                 signal == SIGTERM ? "SIGTERM" : "SIGINT");
    server.Shutdown();
  });
  server.Run();
  // The stopper thread is waiting unless a signal came: wake it.
  stopping.store(true);
  // The flag is set first, so the stopper tells this SIGTERM from a real one. If a real signal has
  // already ended the thread's work, its handle stays valid until the join.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // Joined before `server` goes out of scope, since the thread holds a reference to it.
  stopper.join();
  std::fprintf(stderr, "tarnwick-server: stopped\n");
  return 0;
}
