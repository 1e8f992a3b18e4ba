// Asio 1.74 with g++ 12 in C++20 needs <utility> (std::exchange) before any
// Boost header.
#include <utility>
#include <optional>
#include <memory>

#include "httpserver.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tarnwick::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;

namespace {

// Makes the calling thread `nice` steps less eager for the processor than
// the others of the process (Linux gives each thread its own nice value).
void LowerPriority(int nice) {
#ifdef __linux__
  if (nice > 0) {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // getpriority may rightly return -1, so only errno, cleared beforehand, tells a failure from a
    // value.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    // Nice values end at 19: from 0 a step of 5 gives 5, from 17 it gives 19.
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(19, now + nice));
  }
#else
  (void)nice;
#endif
}

// A fixed number of threads taking jobs from a bounded queue.
class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t capacity, int nice = 0) : capacity_(capacity) {
    for (std::size_t i = 0; i < threads; ++i)
      threads_.emplace_back([this, nice] {
        LowerPriority(nice);
        Work();
      });
  }
  ~WorkerPool() { Stop(); }
  // False when the queue is full or the pool stopped: the job is dropped.
  bool TryPost(std::function<void()>&& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_ || jobs_.size() >= capacity_) return false;
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
  }
  // Drops the jobs not started and waits for the running ones.
  void Stop() {
    // The dropped jobs are destroyed when Stop returns, outside the lock and after the joins. A
    // job can hold the last reference to a Session, whose destructor takes the server's registry
    // mutex; that way it does not run under this pool's mutex.
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex, so that a worker between testing the condition and falling asleep
      // cannot miss it.
      stopped_ = true;
      dropped.swap(jobs_);
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
        if (stopped_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs without the lock, so other workers take jobs meanwhile. A job must not let an
      // exception out, which would end the process.
      job();
    }
  }

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

long long Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

// The threads of a pool that waits for the database (HttpLimits::workers).
std::size_t DatabaseWorkers(std::size_t configured) {
  if (configured > 0) return configured;
  // hardware_concurrency may return 0 when it cannot tell, which counts as one core here: 0 or 1
  // core gives max(4, 2) = 4, 8 cores give 16.
  return std::max<std::size_t>(4, 2 * std::max(1u, std::thread::hardware_concurrency()));
}

std::string PeerText(const asio::ip::address& address) {
  // An IPv4 client on an IPv6 listening socket arrives as a v4-mapped address. Writing it in
  // dotted form gives the client one spelling, on which the per-address count and the comparison
  // with the trusted proxies rest.
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  return address.to_string();
}

class Session;

}  // namespace

// What the connections share. The accept and shutdown steps run on the acceptor's strand, the
// registry is guarded by its mutex, and the flags are atomics because sessions on other strands
// read them.
struct HttpServer::Impl {
  Impl(Service& s, HttpLimits l)
      : service(s),
        limits(l),
        ioc(static_cast<int>(std::max<std::size_t>(1, l.ioThreads))),
        acceptor(asio::make_strand(ioc)),
        shutdownTimer(acceptor.get_executor()),
        pool(DatabaseWorkers(l.workers), l.queueCapacity),
        replays(l.replayWorkers ? l.replayWorkers : std::max(1u, std::thread::hardware_concurrency()),
                l.replayQueueCapacity, l.replayNice),
        commits(DatabaseWorkers(l.commitWorkers), l.commitQueueCapacity) {}

  void DoAccept();
  void OnAccepted(tcp::socket socket);
  void StartShutdown();
  void ForceClose();
  void Remove(Session* s);
  // An exact text comparison: a proxy has to be configured as PeerText spells it.
  bool Exempt(const std::string& peer) const {
    for (const std::string& p : service.config().trustedProxies)
      if (p == peer) return true;
    return false;
  }
  Clock::time_point DrainDeadline() const { return Clock::time_point(Clock::duration(drainDeadline.load())); }

