// The audio engine and CSound, with real decoding on SDL's dummy driver.
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "audio_support.h"
#include "sound.h"

namespace {

using audio_testing::kToneSeconds;
using audio_testing::ScopedEnv;
using audio_testing::SecondsUntil;
using audio_testing::Sleep;
using audio_testing::SoundFolderTest;
using testing_support::CapturedLog;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kTone = "Test Band-Short Tone.ogg";

// A sound made the way the playlist makes one.
std::unique_ptr<CSound> Loaded(const std::string& name) {
  auto s = std::make_unique<CSound>();
  s->CreateMP3();
  s->LoadSound(name.c_str());
  return s;
}

using Engine = SoundFolderTest;

TEST_F(Engine, StartsOnceStopsOnceAndStartsAgainWithItsLogLines) {
  CapturedLog log;
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  EXPECT_TRUE(tarnwick::audio::IsDeviceOpen());
  EXPECT_TRUE(directXAudio_Initialize(nullptr));  // already running: nothing changes
  directXAudio_Shutdown();
  EXPECT_FALSE(tarnwick::audio::IsDeviceOpen());
  directXAudio_Shutdown();  // nothing left to stop
  EXPECT_EQ(log.Text(),
            "Starting Tarnwick ...\r\n"
            "Creating directXAudio\r\n"
            "DirectXAudio - Initialized succesfully.\r\n"
            "Creating directXAudio\r\n"
            "directXAudio_Initialize() - already running\r\n"
            "directXAudio_Shutdown() - Shutting down\r\n"
            "directXAudio_Shutdown() - Shutting down\r\n"
            "Tarnwick game ended.");

  // A second life of the engine plays music again.
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  auto s = Loaded(kTone);
  s->Start();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(Engine, MissingSoundFolderIsLoggedAndTheDeviceStaysOpen) {
  std::filesystem::remove_all("tk-audio");
  CapturedLog log;
  EXPECT_TRUE(directXAudio_Initialize(nullptr));
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("\r\ndirectXAudio_Initialize() - Failed to set the search directory : [" +
                              (dir_ / "tk-audio").string() + "/].\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("Initialized succesfully")));
}

TEST_F(Engine, WithoutAnyAudioDeviceTheGameRunsSilent) {
  AddTone(kTone);
  {
    ScopedEnv noDriver("SDL_AUDIODRIVER", "no-such-driver");
    CapturedLog log;
    EXPECT_FALSE(directXAudio_Initialize(nullptr));
    EXPECT_FALSE(tarnwick::audio::IsDeviceOpen());
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("\r\ndirectXAudio_Initialize() - Failed to create : DirectAudio perfomance object.\r\n"));
    EXPECT_THAT(text, Not(HasSubstr("Initialized succesfully")));

    // A good file stays silent and never "ends", so a playlist would stay put.
    auto s = Loaded(kTone);
    s->Start();
    s->SetVolume(80);
    EXPECT_TRUE(s->IsSilent());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    s->Stop();
    s.reset();
    directXAudio_Shutdown();
  }
  // With a driver again the engine starts as usual.
  EXPECT_TRUE(directXAudio_Initialize(nullptr));
}

using Sound = SoundFolderTest;

TEST_F(Sound, LogsItsLifeWithTheGameTexts) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  CapturedLog log;
  {
    auto s = Loaded(kTone);
    s->Start();
  }
  EXPECT_EQ(log.Text(),
            "Starting Tarnwick ...\r\n"
            "CSound::CSound() - Created new sound\r\n"
            "CSound::CreateMP3()\r\n"
            "CSound::CreateMP3() - 1\r\n"
            "CSound::CreateMP3() - 2\r\n"
            "CSound::CreateMP3() - 3\r\n"
            "CSound::CreateMP3() - Done.\r\n"
            "CSound::~CSound() - Destroyed.\r\n"
            "Tarnwick game ended.");
  EXPECT_EQ(Mix_PlayingMusic(), 0);  // destroying the sound stopped it
}

TEST_F(Sound, PlaysToItsEndAndThenCountsAsFinished) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  auto s = Loaded(kTone);
  EXPECT_TRUE(s->IsPlaying());  // loaded, position 0 of 1.5 s
  s->Start();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_FALSE(s->IsSilent());
  const double took = SecondsUntil([&] { return !s->IsPlaying(); });
  ASSERT_GT(took, 0) << "the sound never ended";
  EXPECT_GT(took, kToneSeconds - 0.3);  // it really played, in real time
  // The decoder reaches the end a buffer before the device has played it.
  EXPECT_GT(SecondsUntil([] { return Mix_PlayingMusic() == 0; }, 0.5), 0);
  s->Stop();  // stopping a finished sound leaves it finished
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(Sound, StoppedHalfWayStillCountsAsPlayingAndStartBeginsAgain) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  auto s = Loaded(kTone);
  s->Start();
  Sleep(0.8);
  s->Stop();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  Sleep(kToneSeconds);  // longer than the rest of the track
  EXPECT_TRUE(s->IsPlaying());

