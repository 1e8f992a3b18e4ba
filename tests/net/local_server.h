// A tiny HTTP/1.1 server on 127.0.0.1 for the network tests: one thread
// accepts, one thread per connection answers from a table of replies by path
// and records every request. It can answer in full, break a body off, stall,
// redirect and answer any status. Each connection carries one request
// ("Connection: close").
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
 public:
  struct Request {
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string Header(std::string name) const {
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      for (const auto& [n, v] : headers)
        if (n == name) return v;
      return {};
    }
  };

  struct Reply {
    enum class Kind { Full, CloseAfter, Stall, StallAfter } kind = Kind::Full;
    int status = 200;
    std::string extraHeaders;  // complete lines, each ending in \r\n
    std::string body;          // Content-Length is always body.size()
    std::size_t sent = 0;      // CloseAfter / StallAfter: body bytes sent first
  };
  static Reply Body(std::string body, int status = 200) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static Reply Redirect(const std::string& location, int status = 302) {
    Reply r;
    r.status = status;
    r.extraHeaders = "Location: " + location + "\r\n";
    r.body = "moved";
    return r;
  }
  // Announces the whole body, sends `sent` bytes of it and closes.
  static Reply BrokenOff(std::string body, std::size_t sent) {
    Reply r = Body(std::move(body));
    r.kind = Reply::Kind::CloseAfter;
    r.sent = sent;
    return r;
  }
  // Reads the request and never answers.
  static Reply Stall() {
    Reply r;
    r.kind = Reply::Kind::Stall;
    return r;
  }
  // Announces the whole body, sends `sent` bytes of it and then nothing more.
  static Reply StallAfter(std::string body, std::size_t sent) {
    Reply r = Body(std::move(body));
    r.kind = Reply::Kind::StallAfter;
    r.sent = sent;
    return r;
  }

  LocalHttpServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe(stop_) != 0) {
      throw std::runtime_error("local server: cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~LocalHttpServer() {
    const char byte = 1;
    (void)!::write(stop_[1], &byte, 1);  // stays readable: wakes every waiting thread
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listen_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void Route(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(reply);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Connections accepted so far, whether or not a request followed.
  int Connections() const { return connections_made_.load(); }

 private:
  // Waits until `fd` is readable; false when the server is stopping.
  bool WaitReadable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) return false;
      if (fds[1].revents) return false;
      if (fds[0].revents) return true;
    }
  }

  void AcceptLoop() {
    for (;;) {
      if (!WaitReadable(listen_)) return;
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_made_;
      connections_.emplace_back([this, client] {
        Serve(client);
        ::close(client);
      });
    }
  }

  static void SendAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t put = ::send(fd, data, n, MSG_NOSIGNAL);
      if (put <= 0) return;  // the client has gone
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  // Holds the connection open until the client leaves or the server stops.
  void HoldOpen(int fd) const {
    char scratch[512];
    while (WaitReadable(fd) && ::recv(fd, scratch, sizeof scratch, 0) > 0) {
    }
  }

  bool ReadRequest(int fd, Request& request) const {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(fd)) return false;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    const std::size_t sp1 = requestLine.find(' ');
    const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t contentLength = 0;
    for (std::size_t pos = lineEnd + 2; pos < headerEnd;) {
      const std::size_t end = data.find("\r\n", pos);
      const std::string line = data.substr(pos, end - pos);
      const std::size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (name == "content-length") contentLength = std::stoul(value);
      request.headers.emplace_back(name, value);
      pos = end + 2;
    }
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
      if (!WaitReadable(fd)) return false;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      request.body.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  void Serve(int fd) {
    Request request;
    if (!ReadRequest(fd, request)) return;
    Reply reply = Body("not found", 404);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      const auto path = request.target.substr(0, request.target.find('?'));
      if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
    }
    if (reply.kind == Reply::Kind::Stall) return HoldOpen(fd);
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Reason\r\nContent-Length: " +
                             std::to_string(reply.body.size()) + "\r\nConnection: close\r\n" + reply.extraHeaders +
                             "\r\n";
    SendAll(fd, head.data(), head.size());
    const bool partial = reply.kind != Reply::Kind::Full;
    SendAll(fd, reply.body.data(), partial ? std::min(reply.sent, reply.body.size()) : reply.body.size());
    if (reply.kind == Reply::Kind::StallAfter) return HoldOpen(fd);
    ::shutdown(fd, SHUT_WR);
    HoldOpen(fd);  // until the client has read everything and closed
  }

  int listen_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptor_;
  std::atomic<int> connections_made_{0};
  std::vector<std::thread> connections_;  // only touched by the acceptor, joined after it
  mutable std::mutex mutex_;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
};

// A port on 127.0.0.1 that is bound but not listening: connections to it are
// refused at once, and no other program can take it while the object lives.
class RefusedPort {
 public:
  RefusedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("refused port: cannot bind");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~RefusedPort() { ::close(fd_); }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
