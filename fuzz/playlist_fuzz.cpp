// The playlist file "tk-audio/game-playlist.txt". Only the list is read; no
// sound is ever played.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "log.h"
#include "playlist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader logs every line it reads; keep the log out of the way.
  tarnwick::logfile::Restart("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* list = new bshAudioPlaylist();  // ~100 KiB; one for the whole run, never destroyed
  list->loadPlayListText(fuzz::Text(data, size));

  const int n = list->getTrackCount();
  FUZZ_CHECK(n >= 0 && n <= bshAudioPlaylist::kMaxEntries);
  FUZZ_CHECK(list->getCurrentTrack() == 0);
  FUZZ_CHECK(list->getCurrentSound() == nullptr);
  for (int i = 0; i < n; ++i) {
    const char* entry = list->getEntry(i);
    FUZZ_CHECK(std::strlen(entry) < static_cast<std::size_t>(bshAudioPlaylist::kEntrySize));
    FUZZ_CHECK(bshAudioPlaylist::IsTrackFileName(entry));
  }
  // The captions: artist before the first hyphen, title up to the next dot.
  const std::string artist = list->getArtist();
  const std::string track = list->getTrack();
  if (n == 0) {
    FUZZ_CHECK(artist.empty() && track.empty());
  } else {
    const std::string entry = list->getEntry(0);
    FUZZ_CHECK(entry.compare(0, artist.size() + 1, artist + "-") == 0);
    FUZZ_CHECK(entry.compare(artist.size() + 1, track.size(), track) == 0);
    FUZZ_CHECK(track.find('.') == std::string::npos);
  }
  return 0;
}
