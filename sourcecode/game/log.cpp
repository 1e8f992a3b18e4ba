#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "fileio.h"

namespace {

// The one log stream of the process. Constructed by the first CLog (a
// function-local static), so it is destroyed after every static object that
// was constructed later: the closing line is the last line of the file.
class LogStream {
 public:
  LogStream() { Open(tarnwick::logfile::kFileName); }
  ~LogStream() { Close(); }
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  void Open(const char* path) {
    // A new file each run; a link, a pipe or a device in its place is left
    // alone and the game runs without a log.
    std::string why;
    if (!file_.Create(path, &why)) std::fprintf(stderr, "Tarnwick: no log is written: %s\n", why.c_str());
    Put("Starting Tarnwick ...");
  }
  void Close() {
    if (!file_.IsOpen()) return;
    Put("\nTarnwick game ended.");
    file_.Close();
  }
  // Line breaks are written as CR LF on every platform.
  // Each message goes to the file in one write, whole.
  void Put(const char* text) {
    if (!file_.IsOpen()) return;
    char buffer[2 * 1024];
    std::size_t n = 0;
    std::string longer;  // only for a text beyond a formatted message's length
    for (const char* p = text; *p; ++p) {
      if (n + 2 > sizeof buffer) {
        longer.append(buffer, n);
        n = 0;
      }
      if (*p == '\n' && (p == text || p[-1] != '\r')) buffer[n++] = '\r';
      buffer[n++] = *p;
    }
    if (longer.empty()) {
      file_.Write(std::string_view(buffer, n));
    } else {
      longer.append(buffer, n);
      file_.Write(longer);
    }
  }

 private:
  tarnwick::fileio::OutFile file_;
};

LogStream& Stream() {
  static LogStream stream;
  return stream;
}

}  // namespace

CLog::CLog() { Stream(); }

void CLog::Write(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  if (n < 0) return;
  Stream().Put(buffer);
}

namespace tarnwick::logfile {

void Restart(const char* path) {
  Stream().Close();
  Stream().Open(path);
}

void Finish() { Stream().Close(); }

void WriteRaw(const char* text) { Stream().Put(text); }

}  // namespace tarnwick::logfile