  s->Start();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  const double took = SecondsUntil([&] { return !s->IsPlaying(); });
  ASSERT_GT(took, 0) << "the sound never ended";
  EXPECT_GT(took, kToneSeconds - 0.3) << "Start resumed instead of beginning again";
}

TEST_F(Sound, WithoutCreateMP3EverythingIsIgnored) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  CSound loud;
  loud.CreateMP3();
  loud.SetVolume(100);
  CSound s;
  EXPECT_EQ(s.GetKind(), -1);
  s.LoadSound(kTone);
  s.Start();
  s.SetVolume(50);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_TRUE(s.IsSilent());
  EXPECT_EQ(tarnwick::audio::MusicGain(), 1.0);
  s.Stop();
}

// Files that cannot be played leave the sound silent and finished (a playlist
// moves on), without failing and without blocking.
TEST_F(Sound, FilesThatCannotBePlayedAreSilentAndFinished) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddFile("Noise-Garbage.ogg", std::string(5000, '\x5a'));
  AddFile("Empty-File.ogg", "");
  AddFile("Wav-Header Only.wav", "RIFF\x24\x00\x00\x00WAVEfmt ");
  std::filesystem::create_directories("tk-audio/Folder-Named Like.ogg");
  ASSERT_EQ(::mkfifo("tk-audio/Pipe-Never Written.ogg", 0600), 0);
  // Real music outside the sound folder must not be reached.
  std::filesystem::copy_file(audio_testing::ToneFixture(), "Escape-Up.ogg");
  std::filesystem::create_directories("tk-audio/sub");
  AddTone("sub/Band-Deeper.ogg");

  for (const char* name : {"Missing-Track.ogg", "Noise-Garbage.ogg", "Empty-File.ogg", "Wav-Header Only.wav",
                           "Folder-Named Like.ogg", "Pipe-Never Written.ogg", "../Escape-Up.ogg",
                           "sub/Band-Deeper.ogg", ""}) {
    SCOPED_TRACE(name);
    auto s = Loaded(name);
    s->Start();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(s->IsSilent());
    EXPECT_FALSE(s->IsPlaying());
    s->SetVolume(100);
    s->Stop();
  }
  auto nullName = std::make_unique<CSound>();
  nullName->CreateMP3();
  nullName->LoadSound(nullptr);
  EXPECT_TRUE(nullName->IsSilent());
}

// The decoder accepts the file but finds no length in it; it must still end.
TEST_F(Sound, CutOffFileEnds) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  const std::string whole = testing_support::ReadBytes(audio_testing::ToneFixture());
  AddFile("Cut-Off.ogg", whole.substr(0, whole.size() / 2));
  auto s = Loaded("Cut-Off.ogg");
  s->Start();
  EXPECT_GT(SecondsUntil([&] { return !s->IsPlaying(); }), 0) << "a cut-off file never ended";
}

