// The service in-process on 127.0.0.1 with a free port, over a fresh SQLite
// database, with a clock the test sets; and a raw socket for requests no
// well-behaved client sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "httpserver.h"
#include "protocol.h"
#include "routes.h"
#include "store.h"
#include "test_util.h"

namespace tarnwick::server::testing {

// The shipped world files, read once.
inline std::shared_ptr<const WorldFiles> ShippedWorld() {
  // A static local is initialised once, even with several threads. If reading throws, it stays
  // uninitialised and the next call tries again.
  static const std::shared_ptr<const WorldFiles> world = [] {
    auto files = std::make_shared<WorldFiles>();
    std::string error;
    if (!ReadWorldFiles(TARNWICK_SOURCE_DIR "/data", *files, error)) throw std::runtime_error(error);
    return files;
  }();
  return world;
}

// Ready for requests once constructed: the port is known and the server runs on its own thread.
// The clock callback holds `this`, so the object has to stay where it is; its atomic member
// already rules out copying and moving.
class LocalService {
 public:
  explicit LocalService(ServiceConfig config = {}, HttpLimits limits = {}) : config_(std::move(config)) {
    config_.now = [this] { return now.load(); };
    // Defaults fill only what the test left open, and they must be in place before the Service is
    // built from config_.
    if (config_.manualDir.empty()) config_.manualDir = TARNWICK_SOURCE_DIR "/manual";
    if (!config_.world) config_.world = ShippedWorld();
    store_ = OpenStore("sqlite:" + (dir_.path() / "ranking.db").string());
    service_ = std::make_unique<Service>(*store_, config_);
    // The request log of the tests goes nowhere.
    limits.log = false;
    server_ = std::make_unique<HttpServer>(*service_, limits);
    std::string error;
    // Port 0 lets the system pick a free one, so tests can run side by side; the real port is the
    // return value.
    port_ = server_->Listen("127.0.0.1", 0, error);
    if (port_ <= 0) throw std::runtime_error("no free port: " + error);
    // Started last, so an exception above never meets a running thread, whose destructor would end
    // the process.
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~LocalService() {
    // Shutdown comes before the join, which otherwise would wait for a Run that nobody told to
    // stop.
    server_->Shutdown();
    thread_.join();
  }
  int port() const { return port_; }
  Store& store() { return *store_; }
  Service& service() { return *service_; }
  std::filesystem::path databasePath() const { return dir_.path() / "ranking.db"; }
  HttpServer& server() { return *server_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    c.set_tcp_nodelay(true);
    return c;
  }
  // Atomic because the test sets it while the server's thread may read it through config_.now.
  std::atomic<long long> now{1'765'000'000'000};

 private:
  // Members are destroyed in reverse order, so the folder outlives the store whose database lies
  // in it, and the store outlives the service that refers to it.
  TempDir dir_;
  ServiceConfig config_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
  std::thread thread_;
};

// Sends `request` as it is on a new connection and returns what comes back
// until the server closes the connection or `timeout` passes.
inline std::string RawExchange(int port, const std::string& request, std::chrono::milliseconds timeout,
                               bool* closed = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // `closed` is left untouched when the connection fails.
    return {};
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // A failed send ends only the sending: the server may have answered and closed early, and that
    // answer is still read below.
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool eof = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // At least 1 ms, because a negative timeout would make poll wait forever.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // Both an orderly close (0) and an error such as a reset count as closed; running out of
      // time does not.
      eof = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (closed) *closed = eof;
  return answer;
}

}  // namespace tarnwick::server::testing
