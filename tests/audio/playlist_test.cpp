// The playlist: reading the file, the captions, and the soundtrack controls
// with real playback on SDL's dummy driver.
#include "playlist.h"

#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_support.h"
#include "gameworld.h"

namespace {

using audio_testing::kToneSeconds;
using audio_testing::ScopedEnv;
using audio_testing::SecondsUntil;
using audio_testing::Sleep;
using audio_testing::SoundFolderTest;
using testing_support::CapturedLog;
using testing::HasSubstr;

// Copies each entry into its own string, so a whole list can be compared by content and a mismatch
// prints every name.
std::vector<std::string> Entries(const bshAudioPlaylist& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.getTrackCount(); ++i) out.emplace_back(p.getEntry(i));
  return out;
}

// Restarts the search one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The part must not be empty, since an empty one matches at every position.
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Keeps ini_Volume as the test found it.
struct VolumeSetting {
  // Read when the object is created, so a test must declare it before it first writes ini_Volume.
  // The destructor then restores the value even when a failed ASSERT leaves the test early.
  int saved = ini_Volume;
  ~VolumeSetting() { ini_Volume = saved; }
};

// Needs no audio engine, because reading a list neither opens nor checks the music files. The last
// loop does that check itself, so a list entry without its file in the folder fails here.
TEST(PlaylistFile, ShippedListNamesTheShippedMusic) {
  const std::filesystem::path folder = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tk-audio";
  auto p = std::make_unique<bshAudioPlaylist>();
  // -1 means that no list has been read yet. Any load sets the track to 0, even one that yields no
  // entries.
  EXPECT_EQ(p->getCurrentTrack(), -1);
  p->loadPlayList((folder / "game-playlist.txt").string().c_str());
  EXPECT_EQ(Entries(*p), (std::vector<std::string>{"Low Tide Syndicate-Rain On The Cargo Cranes.ogg",
                                                   "Low Tide Syndicate-Midnight Tally At Pier Nine.ogg",
                                                   "Low Tide Syndicate-Last Call At The Lamplight.ogg"}));
  EXPECT_EQ(p->getCurrentTrack(), 0);
  EXPECT_STREQ(p->getArtist(), "Low Tide Syndicate");
  EXPECT_STREQ(p->getTrack(), "Rain On The Cargo Cranes");
  for (const auto& e : Entries(*p)) EXPECT_TRUE(std::filesystem::is_regular_file(folder / e)) << e;
}

// One playlist reads every case in turn: each read replaces the one before.
TEST(PlaylistFile, DamagedListsKeepOnlyTrackFileNames) {
  // Builds a count line of 101 followed by 101 valid entries. Only tracks 1 to 100 go into the
  // expected list, so number 101 shows whether the limit holds.
  std::string hundredAndOne = "101\n";
  std::vector<std::string> firstHundred;
  for (int i = 1; i <= 101; ++i) {
    const std::string e = "Band-Track " + std::to_string(i) + ".ogg";
    hundredAndOne += e + "\n";
    if (i <= 100) firstHundred.push_back(e);
  }
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  };
  // The order matters as well: the full list of 100 comes right before "count 0", so entries left
  // over from an earlier read would show up. Blank lines directly after the count are free, but a
  // blank line among the entries uses up one of the counted lines. In the case counting 13, eleven
  // refused names and one blank line take 12, Good-One.ogg is the 13th, and Not-Counted.ogg falls
  // outside. "A.b-c" is refused although it has both a hyphen and a dot, as no dot follows the
  // hyphen.
  const std::vector<Case> cases = {
      {"CR LF, blank lines after the count, a break after the last entry",
       "2\r\n\r\n  \r\nA - b.ogg\r\nC-d.mp3\r\n", {"A - b.ogg", "C-d.mp3"}},
      {"LF, no break after the last entry", "3\nA-1.ogg\nB-2.ogg\nC-3.ogg", {"A-1.ogg", "B-2.ogg", "C-3.ogg"}},
      {"count 101 reads the first 100", hundredAndOne, firstHundred},
      {"count 0", "0\nA-b.ogg\n", {}},
      {"count -1", "-1\nA-b.ogg\n", {}},
      {"no count", "A-b.ogg\nC-d.ogg\n", {}},
      {"count beyond int", "99999999999\nA-b.ogg\n", {}},
      {"nothing at all", "", {}},
      {"fewer lines than counted", "5\r\nA-b.ogg\r\nC-d.ogg", {"A-b.ogg", "C-d.ogg"}},
      {"huge count, two lines", "2147483647\nA-b.ogg\nC-d.ogg\n", {"A-b.ogg", "C-d.ogg"}},
      {"entries that are no track file names are skipped but counted",
       "13\r\n../x.ogg\r\na/b.ogg\r\nnoextension\r\nnohyphen.ogg\r\n../Band-Up.ogg\r\nsub/Band-Down.ogg\r\n"
       "Band\\Win-Path.ogg\r\nBand-NoDot\r\nA.b-c\r\n.Band-Hidden.ogg\r\nBand-\x01.ogg\r\n\r\nGood-One.ogg\r\n"
       "Not-Counted.ogg",
       {"Good-One.ogg"}},
      {"a line longer than an entry is skipped",
       "2\nA-" + std::string(1100, 'x') + ".ogg\nB-c.ogg", {"B-c.ogg"}},
  };
  auto p = std::make_unique<bshAudioPlaylist>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->loadPlayListText(c.text);
    EXPECT_EQ(Entries(*p), c.expected);
    // Holds for the empty results too, so track 0 alone does not prove that there is an entry to
    // play. The track count has to be asked for that.
    EXPECT_EQ(p->getCurrentTrack(), 0);
  }
}

