// The diagnostic log "Tarnwick.log".
//
// Every source file holds its own `static CLog g_log;`. All instances write to
// one shared stream, made when the first instance is constructed, opened
// (with the line "Starting Tarnwick ...") at the first message and closed (after "\nTarnwick game ended.")
// when the program's static objects are destroyed, after everything else that
// logs. Messages carry their line break at the start; the log adds none.
#pragma once

class CLog {
 public:
  CLog();
  // Formats into a 1024-character buffer (longer texts are cut), writes the
  // text unchanged and flushes it at once. Failures are ignored: the log is
  // best effort.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

namespace tarnwick::logfile {

inline constexpr const char* kFileName = "Tarnwick.log";

// Closes the current log (with its closing line) and starts a new one at
// `path` (with its opening line). Tests use it to read back what was logged.
void Restart(const char* path);

// Ends the log now, with its closing line, for a program that ends without
// destroying its static objects. Later messages are dropped.
void Finish();

// Drops every message from now on (closing a log already written, with its
// closing line). The file is made at the first message, so a program that
// calls this before it says anything leaves the log of another run alone.
void Disable();

// While an object of this class lives, the log messages of this thread are
// dropped unformatted (a replay of a game record runs the rules without
// logging what they do).
class ScopedMute {
 public:
  ScopedMute();
  ~ScopedMute();
  ScopedMute(const ScopedMute&) = delete;
  ScopedMute& operator=(const ScopedMute&) = delete;

 private:
  bool saved_;
};

// True while this thread's messages are dropped (a ScopedMute lives): a loop
// that logs much may ask once instead of at every message.
bool Muted();

// Writes text as it stands (no formatting), with line breaks as on disk.
void WriteRaw(const char* text);

}  // namespace tarnwick::logfile
