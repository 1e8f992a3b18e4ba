// HTTP transfers over libcurl: downloading a small answer into a file (the
// update check) and posting a JSON document (the statistics submission).
//
// Every transfer is bounded: a connect timeout, an overall timeout, a cap on
// the response body, at most three redirects, only http and https (also for
// redirect targets), certificate checks on. Nothing here shows anything to
// the player or logs; the callers decide what to say.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick::net {

// libcurl comes with the network module tarnwick-curl.so, which lives beside
// the game's program and is loaded at the first transfer (the game starts
// without libcurl and its TLS libraries). Without it every transfer fails as
// if there were no network: kCannotOpenHandle, or a PostResult whose detail
// names the module; the log says so once.
inline constexpr const char* kNetworkModuleName = "tarnwick-curl.so";
// Loads the module from `path` instead of beside the program (tests), at
// the next transfer; an empty path goes back to the default.
void SetNetworkModulePath(const std::string& path);
// Whether the module is loaded (loading it now if needed); `why` says what
// is wrong when it is not.
bool NetworkAvailable(std::string* why = nullptr);

// Result codes of downloadFile and fetchUrl.
inline constexpr int kDownloadComplete = 0;  // the whole response body is in the file
inline constexpr int kCannotOpenAddress = 1;  // no usable answer; the file was not created or changed
inline constexpr int kReadFailed = 3;         // the answer broke off, stalled, was too long or could
                                              // not be written; the file holds what was written
inline constexpr int kCannotOpenHandle = 4;   // the HTTP client could not be set up; file untouched

// The body is copied to the file in pieces of at most this many bytes.
inline constexpr std::size_t kReadPieceBytes = 16;
// Bodies are cut after this many bytes.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;

// Bounds of one transfer. The defaults are the game's; tests shorten them.
struct Limits {
  long connectTimeoutMs = 5000;   // to establish the connection
  long totalTimeoutMs = 15000;    // for the whole transfer, redirects included
  std::size_t maxBodyBytes = kMaxBodyBytes;
  long maxRedirects = 3;
};

// Ends every transfer in progress and every later one within a fraction of
// a second, as failed (no answer): the program is ending. Safe to call from
// a signal handler; it stays in force.
void RequestStop();
bool StopRequested();

// "Agent" followed by the system's millisecond count (time since boot), so
// each run presents a different agent name.
std::string AgentName();

// One HTTP client session (a libcurl easy handle) with its agent name.
class InternetHandle {
 public:
  explicit InternetHandle(std::string agentName);
  ~InternetHandle();
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  bool IsOpen() const { return curl_ != nullptr; }
  const std::string& Agent() const { return agent_; }
  void* Native() const { return curl_; }  // the CURL* (for download.cpp)

 private:
  std::string agent_;
  void* curl_ = nullptr;
};

// Opens a session with AgentName(), fetches `url` into `fileName` and closes
// the session. Returns one of the result codes above.
int downloadFile(const std::string& url, const std::string& fileName, const Limits& limits = {});

// Fetches `url` with GET ("Accept: */*", no caching) into `fileName`.
// The file is created (or truncated) only once a 2xx answer has arrived, and
// written byte for byte in pieces of at most kReadPieceBytes:
//  - 2xx and the whole body read                     -> 0
//  - no answer (refused, unreachable, no reply in time), an answer that is
//    not 2xx (404, 500, too many redirects, a redirect to another protocol),
//    or an address that is not http/https            -> 1, file untouched
//  - 2xx, then the body broke off, stalled past the overall timeout, passed
//    limits.maxBodyBytes (the first maxBodyBytes are kept) or could not be
//    written to the file                             -> 3
//  - the handle is not open                          -> 4
int fetchUrl(InternetHandle& handle, const std::string& url, const std::string& fileName,
             const Limits& limits = {});

// How a POST ended.
enum class PostOutcome {
  Accepted,          // HTTP 2xx
  HttpStatus,        // the server answered with another status (httpStatus)
  Refused,           // the connection was refused
  NoNetwork,         // the name could not be resolved or the network is unreachable
  Timeout,           // no complete answer within the timeouts
  SecureConnection,  // the TLS handshake or the certificate check failed
  Failed,            // anything else (detail says what)
};

struct PostResult {
  PostOutcome outcome = PostOutcome::Failed;
  long httpStatus = 0;  // the final status, 0 when none arrived
  std::string detail;   // libcurl's description of the failure, empty on success
  std::string body;     // the answer's body as far as it arrived (at most limits.maxBodyBytes)
  bool bodyComplete = false;  // the whole answer arrived within the bounds
};

// POSTs `json` to `url` with "Content-Type: application/json; charset=utf-8"
// and the agent name AgentName(), within `limits` (redirects keep the POST).
// The answer's body is kept in the result (at most limits.maxBodyBytes; a
// longer one ends the transfer).
PostResult PostJson(const std::string& url, const std::string& json, const Limits& limits = {});
// GETs `url` within `limits` and keeps the answer's body like PostJson
// ("Accepted" here means a 2xx answer).
PostResult GetAnswer(const std::string& url, const Limits& limits = {});

}  // namespace tarnwick::net
