#include "download.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "curlapi.h"
#include "fileio.h"
#include "log.h"

static CLog g_log;

namespace tarnwick::net {

namespace {

// The network module: where it is looked for, and what loading it gave.
struct Module {
  std::string path;  // empty: beside the program
  const TarnwickCurlApi* api = nullptr;
  bool tried = false;
  std::string problem;
};

Module& TheModule() {
  static Module module;
  return module;
}

std::string BesideProgram() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kNetworkModuleName;
  std::string path(exe, static_cast<std::size_t>(n));
  path.erase(path.find_last_of('/') + 1);
  return path + kNetworkModuleName;
}

// libcurl, loaded with the module at the first transfer, and its global
// set-up, once per process. Null when the module is missing or unusable.
const TarnwickCurlApi* Curl() {
  Module& m = TheModule();
  if (m.tried) return m.api;
  m.tried = true;
  const std::string path = m.path.empty() ? BesideProgram() : m.path;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const TarnwickCurlApi* api = nullptr;
  if (!handle) {
    const char* error = ::dlerror();
    m.problem = "the game's network module \"" + path + "\" could not be loaded (" +
                (error ? std::string(error) : std::string("unknown error")) + ")";
  } else if (auto entry = reinterpret_cast<const TarnwickCurlApi* (*)(int)>(::dlsym(handle, kCurlApiSymbol));
             !entry || !(api = entry(kCurlApiVersion))) {
    m.problem = "the game's network module \"" + path + "\" is not the one this game was built with";
  } else if (api->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    m.problem = "the HTTP client could not be set up";
    api = nullptr;
  }
  if (!api) g_log.Write("\nNo network: %s.", m.problem.c_str());
  m.api = api;
  return api;
}

class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() {
    if (list_) Curl()->slist_free_all(list_);
  }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  bool Add(const char* line) {
    curl_slist* next = Curl()->slist_append(list_, line);
    if (!next) return false;
    list_ = next;
    return true;
  }
  curl_slist* Get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Set by RequestStop, from a signal handler too.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Called by libcurl while a transfer runs, at least once a second and
// whenever its wait is interrupted (a signal): non-zero ends the transfer.
int StopCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_stop.load() ? 1 : 0; }

// The options every transfer shares. False when one of them was refused;
// the transfer must not run then (it could go beyond the bounds).
bool ApplyBounds(CURL* curl, const std::string& url, const std::string& agent, const Limits& limits) {
  if (g_stop.load()) return false;
  bool ok = true;
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(Curl()->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopCheck));
  set(Curl()->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
  set(Curl()->easy_setopt(curl, CURLOPT_URL, url.c_str()));
  set(Curl()->easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str()));
  set(Curl()->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  set(Curl()->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, limits.connectTimeoutMs)));
  set(Curl()->easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, limits.totalTimeoutMs)));
  set(Curl()->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(Curl()->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(Curl()->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L));
  set(Curl()->easy_setopt(curl, CURLOPT_MAXREDIRS, std::max(0L, limits.maxRedirects)));
  set(Curl()->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
  set(Curl()->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
  return ok;
}

long ResponseCode(CURL* curl) {
  long status = 0;
  if (Curl()->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

bool Is2xx(long status) { return status >= 200 && status <= 299; }

// Where a download's body goes: the file, created at the first byte of a 2xx
// answer, written in pieces of at most kReadPieceBytes, cut at the cap.
struct FileSink {
  CURL* curl = nullptr;
  const std::string* fileName = nullptr;
  std::size_t cap = kMaxBodyBytes;
  tarnwick::fileio::OutFile file;
  std::size_t written = 0;
  bool openFailed = false;

  // A link, a pipe or a device in the file's place is refused and left.
  bool Open() {
    if (file.IsOpen()) return true;
    if (openFailed) return false;
    openFailed = !file.Create(*fileName);
    return !openFailed;
  }
  // False when the data could not all be flushed to the file.
  bool Close() { return file.Close(); }
};

// Returning fewer bytes than were handed over ends the transfer with a
// write error.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const std::size_t total = size * count;
  if (!sink->file.IsOpen()) {
    if (!Is2xx(ResponseCode(sink->curl))) return 0;  // not an answer to keep
    if (!sink->Open()) return 0;
  }
  std::size_t done = 0;
  while (done < total) {
    if (sink->written >= sink->cap) return done;  // too long: keep the first `cap` bytes
    const std::size_t piece = std::min({kReadPieceBytes, total - done, sink->cap - sink->written});
    if (!sink->file.Write(std::string_view(data + done, piece))) return done;
    done += piece;
    sink->written += piece;
  }
  return total;
}

// A POST's answer body: kept up to the cap; a longer one ends the transfer.
struct BodySink {
  std::size_t cap = kMaxBodyBytes;
  std::string body;
};

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t total = size * count;
  const std::size_t room = sink->cap - sink->body.size();
  const std::size_t taken = std::min(total, room);
  sink->body.append(data, taken);
  return taken;  // fewer than handed over when the cap is reached
}

PostOutcome ClassifyFailure(CURL* curl, CURLcode rc, long status) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return PostOutcome::NoNetwork;
    case CURLE_COULDNT_CONNECT: {
      long osErrno = 0;
      Curl()->easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
      if (osErrno == ECONNREFUSED) return PostOutcome::Refused;
      if (osErrno == ETIMEDOUT) return PostOutcome::Timeout;
      return PostOutcome::NoNetwork;
    }
    case CURLE_OPERATION_TIMEDOUT:
      return PostOutcome::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return PostOutcome::SecureConnection;
    default:
      // A complete status line arrived before things went wrong.
      return status >= 100 && !(status >= 300 && status <= 399) ? PostOutcome::HttpStatus
                                                                  : PostOutcome::Failed;
  }
}

}  // namespace

