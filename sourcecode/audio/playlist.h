// The soundtrack: the music files named in "tk-audio/game-playlist.txt",
// played one after the other in file order, starting again with the first
// after the last.
//
// The playlist file: a decimal count, any white space (blank lines too), then
// that many lines, each one file name in the sound folder of the form
// artist-title.extension. CR LF and LF line breaks are read alike, and a line
// break after the last entry does no harm. The artist is everything before the
// first "-", the title everything after it up to the next "."; blanks next to
// the hyphen belong to the artist or the title.
//
// Damaged files never stop the game:
//   - a missing or unreadable file, or one without a count, gives an empty
//     list; a count below 0 gives an empty list; a count above 100 reads the
//     first 100 lines; fewer lines than counted keep the lines there are;
//   - a line that is not a track file name is skipped with a log line (but
//     counts as one of the counted lines): it must be one plain file name (no
//     folder separators, no "..", no control characters, not starting with a
//     dot, at most 255 bytes), hold a "-" and a "." after that hyphen;
//   - only the first 1 MiB of the file is read.
// With an empty list the captions are empty and every control does nothing.
#pragma once

#include <string_view>

#include "sound.h"

class bshAudioPlaylist {
 public:
  static constexpr int kMaxEntries = 100;
  static constexpr int kEntrySize = 1024;  // at most 1023 characters

  bshAudioPlaylist();
  // Shutdown(), if it has not run yet.
  ~bshAudioPlaylist();
  // Logs its shut-down line, then destroys the current sound (which stops
  // it); once. The end on a signal calls it where the program's end would.
  void Shutdown();
  bshAudioPlaylist(const bshAudioPlaylist&) = delete;
  bshAudioPlaylist& operator=(const bshAudioPlaylist&) = delete;

  // Reads the playlist file at `path` (replacing any list read before) and
  // makes the first entry current. The sound that plays keeps playing.
  void loadPlayList(const char* path);
  // The same from text in memory.
  void loadPlayListText(std::string_view text);

  // Starts the current entry from its beginning at the volume ini_Volume.
  void Play();
  // Stops the current sound; the track stays current and, because a stopped
  // sound still counts as playing, Update leaves it alone until Play.
  void Stop();
  // Moves to the next entry (after the last: the first) and plays it.
  void nextTrack();
  // The main window's tick: when the current sound has ended, nextTrack().
  // When one whole round of the list in a row could not be played (missing
  // or undecodable files), it stops moving on until Play or nextTrack.
  void Update();
  // Sets the volume (0..100 percent) of the current sound.
  void setVolume(int percent);

  // The current entry's artist and title, or "" when the list is empty. The
  // texts live in the playlist and stay valid until the next call.
  const char* getArtist();
  const char* getTrack();

  // What the list holds, for diagnostics and tests.
  int getTrackCount() const { return trackCount; }
  int getCurrentTrack() const { return currentTrack; }
  const char* getEntry(int i) const { return i >= 0 && i < trackCount ? entries[i] : ""; }
  const CSound* getCurrentSound() const { return currentSound; }

  // True when `entry` may stand in the playlist (see the top of this file).
  static bool IsTrackFileName(std::string_view entry);

 private:
  void clearEntries();
  void parse(std::string_view text);

  char artistText[kEntrySize] = {};
  char trackText[kEntrySize] = {};
  CSound* currentSound = nullptr;
  char entries[kMaxEntries][kEntrySize] = {};
  int trackCount = 0;
  int currentTrack = -1;
  int silentStartsInARow = 0;  // Play calls in a row whose sound stayed silent
  bool shutDown = false;
};

// The game's one playlist. It lives as long as the program; its destructor
// writes its log line before the log closes.
extern bshAudioPlaylist g_playlist;