// Whole decibels of attenuation, one per percent, as an amplitude factor.
TEST(Volume, PercentIsDecibelsOfAttenuation) {
  struct Case {
    int percent, hundredths;
    double gain;
  };
  for (const Case& c : {Case{100, 0, 1.0}, Case{99, -100, 0.891251}, Case{90, -1000, 0.316228},
                        Case{51, -4900, 0.00354813}, Case{50, -5000, 0.00316228}, Case{37, -6300, 0.000707946},
                        Case{1, -9900, 0.0000112202}, Case{0, -10000, 0.00001}, Case{-5, -10000, 0.00001},
                        Case{150, 0, 1.0}}) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(tarnwick::audio::AttenuationFromPercent(c.percent), c.hundredths);
    EXPECT_NEAR(tarnwick::audio::GainFromAttenuation(c.hundredths), c.gain, c.gain * 1e-5);
  }
}

TEST(Volume, GainScalesSixteenBitSamples) {
  short samples[] = {16384, -16384, 32767, -32768, 100, -3, 0};
  tarnwick::audio::ApplyGain(samples, sizeof samples, 0.00316228);  // 50 %
  EXPECT_THAT(samples, testing::ElementsAre(52, -52, 104, -104, 0, 0, 0));
  short loud[] = {20000, -20000};
  tarnwick::audio::ApplyGain(loud, sizeof loud, 1.0);
  EXPECT_THAT(loud, testing::ElementsAre(20000, -20000));
  short silent[] = {32767, -32768};
  tarnwick::audio::ApplyGain(silent, sizeof silent, 0.00001);  // 0 %: below the smallest step
  EXPECT_THAT(silent, testing::ElementsAre(0, 0));
}

// What the device is handed: the loudest sample of every mixed buffer, seen
// after the engine's volume.
void SDLCALL KeepPeak(void* data, Uint8* stream, int bytes) {
  auto* peak = static_cast<std::atomic<int>*>(data);
  const auto* samples = reinterpret_cast<const Sint16*>(stream);
  int loudest = 0;
  for (int i = 0; i < bytes / 2; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  if (loudest > peak->load()) peak->store(loudest);
}

TEST_F(Sound, TheVolumeScalesWhatTheDevicePlaysOverTheWholeDecibelRange) {
  ASSERT_TRUE(directXAudio_Initialize(nullptr));
  AddTone(kTone);
  std::atomic<int> peak{0};
  Mix_SetPostMix(KeepPeak, &peak);
  // The loudest sample the device gets from the middle of the tone.
  const auto played = [&](int percent) {
    auto s = Loaded(kTone);
    s->SetVolume(percent);
    EXPECT_EQ(tarnwick::audio::MusicGain(),
              tarnwick::audio::GainFromAttenuation(tarnwick::audio::AttenuationFromPercent(percent)));
    s->Start();
    Sleep(0.15);  // past the fade-in
    peak = 0;
    Sleep(0.5);
    return peak.load();
  };
  const int full = played(100);
  const int at50 = played(50), at37 = played(37), at0 = played(0);
  Mix_SetPostMix(nullptr, nullptr);
  RecordProperty("peak_100", full);
  RecordProperty("peak_50", at50);
  RecordProperty("peak_37", at37);
  RecordProperty("peak_0", at0);

  ASSERT_GT(full, 10000) << "the tone's peak is about half of the 16-bit range";
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME) << "the mixer's own volume stays full";
  const auto expect = [&](int measured, double gain, const char* what) {
    const double wanted = full * gain;
    EXPECT_NEAR(measured, wanted, std::max(1.5, wanted * 0.15)) << what;
  };
  EXPECT_GT(at50, 0) << "-50 dB is quiet, not silent";
  expect(at50, 0.00316228, "50 %");
  EXPECT_GT(at37, 0) << "-63 dB is quieter still, not silent";
  expect(at37, 0.000707946, "37 %");
  EXPECT_EQ(at0, 0) << "-100 dB is silence";
}
}  // namespace