  // The open connections (first, so they outlive everything that may hold one).
  mutable std::mutex registryMutex;
  // Plain pointers that own nothing: ~Session takes its entry out through Remove. Whoever needs a
  // session past the lock turns the pointer into a shared_ptr first, which yields null once its
  // destruction has begun.
  std::unordered_set<Session*> sessions;
  std::unordered_map<std::string, std::size_t> perAddress;

  Service& service;
  const HttpLimits limits;
  std::atomic<bool> draining{false};
  std::atomic<bool> stopped{false};
  std::atomic<long long> drainDeadline{Ticks(Clock::time_point::max())};
  asio::io_context ioc;
  tcp::acceptor acceptor;
  asio::steady_timer shutdownTimer;
  asio::steady_timer acceptRetry{acceptor.get_executor()};
  WorkerPool pool;
  WorkerPool replays;  // the submissions: see HttpLimits::replayWorkers
  WorkerPool commits;  // the replayed games: see HttpLimits::commitWorkers
};

namespace {

// Written on the session's strand but read by OnAccepted from the acceptor's, hence kept in an
// atomic. Only a kReading session may be evicted; a kWorking one has no deadline, as its answer is
// in a worker's hands.
enum Phase : int { kReading, kWorking, kWriting, kLingering, kClosed };

// One connection, run on its own strand as a loop: ReadRequest, OnHeader, ReadBody when there is a
// body, Dispatch, Answer, then ReadRequest again or Linger and Close. Each pending operation and
// each queued job holds a shared_ptr to the session, so it lives until the last of them is gone.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket, std::string peerAddress)
      : peer(std::move(peerAddress)),
        server_(server),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        buffer_(server.limits.headerBytes + server.limits.bodyBytes + 4096) {
    // Set before the session enters the registry: with the initial 0 it would look like the
    // longest waiter and be evicted first.
    waitingSince.store(Ticks(Clock::now()));
  }
  ~Session() { server_.Remove(this); }

  void Start() { ReadRequest(); }