TEST(PlaylistFile, ReadFromDiskLikeFromMemoryAndLogged) {
  // The process id in the name keeps test programs running at the same time from overwriting each
  // other's list.
  const auto path = std::filesystem::temp_directory_path() / ("tarnwick-playlist-" + std::to_string(getpid()));
  testing_support::WriteBytes(path, "3\r\nA-b.ogg\r\nnohyphen.ogg\r\nC-d.ogg");
  CapturedLog log;
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayList(path.string().c_str());
  std::filesystem::remove(path);
  EXPECT_EQ(Entries(*p), (std::vector<std::string>{"A-b.ogg", "C-d.ogg"}));
  // The first number is the line's position among the counted lines, not among the kept entries.
  // The skipped name therefore takes 2/3, and C-d.ogg is 3/3 although it is the second entry
  // stored.
  EXPECT_EQ(log.Text(),
            "Starting Tarnwick ...\r\n"
            "bshAudioPlaylist::loadPlayList() - Loading playlist\r\n"
            "bshAudioPlaylist::loadPlayList() - (1/3) A-b.ogg\r\n"
            "bshAudioPlaylist::loadPlayList() - (2/3) skipped, not a track file name: [nohyphen.ogg]\r\n"
            "bshAudioPlaylist::loadPlayList() - (3/3) C-d.ogg\r\n"
            "bshAudioPlaylist::loadPlayList() - DONE!\r\n"
            "Tarnwick game ended.");
}

TEST(PlaylistFile, ArtistBeforeTheFirstHyphenTitleUpToTheNextDot) {
  struct Case {
    const char *entry, *artist, *track;
  };
  auto p = std::make_unique<bshAudioPlaylist>();
  // Spaces around the hyphen stay in both captions. "a-b.c.mp3" gives the title "b" because the
  // first dot after the hyphen ends it, while "A-B-C.ogg" keeps its second hyphen in the title. An
  // empty artist is still a valid entry.
  for (const Case& c : {Case{"Low Tide Syndicate-Rain On The Cargo Cranes.ogg", "Low Tide Syndicate",
                             "Rain On The Cargo Cranes"},
                        Case{"Artist - Title.mp3", "Artist ", " Title"}, Case{"a-b.c.mp3", "a", "b"},
                        Case{"A-B-C.ogg", "A", "B-C"}, Case{"-Untitled.ogg", "", "Untitled"}}) {
    SCOPED_TRACE(c.entry);
    p->loadPlayListText(std::string("1\n") + c.entry);
    ASSERT_EQ(p->getTrackCount(), 1);
    EXPECT_STREQ(p->getArtist(), c.artist);
    EXPECT_STREQ(p->getTrack(), c.track);
  }
}

using Playlist = SoundFolderTest;

TEST_F(Playlist, UnreadableOrEmptyListShowsNothingAndDoesNothing) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
  // here, so a plain open in loadPlayList would hang the test.
  ASSERT_EQ(::mkfifo("no-writer.txt", 0600), 0);
  std::filesystem::create_directories("a-folder");
  auto p = std::make_unique<bshAudioPlaylist>();
  EXPECT_STREQ(p->getArtist(), "");  // before any list was read
  for (const char* path : {"tk-audio/missing.txt", "a-folder", "no-writer.txt"}) {
    SCOPED_TRACE(path);
    CapturedLog log;
    p->loadPlayList(path);  // the pipe must not block
    EXPECT_EQ(p->getTrackCount(), 0);
    p->Play();
    p->nextTrack();
    p->Update();
    p->Stop();
    p->setVolume(10);
    EXPECT_EQ(p->getCurrentSound(), nullptr);
    EXPECT_STREQ(p->getArtist(), "");
    EXPECT_STREQ(p->getTrack(), "");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("\r\nbshAudioPlaylist::Play()\r\n"));
    // With no entries, Play() logs its name and returns before its closing line, and nextTrack()
    // returns before it logs anything.
    EXPECT_EQ(Occurrences(text, "Play() - Done."), 0);
    EXPECT_EQ(Occurrences(text, "nextTrack()"), 0);
  }
}

