#include "log.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "fileio.h"

namespace {

// The one log stream of the process. Constructed by the first CLog (a
// function-local static), so it is destroyed after every static object that
// was constructed later: the closing line is the last line of the file. The
// file itself is made at the first message, in the folder the program
// started in, so a program told not to write (Disable) leaves no log behind.
class LogStream {
 public:
  LogStream() { startFolder_.Open("."); }
  ~LogStream() { Close(); }
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  // A new file each run; a link, a pipe or a device in its place is left
  // alone and the game runs without a log.
  void Open(const char* path) {
    std::string why;
    Opened(file_.Create(path, &why), why);
  }
  // The log of the run, at the first message.
  void OpenInStartFolder() {
    std::string why;
    const char* name = tarnwick::logfile::kFileName;
    Opened(startFolder_.IsOpen() ? file_.Create(startFolder_, name, &why) : file_.Create(name, &why), why);
  }
  void Close() {
    if (state_ == State::Open && file_.IsOpen()) {
      Put("\nTarnwick game ended.");
      file_.Close();
    }
    state_ = State::Ended;
  }
  // Drops every message from now on; a log already open is closed first.
  void Disable() { Close(); }
  // Line breaks are written as CR LF on every platform.
  // Each message goes to the file in one write, whole.
  void Put(const char* text) {
    if (state_ == State::NotYet) OpenInStartFolder();
    if (!file_.IsOpen()) return;
    char buffer[2 * 1024];
    std::size_t n = 0;
    std::string longer;  // only for a text beyond a formatted message's length
    // Runs without a line break are copied whole; a LF not preceded by a CR
    // in the text gets one.
    const char* p = text;
    for (;;) {
      const char* lf = std::strchr(p, '\n');
      const std::size_t run = lf ? static_cast<std::size_t>(lf - p) : std::strlen(p);
      const bool addCr = lf && (lf == text || lf[-1] != '\r');
      const std::size_t need = run + (lf ? 1 : 0) + (addCr ? 1 : 0);
      if (n + need > sizeof buffer) {
        longer.append(buffer, n);
        n = 0;
      }
      if (need > sizeof buffer) {
        longer.append(p, run);
        if (addCr) longer.push_back('\r');
        if (lf) longer.push_back('\n');
      } else {
        std::memcpy(buffer + n, p, run);
        n += run;
        if (addCr) buffer[n++] = '\r';
        if (lf) buffer[n++] = '\n';
      }
      if (!lf) break;
      p = lf + 1;
    }
    if (longer.empty()) {
      Emit(std::string_view(buffer, n));
    } else {
      longer.append(buffer, n);
      Emit(longer);
    }
  }

 private:
  void Opened(bool made, const std::string& why) {
    state_ = State::Open;
    startFolder_ = tarnwick::fileio::Folder();
    if (!made) std::fprintf(stderr, "Tarnwick: no log is written: %s\n", why.c_str());
    interrupted_ = false;
    Put("Starting Tarnwick ...");
  }

  // A write the disk refused (a full disk) is not retried, but the next
  // message tries again, once, after a line that says some were lost: the
  // log goes on once there is room, and the closing line is always tried.
  void Emit(std::string_view data) {
    if (interrupted_) {
      file_.Resume();
      if (!file_.Write("\r\n(the disk refused part of this log: messages are missing here)")) return;
      interrupted_ = false;
    }
    if (!file_.Write(data)) interrupted_ = true;
  }

  enum class State { NotYet, Open, Ended };
  State state_ = State::NotYet;
  tarnwick::fileio::Folder startFolder_;  // until the log is made
  bool interrupted_ = false;
  tarnwick::fileio::OutFile file_;
};

LogStream& Stream() {
  static LogStream stream;
  return stream;
}

}  // namespace

CLog::CLog() { Stream(); }

namespace {
thread_local bool t_muted = false;
}  // namespace