  // From any thread.
  void PostClose() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }
  void PostStart() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Start(); });
  }
  void PostDrain() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->OnDrain(); });
  }

  const std::string peer;
  std::atomic<int> phase{kReading};
  std::atomic<long long> waitingSince{0};  // steady ticks: when the wait for the current request began
  std::atomic<bool> evicted{false};

 private:
  const HttpLimits& limits() const { return server_.limits; }

  void Arm(Clock::time_point deadline) {
    timer_.expires_at(deadline);
    timer_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (ec || self->closed_) return;
      // A wait that had already finished when the timer was moved still comes here without an
      // error; the new expiry lies ahead, which tells it apart.
      if (self->timer_.expiry() <= Clock::now()) self->OnTimeout();
    });
  }

  // Once draining, no deadline goes past the shutdown's: a 10 s write begun with 5 s left is given
  // 5 s.
  Clock::time_point Bounded(Clock::time_point t) const {
    return server_.draining.load() ? std::min(t, server_.DrainDeadline()) : t;
  }

  void ReadRequest() {
    if (closed_) return;
    phase.store(kReading);
    waitingSince.store(Ticks(Clock::now()));
    // A parser serves one message, so each request gets a new one. The buffer stays: it may
    // already hold the next pipelined request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits().headerBytes));
    parser_->body_limit(limits().bodyBytes);
    method_.clear();
    target_.clear();
    path_.clear();
    params_.clear();
    address_.clear();
    started_ = {};
    timedOut_ = false;
    // An answer sent just before draining began may have promised keep-alive. With nothing read
    // since, the connection closes; bytes already here are still read as a request.
    if (server_.draining.load() && buffer_.size() == 0) return Close();
    // The one deadline for header and body: ReadBody does not renew it, so a trickling client
    // gains no time.
    Arm(Bounded(Clock::now() + limits().requestDeadline));
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](const error_code& ec, std::size_t) { self->OnHeader(ec); });
  }

  // The request line and the address, from what the parser has (also after
  // a refusal part-way).
  void Capture() {
    // Capture runs again when reading the body fails; the first time stands, so the logged
    // duration starts at the header and leaves out the idle wait before it.
    if (started_ == Clock::time_point{}) started_ = Clock::now();
    const auto& msg = parser_->get();
    method_ = std::string(msg.method_string());
    target_ = std::string(msg.target());
    if (!target_.empty()) SplitTarget(target_, path_, params_);
    // Several lines become one list in their order: "a" and "b, c" give "a, b, c".
    std::string forwarded;
    bool first = true;
    for (const auto& field : msg) {
      if (!EqualsIgnoreCase(field.name_string(), "X-Forwarded-For")) continue;
      if (!first) forwarded += ", ";
      forwarded.append(field.value().data(), field.value().size());
      first = false;
    }
    address_ = server_.service.ClientAddress(peer, forwarded);
  }

  void OnHeader(const error_code& ec) {
    if (closed_) return;
    if (ec) return OnReadError(ec);
    Capture();
    const auto& msg = parser_->get();
    const std::size_t lines = static_cast<std::size_t>(std::distance(msg.begin(), msg.end()));
    if (lines > limits().headerLines) return Refuse(431);
    if (target_.empty() || target_[0] != '/') return Refuse(400);
    if (parser_->is_done()) {
      // A POST says how long its body is: without a length or chunks it
      // would have none, and what the client sends next would be read as
      // the next request.
      if (msg.method() == http::verb::post && !parser_->content_length() && !parser_->chunked())
        return Refuse(411);
      return Dispatch();
    }
    // The client holds its body back until told to go on. The checks above come first, so a
    // refused request gets its final status instead of a 100.
    const auto expect = msg.find(http::field::expect);
    if (expect != msg.end() && EqualsIgnoreCase(expect->value(), "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket_, asio::buffer(kContinue),
                        [self = shared_from_this()](const error_code& e, std::size_t) {
                          if (self->closed_) return;
                          if (e) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](const error_code& ec, std::size_t) {
      if (self->closed_) return;
      if (ec) return self->OnReadError(ec);
      self->Dispatch();
    });
  }

  void OnReadError(const error_code& ec) {
    if (closed_) return;
    // Has anything of a request arrived? A client cut off midway gets a 408, a silent idle
    // connection is just closed.
    const bool some = parser_->got_some() || buffer_.size() > 0;
    // Capture comes first in these refusals, so that the answer knows the path and the log line
    // the target and address, as far as they were parsed.
    if (ec == http::error::body_limit) return Capture(), Refuse(413);
    if (ec == http::error::header_limit) return Capture(), Refuse(431);
    if (ec == asio::error::operation_aborted) {
      if (timedOut_ && some) return Capture(), Refuse(408);
      return Close();
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) return Close();
    // Beast's own parse errors share one category, so bad_target stands here for them all, a
    // malformed header line included.
    if (ec.category() == http::make_error_code(http::error::bad_target).category()) return Capture(), Refuse(400);
    Close();
  }

  void OnTimeout() {
    switch (phase.load()) {
      case kReading: {
        // Cancelling makes the pending read end with operation_aborted, and OnReadError, seeing
        // this flag, can still answer 408. Closing here would leave no socket to answer on.
        timedOut_ = true;
        error_code ignored;
        socket_.cancel(ignored);
        break;
      }
      case kWriting:
      case kLingering:
        Close();
        break;
      default:
        break;
    }
  }

  void OnDrain() {
    if (closed_ || !parser_) return;
    switch (phase.load()) {
      case kReading:
        if (!parser_->got_some() && buffer_.size() == 0) return Close();
        [[fallthrough]];
      case kLingering:
      case kWriting:
        // Deadlines are only brought forward here, never put off. A working session needs nothing:
        // Answer bounds its write itself.
        if (timer_.expiry() > server_.DrainDeadline()) Arm(server_.DrainDeadline());
        break;
      default:
        break;
    }
  }

  // A refusal may come before Dispatch has set this request's version and keep-alive, so they are
  // fixed here: HTTP/1.1 and close, since what follows in the stream need not start a new request.
  void Refuse(int status) {
    closeAfter_ = true;
    linger_ = true;
    keepAlive_ = false;
    head_ = false;
    version_ = 11;
    Answer(server_.service.Refusal(status, path_));
  }

  void Dispatch() {
    auto& msg = parser_->get();
    Request req;
    req.method = method_;
    req.target = target_;
    req.path = path_;
    req.params = params_;
    req.headers.reserve(8);
    for (const auto& field : msg) req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    req.body = std::move(msg.body());
    req.peer = peer;
    req.address = address_;
    keepAlive_ = msg.keep_alive();
    head_ = msg.method() == http::verb::head;
    version_ = msg.version() == 10 ? 10 : 11;
    ++served_;
    if (auto quick = server_.service.Quick(req)) return Answer(std::move(*quick));
    phase.store(kWorking);
    // No deadline while a worker has the request; Answer arms the next one.
    timer_.cancel();
    auto self = shared_from_this();
    const bool replays = Service::Replays(req);
    WorkerPool& workers = replays ? server_.replays : server_.pool;
    const bool queued = workers.TryPost([self, replays, req = std::move(req)]() {
      if (!replays) return self->Reply(self->server_.service.Handle(req));
      Service::Replayed replayed;
      try {
        replayed = self->server_.service.Replay(req);
      } catch (const std::exception& e) {
        // As Handle answers a store that fails.
        const std::string line = std::string("error: ") + e.what() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        return self->Reply(self->server_.service.Refusal(503, req.path));
      }
      if (replayed.answer) return self->Reply(std::move(*replayed.answer));
      // The commit is waited for on a commit worker; with their queue full,
      // here.
      auto store = std::make_shared<std::function<Response()>>(std::move(replayed.store));
      if (!self->server_.commits.TryPost([self, store] { self->Reply((*store)()); })) self->Reply((*store)());
    });
    if (!queued) {
      // req has gone into the job even when the queue refused it, hence path_. A full queue says
      // nothing against the connection, which stays open if the client allows.
      closeAfter_ = false;
      Answer(server_.service.Refusal(503, path_));
    }
  }

  // Answers from a worker thread: on the connection's own executor.
  void Reply(Response&& res) {
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), res = std::move(res)]() mutable { self->Answer(std::move(res)); });
  }

  void Answer(Response&& r) {
    // The connection may have been closed while the worker was busy; its answer is then dropped.
    if (closed_) return;
    const int status = r.status;
    // A member rather than a local, since async_write reads it until its handler runs.
    res_ = {};
    res_.version(version_);
    res_.result(static_cast<unsigned>(status));
    if (!r.contentType.empty()) res_.set(http::field::content_type, r.contentType);
    for (auto& [name, value] : r.headers) res_.set(name, value);
    // served_ already counts this request: with a maximum of 3, the third answer finds 3 < 3 false
    // and closes.
    const bool keep =
        keepAlive_ && !closeAfter_ && !server_.draining.load() && served_ < limits().maxRequestsPerConnection;
    // A HEAD answer states the length its body would have but carries none.
    if (head_) {
      res_.content_length(r.body.size());
    } else {
      res_.body() = std::move(r.body);
      res_.prepare_payload();
    }
    res_.keep_alive(keep);
    Log(status);
    phase.store(kWriting);
    Arm(Bounded(Clock::now() + limits().writeDeadline));
    // `keep` is captured, so that the handler does what the Connection header promised even when
    // draining began in between.
    http::async_write(socket_, res_, [self = shared_from_this(), keep](const error_code& ec, std::size_t) {
      if (self->closed_) return;
      if (ec) return self->Close();
      if (!keep) return self->Linger();
      self->ReadRequest();
    });
  }

  void Log(int status) {
    if (!limits().log) return;
    const double ms =
        started_ == Clock::time_point{} ? 0.0
                                        : std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    std::string_view logged = target_;
    if (const auto q = logged.find('?'); q != std::string_view::npos) logged = logged.substr(0, q);
    const std::string line = RequestLogLine(server_.service.config().now(), address_.empty() ? peer : address_,
                                            method_, logged, status, ms) +
                             "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  // The answer is out: say so to the client (FIN) and read what it still
  // sends, for a moment, so that closing does not reset the connection
  // before it has read the answer.
  void Linger() {
    phase.store(kLingering);
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    // Armed once: DrainSome does not renew it, so a client that keeps sending is cut off after 2 s
    // by default.
    Arm(Bounded(Clock::now() + limits().linger));
    DrainSome();
  }

  void DrainSome() {
    // Nothing is committed to the buffer, so each read overwrites the last and the buffer does not
    // grow.
    socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](const error_code& ec, std::size_t) {
      if (self->closed_) return;
      if (ec) return self->Close();
      self->DrainSome();
    });
  }

  void Close() {
    if (closed_) return;
    // Makes Close repeatable and tells handlers still to come to do nothing. The session leaves
    // the registry, and the connection counts, only when the last of them has let go of it.
    closed_ = true;
    phase.store(kClosed);
    timer_.cancel();
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  HttpServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> res_;
  std::string method_, target_, path_, address_;
  Fields params_;
  Clock::time_point started_{};
  std::size_t served_ = 0;
  unsigned version_ = 11;
  bool keepAlive_ = true, head_ = false, closeAfter_ = false, linger_ = false, timedOut_ = false, closed_ = false;
};

}  // namespace