TEST_F(Playlist, PlaysInFileOrderAndWrapsAround) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  for (const char* name : {"First Band-One.ogg", "Second Band-Two.ogg", "Third Band-Three.ogg"}) AddTone(name);
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("3\r\nFirst Band-One.ogg\r\nSecond Band-Two.ogg\r\nThird Band-Three.ogg");
  p->Play();
  std::vector<std::string> shown;
  // Four steps over three tracks: steps 0 to 2 show each entry once, and step 3 has to wrap from
  // index 2 back to 0.
  for (int step = 0; step < 4; ++step) {
    if (step > 0) p->nextTrack();
    shown.push_back(std::to_string(p->getCurrentTrack()) + " " + p->getArtist() + "/" + p->getTrack());
    ASSERT_NE(p->getCurrentSound(), nullptr);
    EXPECT_FALSE(p->getCurrentSound()->IsSilent()) << "the entry's file was not the one loaded";
    EXPECT_EQ(Mix_PlayingMusic(), 1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"0 First Band/One", "1 Second Band/Two", "2 Third Band/Three",
                                             "0 First Band/One"}));

  CapturedLog log;
  p->nextTrack();
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("\r\nbshAudioPlaylist::nextTrack() 0 -> 1\r\nbshAudioPlaylist::Play()\r\n"));
  // The line labelled Update() is written during nextTrack() as well, after the new track has been
  // started. The expected text has to follow that label.
  EXPECT_THAT(text, HasSubstr("\r\nbshAudioPlaylist::Play() - Done.\r\n"
                              "bshAudioPlaylist::Update() - moved to next track\r\n"));
}

TEST_F(Playlist, TickMovesOnWhenATrackEndsAndSkipsAnUnplayableOne) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone("A-one.ogg");
  AddFile("B-broken.ogg", "not music at all");
  AddTone("C-three.ogg");
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("3\nA-one.ogg\nB-broken.ogg\nC-three.ogg");
  p->Play();
  p->Update();
  EXPECT_EQ(p->getCurrentTrack(), 0);  // still playing
  // The polled condition calls Update() itself, standing in for the game's tick. The broken second
  // track counts as finished at once, so a later tick passes over it to index 2.
  const double took = SecondsUntil([&] {
    p->Update();
    return p->getCurrentTrack() == 2;
  });
  ASSERT_GT(took, 0) << "the playlist did not reach the third track";
  EXPECT_GT(took, kToneSeconds - 0.3);  // the first track played to its end
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_STREQ(p->getArtist(), "C");
}

TEST_F(Playlist, StoppedTrackStaysStoppedUntilPlayStartsItAgain) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone("A-one.ogg");
  AddTone("B-two.ogg");
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("2\nA-one.ogg\nB-two.ogg");
  p->Play();
  Sleep(0.3);
  p->Stop();
  // The track index would not reveal the same track being loaded again, so the sound object is
  // compared too.
  const CSound* stopped = p->getCurrentSound();
  // This wait is meant to run out, and SecondsUntil reports that with a negative result. It lasts
  // a full tone length, longer than what was left of the track after 0.3 s, so a stopped track
  // that still ran to its end would be noticed.
  const double moved = SecondsUntil(
      [&] {
        p->Update();
        return p->getCurrentTrack() != 0 || Mix_PlayingMusic() != 0;
      },
      kToneSeconds);
  EXPECT_LT(moved, 0) << "the tick moved or restarted a stopped track";
  EXPECT_EQ(p->getCurrentSound(), stopped);
  p->Play();
  EXPECT_EQ(p->getCurrentTrack(), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(Playlist, ListOfUnplayableFilesIsTriedOnceRoundThenWaits) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddFile("B-broken.ogg", "not music at all");
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("3\nA-missing.ogg\nB-broken.ogg\nC-missing.ogg");
  CapturedLog log;
  p->Play();
  // The first two ticks can move to tracks 1 and 2. The remaining ones must leave the list alone,
  // or it would load files on every tick for ever.
  for (int tick = 0; tick < 50; ++tick) p->Update();
  EXPECT_EQ(p->getCurrentTrack(), 2);
  p->nextTrack();  // the player may still try
  EXPECT_EQ(p->getCurrentTrack(), 0);
  p->Update();
  EXPECT_EQ(p->getCurrentTrack(), 0);
  // One sound is made per attempt: track 0 by Play(), tracks 1 and 2 by the ticks, and track 0
  // again by nextTrack(). The Update() after that must not add a fifth.
  EXPECT_EQ(Occurrences(log.Text(), "CSound::CSound()"), 4);
}

