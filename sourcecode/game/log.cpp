#include "log.h"

#include <cstdarg>
#include <cstdio>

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
    // Binary mode: line breaks are written as CR LF below on every platform.
    file_ = std::fopen(path, "wb");
    Put("Starting Tarnwick ...");
  }
  void Close() {
    if (!file_) return;
    Put("\nTarnwick game ended.");
    std::fclose(file_);
    file_ = nullptr;
  }
  void Put(const char* text) {
    if (!file_) return;
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      if (*p == '\n' && (p == text || p[-1] != '\r')) {
        std::fwrite(run, 1, static_cast<size_t>(p - run), file_);
        std::fputs("\r\n", file_);
        run = p + 1;
      }
    }
    std::fputs(run, file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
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

void WriteRaw(const char* text) { Stream().Put(text); }

}  // namespace tarnwick::logfile