void HttpServer::Impl::Remove(Session* s) {
  std::lock_guard<std::mutex> lock(registryMutex);
  if (sessions.erase(s) == 0) return;
  const auto it = perAddress.find(s->peer);
  if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
  // The last connection to go during a shutdown ends Run; `stopped` keeps this from happening
  // again while the server is torn down.
  if (sessions.empty() && draining.load() && !stopped.load()) ioc.stop();
}

void HttpServer::Impl::DoAccept() {
  // Each connection gets its own strand, so its handlers never overlap though several threads may
  // run the io_context.
  acceptor.async_accept(asio::make_strand(ioc), [this](const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || draining.load()) return;
    if (ec) {
      // Out of descriptors or the like: wait a moment rather than spin.
      acceptRetry.expires_after(std::chrono::milliseconds(50));
      acceptRetry.async_wait([this](const error_code& e) {
        if (!e && !draining.load()) DoAccept();
      });
      return;
    }
    OnAccepted(std::move(socket));
    DoAccept();
  });
}

void HttpServer::Impl::OnAccepted(tcp::socket socket) {
  error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  socket.set_option(tcp::no_delay(true), ec);
  std::string peer = PeerText(remote.address());
  const bool exempt = Exempt(peer);
  // Declared outside the locked block: letting go of a last reference runs ~Session, which locks
  // registryMutex and would deadlock under it.
  std::shared_ptr<Session> session, victim;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto count = perAddress.find(peer);
    const bool overAll = sessions.size() >= limits.maxConnections;
    const bool overPeer = !exempt && count != perAddress.end() && count->second >= limits.maxConnectionsPerAddress;
    if (overAll || overPeer) {
      // The connection that has waited longest for a request of its own.
      Session* oldest = nullptr;
      for (Session* s : sessions) {
        // An evicted session stays registered until its handlers finish; skipping it keeps two
        // newcomers from counting on the same victim.
        if (s->evicted.load() || s->phase.load() != kReading) continue;
        // Past the overall cap any address may lose a connection, past only its own cap the
        // newcomer's address has to: by default the 257th from one address closes the longest
        // waiter of the 256.
        if (!overAll && s->peer != peer) continue;
        if (!oldest || s->waitingSince.load() < oldest->waitingSince.load()) oldest = s;
      }
      if (oldest) victim = oldest->weak_from_this().lock();
      if (!victim) return;  // nothing idle to close: the new connection is refused
      victim->evicted.store(true);
    }
    session = std::make_shared<Session>(*this, std::move(socket), peer);
    sessions.insert(session.get());
    ++perAddress[peer];
  }
  if (victim) victim->PostClose();
  session->PostStart();
}