TEST_F(Playlist, WithoutAudioDeviceItStaysOnItsTrackAndStillAnswers) {
  for (const char* name : {"A-one.ogg", "B-two.ogg", "C-three.ogg"}) AddTone(name);
  // Has to be set before the engine is initialized, which is when the driver is chosen.
  ScopedEnv noDriver("SDL_AUDIODRIVER", "no-such-driver");
  ASSERT_FALSE(directXAudio_Initialize(nullptr));
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("3\nA-one.ogg\nB-two.ogg\nC-three.ogg");
  p->Play();
  p->setVolume(50);
  // Without a device a good file reports that it is still playing, so the ticks have no reason to
  // move on.
  for (int tick = 0; tick < 20; ++tick) p->Update();
  EXPECT_EQ(p->getCurrentTrack(), 0);
  std::string artists;
  for (int press = 0; press < 4; ++press) {
    p->nextTrack();
    artists += p->getArtist();
  }
  // Starting on A, four presses lead to B, C, A and B, so the wrap works without sound too.
  EXPECT_EQ(artists, "BCAB");
  p->Stop();
  p->Play();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(Playlist, EveryTrackPlaysAtTheSettingsVolume) {
  VolumeSetting keep;
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone("A-one.ogg");
  AddTone("B-two.ogg");
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("2\nA-one.ogg\nB-two.ogg");
  ini_Volume = 50;
  p->Play();
  // 50 percent is 50 dB of attenuation, written as -5000 hundredths of a decibel.
  EXPECT_DOUBLE_EQ(tarnwick::audio::MusicGain(), tarnwick::audio::GainFromAttenuation(-5000));
  // Changes the gain of the current sound but leaves ini_Volume at 50, which is why the next track
  // drops back to -50 dB.
  p->setVolume(100);  // the slider, before the setting is saved
  EXPECT_DOUBLE_EQ(tarnwick::audio::MusicGain(), 1.0);
  p->nextTrack();  // the new track takes the setting again
  EXPECT_DOUBLE_EQ(tarnwick::audio::MusicGain(), tarnwick::audio::GainFromAttenuation(-5000));
}

TEST_F(Playlist, DestructionLogsAndStopsTheMusic) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone("A-one.ogg");
  auto p = std::make_unique<bshAudioPlaylist>();
  p->loadPlayListText("1\nA-one.ogg");
  p->Play();
  ASSERT_EQ(Mix_PlayingMusic(), 1);
  // Starts after Play(), so the log holds only the lines of the destruction: first the playlist's
  // own, then that of the sound it owns.
  CapturedLog log;
  p.reset();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(log.Text(),
            "Starting Tarnwick ...\r\n"
            "bshAudioPlaylist::~bshAudioPlaylist - Shutdown\r\n"
            "CSound::~CSound() - Destroyed.\r\n"
            "Tarnwick game ended.");
}

// The game's own playlist is destroyed at program end before the log closes.
TEST_F(Playlist, GlobalPlaylistLogsItsShutdownBeforeTheLogCloses) {
  const auto path = dir_ / "child.log";
  // The destruction of a global can only be observed at the end of a process, so a child process
  // plays that part and writes to a log file of its own.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // No audio device in the child: nothing of the parent's audio is touched.
    tarnwick::logfile::Restart(path.string().c_str());
    g_playlist.loadPlayListText("1\nA-one.ogg");
    g_playlist.Play();
    // std::exit runs the destructors of global objects, which _exit would skip. It also keeps the
    // child from returning into the test runner and running the remaining tests a second time.
    std::exit(0);
  }
  int status = 0;
  // Waits until the child is gone, so that its log is complete before it is read. A crash during
  // the teardown shows up as an exit by signal, and WIFEXITED is then false.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string text = testing_support::ReadBytes(path);
  const std::string ending =
      "\r\nbshAudioPlaylist::Play() - Done.\r\n"
      "bshAudioPlaylist::~bshAudioPlaylist - Shutdown\r\n"
      "CSound::~CSound() - Destroyed.\r\n"
      "Tarnwick game ended.";
  // The sizes are unsigned: with a shorter log the subtraction below would wrap around and substr
  // would throw instead of reporting the text.
  ASSERT_GE(text.size(), ending.size()) << text;
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
}

}  // namespace