void SetNetworkModulePath(const std::string& path) {
  Module& m = TheModule();
  m.path = path;
  m.api = nullptr;
  m.tried = false;
  m.problem.clear();
}

bool NetworkAvailable(std::string* why) {
  const bool ok = Curl() != nullptr;
  if (!ok && why) *why = TheModule().problem;
  return ok;
}

void RequestStop() { g_stop.store(true); }

bool StopRequested() { return g_stop.load(); }

std::string AgentName() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return "Agent" + std::to_string(static_cast<long>(ms.count()));
}

InternetHandle::InternetHandle(std::string agentName) : agent_(std::move(agentName)) {
  if (const TarnwickCurlApi* curl = Curl()) curl_ = curl->easy_init();
}

InternetHandle::~InternetHandle() {
  if (curl_) Curl()->easy_cleanup(static_cast<CURL*>(curl_));
}

int downloadFile(const std::string& url, const std::string& fileName, const Limits& limits) {
  InternetHandle handle(AgentName());
  if (!handle.IsOpen()) return kCannotOpenHandle;
  return fetchUrl(handle, url, fileName, limits);
}

int fetchUrl(InternetHandle& handle, const std::string& url, const std::string& fileName,
             const Limits& limits) {
  CURL* curl = static_cast<CURL*>(handle.Native());
  if (!curl) return kCannotOpenHandle;
  Curl()->easy_reset(curl);

  HeaderList headers;
  FileSink sink;
  sink.curl = curl;
  sink.fileName = &fileName;
  sink.cap = limits.maxBodyBytes;
  bool ok = ApplyBounds(curl, url, handle.Agent(), limits) && headers.Add("Accept: */*") &&
            headers.Add("Pragma: no-cache") && headers.Add("Cache-Control: no-cache");
  ok = ok && Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get()) == CURLE_OK &&
       Curl()->easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
       Curl()->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile) == CURLE_OK &&
       Curl()->easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (!ok) return kCannotOpenHandle;

  const CURLcode rc = Curl()->easy_perform(curl);
  const long status = ResponseCode(curl);
  Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);  // `headers` dies with this call

  if (!Is2xx(status)) return kCannotOpenAddress;  // the file was never opened
  // A 2xx answer with an empty body, or one that failed before its first
  // byte, still replaces the file: it holds what was read (nothing).
  if (!sink.Open()) return kReadFailed;
  const bool closed = sink.Close();
  return rc == CURLE_OK && closed ? kDownloadComplete : kReadFailed;
}

namespace {

// One exchange: a POST of `json`, or a GET when it is null.
PostResult Exchange(const std::string& url, const std::string* json, const Limits& limits) {
  PostResult result;
  if (!Curl()) {
    result.detail = TheModule().problem;
    return result;
  }
  CURL* curl = Curl()->easy_init();
  if (!curl) {
    result.detail = "the HTTP client could not be set up";
    return result;
  }
  const std::string agent = AgentName();
  HeaderList headers;
  BodySink sink;
  sink.cap = limits.maxBodyBytes;
  bool ok = ApplyBounds(curl, url, agent, limits) && headers.Add("Accept: */*");
  if (json)
    ok = ok && headers.Add("Content-Type: application/json; charset=utf-8") && headers.Add("Expect:") &&
         Curl()->easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK &&
         Curl()->easy_setopt(curl, CURLOPT_POSTFIELDS, json->data()) == CURLE_OK &&
         Curl()->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json->size())) == CURLE_OK &&
         Curl()->easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL)) == CURLE_OK;
  ok = ok && Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get()) == CURLE_OK &&
       Curl()->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody) == CURLE_OK &&
       Curl()->easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (!ok) {
    Curl()->easy_cleanup(curl);
    result.detail = "the HTTP client refused the transfer settings";
    return result;
  }

  const CURLcode rc = Curl()->easy_perform(curl);
  result.httpStatus = ResponseCode(curl);
  result.body = std::move(sink.body);
  result.bodyComplete = rc == CURLE_OK;
  if (Is2xx(result.httpStatus)) {
    // The status line is the server's verdict; trouble with the rest of the
    // answer (too long, broken off) does not undo it.
    result.outcome = PostOutcome::Accepted;
  } else if (rc == CURLE_OK) {
    result.outcome = PostOutcome::HttpStatus;
  } else {
    result.outcome = ClassifyFailure(curl, rc, result.httpStatus);
    result.detail = Curl()->easy_strerror(rc);
  }
  Curl()->easy_cleanup(curl);
  return result;
}

}  // namespace

PostResult PostJson(const std::string& url, const std::string& json, const Limits& limits) {
  return Exchange(url, &json, limits);
}

PostResult GetAnswer(const std::string& url, const Limits& limits) { return Exchange(url, nullptr, limits); }

}  // namespace tarnwick::net