void HttpServer::Impl::StartShutdown() {
  // Calls come through the acceptor's strand, so this plain test is enough to make a second
  // Shutdown do nothing.
  if (draining.load()) return;
  // The deadline is stored before the flag, so whoever sees draining set reads a real deadline.
  drainDeadline.store(Ticks(Clock::now() + limits.shutdownDeadline));
  draining.store(true);
  error_code ignored;
  acceptor.close(ignored);
  acceptRetry.cancel();
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Session* s : sessions)
      if (auto p = s->weak_from_this().lock()) open.push_back(std::move(p));
    // With no session left there is no Remove to stop the io_context.
    if (sessions.empty()) ioc.stop();
  }
  for (auto& s : open) s->PostDrain();
  shutdownTimer.expires_at(DrainDeadline());
  shutdownTimer.async_wait([this](const error_code& ec) {
    if (!ec) ForceClose();
  });
}

void HttpServer::Impl::ForceClose() {
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (Session* s : sessions)
      if (auto p = s->weak_from_this().lock()) open.push_back(std::move(p));
  }
  for (auto& s : open) s->PostClose();
  // A connection whose answer is still with a worker does not hold the exit.
  shutdownTimer.expires_after(std::chrono::milliseconds(300));
  shutdownTimer.async_wait([this](const error_code& ec) {
    if (!ec) ioc.stop();
  });
}