namespace {

// A fixed-point conversion "%W.Pf" (no flags; the width and the precision
// may each be left out): its width and precision, and the character after it.
struct FixedConversion {
  int width = 0, precision = 6;
  const char* end = nullptr;  // past the 'f'; null when this is no such conversion
};

FixedConversion ParseFixed(const char* f) {  // f: just past the '%'
  FixedConversion conversion;
  // Up to two digits each: the messages' widths and precisions are small,
  // and the C library takes the rest.
  auto digits = [&](int& value) {
    value = 0;
    for (int n = 0; *f >= '0' && *f <= '9'; ++f, ++n) {
      if (n == 2) return false;
      value = value * 10 + (*f - '0');
    }
    return true;
  };
  if (*f == '0' || !digits(conversion.width)) return conversion;  // a leading '0' is a flag
  if (*f == '.') {
    ++f;
    if (!digits(conversion.precision)) return conversion;
  }
  if (*f == 'f') conversion.end = f + 1;
  return conversion;
}

// The conversions the messages use (%s, %d, %i, %u, %c and %% with no
// flags, width, precision or length, and %W.Pf): written here, as vsnprintf
// would write them, without the stream machinery of the C library (the
// fixed-point digits come from to_chars, which rounds as printf does).
// Returns false, having read no argument, for a format with any other
// conversion.
bool FormatPlain(char* out, std::size_t size, const char* format, va_list ap) {
  for (const char* f = std::strchr(format, '%'); f;) {
    if (f[1] && std::strchr("sdiuc%", f[1])) {
      f = std::strchr(f + 2, '%');
      continue;
    }
    const FixedConversion conversion = ParseFixed(f + 1);
    if (!conversion.end) return false;
    f = std::strchr(conversion.end, '%');
  }
  char* const end = out + size - 1;  // room for the terminating zero
  char* o = out;
  auto put = [&](const char* text, std::size_t length) {
    const std::size_t room = static_cast<std::size_t>(end - o);
    if (length > room) length = room;
    std::memcpy(o, text, length);
    o += length;
  };
  for (const char* f = format; *f;) {
    const char* percent = std::strchr(f, '%');
    if (!percent) {
      put(f, std::strlen(f));
      break;
    }
    put(f, static_cast<std::size_t>(percent - f));
    char number[24];
    if (!std::strchr("sdiuc%", percent[1])) {
      const FixedConversion conversion = ParseFixed(percent + 1);
      char digits[400];  // the largest double in full (309 digits), a sign, a point and 99 decimals
      const auto written =
          std::to_chars(digits, digits + sizeof digits, va_arg(ap, double), std::chars_format::fixed, conversion.precision);
      const std::size_t length = written.ec == std::errc() ? static_cast<std::size_t>(written.ptr - digits) : 0;
      for (std::size_t pad = length; pad < static_cast<std::size_t>(conversion.width); ++pad) put(" ", 1);
      put(digits, length);
      f = conversion.end;
      continue;
    }
    switch (percent[1]) {
      case 's': {
        const char* text = va_arg(ap, const char*);
        if (!text) text = "(null)";
        put(text, std::strlen(text));
        break;
      }
      case 'd':
      case 'i':
        put(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, va_arg(ap, int)).ptr - number));
        break;
      case 'u':
        put(number,
            static_cast<std::size_t>(std::to_chars(number, number + sizeof number, va_arg(ap, unsigned)).ptr - number));
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(ap, int));
        put(&c, 1);
        break;
      }
      default:  // '%'
        put("%", 1);
        break;
    }
    f = percent + 2;
  }
  *o = '\0';
  return true;
}

}  // namespace

void CLog::Write(const char* format, ...) {
  if (t_muted) return;
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  bool formatted = FormatPlain(buffer, sizeof buffer, format, ap);
  va_end(ap);
  if (!formatted) {
    va_start(ap, format);
    formatted = std::vsnprintf(buffer, sizeof buffer, format, ap) >= 0;
    va_end(ap);
  }
  if (!formatted) return;
  Stream().Put(buffer);
}

namespace tarnwick::logfile {

void Restart(const char* path) {
  Stream().Close();
  Stream().Open(path);
}

void Finish() { Stream().Close(); }

void Disable() { Stream().Disable(); }

ScopedMute::ScopedMute() : saved_(t_muted) { t_muted = true; }
ScopedMute::~ScopedMute() { t_muted = saved_; }
bool Muted() { return t_muted; }

void WriteRaw(const char* text) { Stream().Put(text); }

}  // namespace tarnwick::logfile
