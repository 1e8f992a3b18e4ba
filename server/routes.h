// The ranking service's endpoints over cpp-httplib: one function per
// endpoint (parse the request, call the store and the protocol, render), and
// the server's bounds and request log.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store.h"

namespace tarnwick::server {

struct ServiceConfig {
  std::string latestVersion = protocol::kGameVersion;
  std::filesystem::path manualDir;
  // Submission attempts per address and minute; 0 turns the limit off.
  long long rateLimit = 10;
  // Addresses of reverse proxies whose X-Forwarded-For is believed: the
  // client is then the last address of that header.
  std::vector<std::string> trustedProxies;
  // The clock, ms since 1970 (tests hand in their own).
  std::function<long long()> now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
};

// The bounds of every connection: body size, read and write timeouts,
// keep-alive limits, TCP_NODELAY, worker threads.
inline constexpr std::size_t kWorkerThreads = 64;
inline constexpr int kReadTimeoutSeconds = 5;
inline constexpr int kWriteTimeoutSeconds = 5;
inline constexpr int kKeepAliveSeconds = 5;
inline constexpr std::size_t kKeepAliveRequests = 1000;
inline constexpr long long kPageSize = 50;
inline constexpr long long kApiMaxLimit = 100;
inline constexpr long long kHistoryLimit = 200;

// Installs every endpoint, the bounds and the request log (one line per
// request on standard error) on `server`. `store` and `config` must outlive it.
void InstallService(httplib::Server& server, Store& store, const ServiceConfig& config);

// The client's address of a request: remote_addr, or the last address of
// X-Forwarded-For when remote_addr is a trusted proxy.
std::string ClientAddress(const httplib::Request& req, const ServiceConfig& config);

// The request log line (without the line break): time, address, method,
// path, status, milliseconds. Control characters, spaces and bytes above
// 0x7e of the method and path are written as %XX, so a request cannot forge
// a log line.
std::string RequestLogLine(long long nowMs, const std::string& address, std::string_view method,
                           std::string_view path, int status, double ms);

}  // namespace tarnwick::server
