#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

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
  void Put(const char* text) {
    if (!file_.IsOpen()) return;
    std::string out;
    for (const char* p = text; *p; ++p) {
      if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
      out += *p;
    }
    file_.Write(out);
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