HttpServer::HttpServer(Service& service, HttpLimits limits) : impl_(std::make_unique<Impl>(service, limits)) {}

HttpServer::~HttpServer() {
  // First, since the stops below drop jobs and with them sessions, whose Remove must then leave
  // the io_context alone.
  impl_->stopped.store(true);
  impl_->pool.Stop();
  // The replay workers are joined before the commit pool stops, because their jobs post to it.
  impl_->replays.Stop();
  impl_->commits.Stop();
}

int HttpServer::Listen(const std::string& host, int port, std::string& error) {
  error_code ec;
  // A literal address needs no lookup; a name is resolved and its first address taken.
  asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) {
    tcp::resolver resolver(impl_->ioc);
    const auto found = resolver.resolve(host, std::to_string(port), ec);
    if (ec || found.empty()) {
      error = "cannot resolve " + host;
      return -1;
    }
    address = found.begin()->endpoint().address();
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    error_code ignored;
    a.close(ignored);
    return -1;
  }
  // Asked of the socket, as port 0 lets the system choose.
  return a.local_endpoint().port();
}

void HttpServer::Run() {
  asio::post(impl_->acceptor.get_executor(), [this] { impl_->DoAccept(); });
  std::vector<std::thread> threads;
  // From 1, because the calling thread is one of them: ioThreads of 2 starts one more.
  for (std::size_t i = 1; i < impl_->limits.ioThreads; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
  impl_->ioc.run();
  for (std::thread& t : threads) t.join();
  impl_->stopped.store(true);
}

void HttpServer::Shutdown() {
  asio::post(impl_->acceptor.get_executor(), [this] { impl_->StartShutdown(); });
}

std::size_t HttpServer::Connections() const {
  // Closed connections still held by a handler or a worker count too.
  std::lock_guard<std::mutex> lock(impl_->registryMutex);
  return impl_->sessions.size();
}

}  // namespace tarnwick::server
