// The ranking service's HTTP/1.1 layer, made for hostile networks: Boost.Beast
// over Boost.Asio, event-driven on a few I/O threads, with a bounded pool of
// worker threads for the database.
//
// A connection costs a socket and a few kilobytes, never a thread. Every
// request is bounded: header bytes and lines, a body limit enforced while the
// body arrives (chunked included; a POST without a length is refused with
// 411), one deadline for the whole request, a deadline for writing the
// answer. Refusals are written before the connection closes and the rest of
// what the client sends is drained for a moment (lingering close), so the
// client reads the answer instead of a reset. Pipelined requests are read
// and answered one after another, in order. Open connections are capped
// overall and per address; a new connection past a cap closes the one that
// has waited longest for a request of its own (the oldest idle one). The
// work queues of the database workers and of the replay workers (the
// submissions) are bounded: when one is full the answer is 503 with
// Retry-After, at once. Shutdown() stops accepting, answers the
// requests in flight, closes idle connections at once and everything else
// at the shutdown deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "routes.h"

namespace tarnwick::server {

struct HttpLimits {
  std::size_t ioThreads = 2;
  // The database's work: 0 is two threads per core, at least four. Every
  // worker keeps a database call going; more of them than the cores can
  // run only make the database server's processes take the processor from
  // each other (on 2 cores, 16 of them served half the player pages 4 did).
  std::size_t workers = 0;
  std::size_t queueCapacity = 256;      // requests waiting for a worker
  // Submissions, which replay a whole game, go to workers of their own: as
  // many as the machine has cores (0), at a lower scheduling priority, so
  // that a crowd of submissions neither holds the page workers nor takes the
  // processor from the I/O threads and the pages.
  std::size_t replayWorkers = 0;
  std::size_t replayQueueCapacity = 64;  // submissions waiting for a replay worker
  // A replayed game is then kept by a worker of a third kind, which waits
  // for the database's commit (Service::Replay): several, so that commits
  // go to the disk together and a replay
  // worker never waits for one. With their queue full the replay worker
  // keeps the game itself. 0: two per core, at least four, as the workers.
  std::size_t commitWorkers = 0;
  std::size_t commitQueueCapacity = 64;
  int replayNice = 5;                    // added to the replay workers' nice value (Linux)
  std::size_t headerBytes = 8 * 1024;   // request line and header lines together
  std::size_t headerLines = 64;
  std::size_t bodyBytes = protocol::kMaxSubmissionBytes;
  std::chrono::milliseconds requestDeadline{10'000};  // the whole request, from the start of the wait
  std::chrono::milliseconds writeDeadline{10'000};
  std::chrono::milliseconds linger{2'000};
  std::chrono::milliseconds shutdownDeadline{5'000};
  std::size_t maxConnections = 4096;
  std::size_t maxConnectionsPerAddress = 256;  // trusted proxies are exempt
  std::size_t maxRequestsPerConnection = 100'000;
  bool log = true;  // one line per request on standard error
};

class HttpServer {
 public:
  // `service` must outlive the server.
  HttpServer(Service& service, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds to `host`:`port` (0: a free port) and returns the port, or -1
  // with `error` filled in.
  int Listen(const std::string& host, int port, std::string& error);
  // Serves until Shutdown() has finished; the I/O and worker threads run
  // meanwhile, the calling thread is one of the I/O threads.
  void Run();
  // From any thread, once or more: see above. Run() returns within the
  // shutdown deadline and a little.
  void Shutdown();

  // Open connections now (for tests).
  std::size_t Connections() const;

  struct Impl;  // httpserver.cpp's own

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::server
