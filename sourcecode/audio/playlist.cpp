#include "playlist.h"

#include <cstring>
#include <string>

#include "fileio.h"
#include "gameworld.h"
#include "log.h"
#include "textreader.h"
#include "textutil.h"

// The log must be declared before the playlist: the first CLog opens the log
// stream, and what is constructed first is destroyed last, so the playlist's
// shut-down line is written before the log's closing line.
static CLog g_log;

bshAudioPlaylist g_playlist;

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kMaxNameBytes = 255;

// Reads at most kMaxFileBytes of a regular file; false when it cannot be
// read. A link, a pipe or a device in its place is refused (and a pipe never
// blocks the game).
bool ReadPlaylistFile(const char* path, std::string& text, bool& cut) {
  if (!path) return false;
  if (tarnwick::fileio::ReadFileHead(path, text, kMaxFileBytes + 1) != tarnwick::fileio::ReadStatus::Ok) return false;
  cut = text.size() > kMaxFileBytes;
  if (cut) text.resize(kMaxFileBytes);
  return true;
}

// A line as it may go into the log: control characters become "?".
std::string Printable(std::string_view s) {
  std::string out(s.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (s.size() > 200) out += "...";
  return out;
}

}  // namespace

bool bshAudioPlaylist::IsTrackFileName(std::string_view entry) {
  if (!tarnwick::IsPlainFolderName(entry, kMaxNameBytes)) return false;
  const std::size_t hyphen = entry.find('-');
  return hyphen != std::string_view::npos && entry.find('.', hyphen + 1) != std::string_view::npos;
}

bshAudioPlaylist::bshAudioPlaylist() = default;

bshAudioPlaylist::~bshAudioPlaylist() { Shutdown(); }

void bshAudioPlaylist::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  g_log.Write("\nbshAudioPlaylist::~bshAudioPlaylist - Shutdown");
  delete currentSound;
  currentSound = nullptr;
}

void bshAudioPlaylist::clearEntries() {
  for (auto& e : entries) e[0] = '\0';
  trackCount = 0;
  silentStartsInARow = 0;
}

void bshAudioPlaylist::loadPlayList(const char* path) {
  g_log.Write("\nbshAudioPlaylist::loadPlayList() - Loading playlist");
  std::string text;
  bool cut = false;
  if (!ReadPlaylistFile(path, text, cut)) {
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - cannot read [%s]: the playlist is empty", path ? path : "");
    clearEntries();
    currentTrack = 0;
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - DONE!");
    return;
  }
  if (cut) g_log.Write("\nbshAudioPlaylist::loadPlayList() - the file is too long: reading its first 1 MiB");
  parse(text);
}

void bshAudioPlaylist::loadPlayListText(std::string_view text) {
  g_log.Write("\nbshAudioPlaylist::loadPlayList() - Loading playlist");
  parse(text);
}

void bshAudioPlaylist::parse(std::string_view text) {
  clearEntries();
  tarnwick::TextReader reader(text);
  int count = 0;
  if (!reader.ReadInt(count)) {
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - no track count: the playlist is empty");
    count = 0;
  } else if (count < 0) {
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - track count %d is below 0: the playlist is empty", count);
    count = 0;
  } else if (count > kMaxEntries) {
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - %d tracks listed: reading the first %d", count, kMaxEntries);
    count = kMaxEntries;
  }
  reader.SkipWhitespace();

  for (int i = 0; i < count; ++i) {
    std::string_view line;
    const auto got = reader.ReadLine(line, kEntrySize - 1);
    if (got == tarnwick::TextReader::Line::End) {
      g_log.Write("\nbshAudioPlaylist::loadPlayList() - only %d of %d track lines found", i, count);
      break;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (got == tarnwick::TextReader::Line::TooLong || !IsTrackFileName(line)) {
      g_log.Write("\nbshAudioPlaylist::loadPlayList() - (%d/%d) skipped, not a track file name: [%s]", i + 1, count,
                  Printable(line).c_str());
      continue;
    }
    tarnwick::CopyText(entries[trackCount], line);
    g_log.Write("\nbshAudioPlaylist::loadPlayList() - (%d/%d) %s", i + 1, count, entries[trackCount]);
    ++trackCount;
  }

  currentTrack = 0;
  g_log.Write("\nbshAudioPlaylist::loadPlayList() - DONE!");
}

void bshAudioPlaylist::Play() {
  g_log.Write("\nbshAudioPlaylist::Play()");
  if (trackCount <= 0 || currentTrack < 0 || currentTrack >= trackCount) return;

  delete currentSound;  // stops it
  currentSound = nullptr;

  currentSound = new CSound();
  currentSound->CreateMP3();
  currentSound->LoadSound(entries[currentTrack]);
  currentSound->Start();
  // Every track plays at the volume the slider shows.
  currentSound->SetVolume(ini_Volume);

  if (currentSound->IsSilent()) {
    if (silentStartsInARow <= kMaxEntries) ++silentStartsInARow;
  } else {
    silentStartsInARow = 0;
  }
  g_log.Write("\nbshAudioPlaylist::Play() - Done.");
}

void bshAudioPlaylist::Stop() {
  if (currentSound) currentSound->Stop();
}

void bshAudioPlaylist::nextTrack() {
  if (trackCount <= 0) return;
  g_log.Write("\nbshAudioPlaylist::nextTrack() %d -> ", currentTrack);
  currentTrack = currentTrack < 0 ? 0 : (currentTrack + 1) % trackCount;
  g_log.Write("%d", currentTrack);
  Play();
  g_log.Write("\nbshAudioPlaylist::Update() - moved to next track");
}

void bshAudioPlaylist::Update() {
  if (!currentSound || currentSound->IsPlaying()) return;
  // A whole round of tracks in a row that could not be played: wait for the
  // player instead of trying them again on every tick.
  if (silentStartsInARow >= trackCount) return;
  nextTrack();
}

void bshAudioPlaylist::setVolume(int percent) {
  if (currentSound) currentSound->SetVolume(percent);
}

const char* bshAudioPlaylist::getArtist() {
  artistText[0] = '\0';
  if (currentTrack < 0 || currentTrack >= trackCount) return artistText;
  tarnwick::CopyText(artistText, entries[currentTrack]);
  if (char* hyphen = std::strchr(artistText, '-')) *hyphen = '\0';
  return artistText;
}

const char* bshAudioPlaylist::getTrack() {
  trackText[0] = '\0';
  if (currentTrack < 0 || currentTrack >= trackCount) return trackText;
  const char* hyphen = std::strchr(entries[currentTrack], '-');
  if (!hyphen) return trackText;
  tarnwick::CopyText(trackText, hyphen + 1);
  if (char* dot = std::strchr(trackText, '.')) *dot = '\0';
  return trackText;
}
