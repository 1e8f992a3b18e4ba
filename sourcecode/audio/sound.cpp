#include "sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "log.h"
#include "textutil.h"

static CLog g_log;

namespace {

// Engine state. Everything runs on the user-interface thread.
bool g_subsystemUp = false;  // SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded
bool g_decodersUp = false;   // Mix_Init gave at least one of Ogg and MP3
bool g_deviceOpen = false;   // Mix_OpenAudio succeeded
int g_liveMusic = 0;         // Mix_Music objects not yet freed
const CSound* g_streamOwner = nullptr;  // the sound last started on the music stream
// The music's amplitude factor, read by the audio thread for every buffer.
std::atomic<double> g_gain{1.0};

// 1024 frames: short enough that closing the device waits only ~50 ms.
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 1024;

std::filesystem::path SoundFolder() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) cwd.clear();
  return cwd / tarnwick::audio::kSoundFolder;
}

}  // namespace

namespace tarnwick::audio {

int AttenuationFromPercent(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return percent * 100 - 10000;
}

double GainFromAttenuation(int hundredthsOfDecibel) {
  if (hundredthsOfDecibel >= 0) return 1.0;
  return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

double MusicGain() { return g_gain.load(); }

void ApplyGain(short* samples, int bytes, double gain) {
  const int count = bytes / static_cast<int>(sizeof(short));
  for (int i = 0; i < count; ++i) {
    const long v = std::lround(samples[i] * gain);
    samples[i] = static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
}

bool IsDeviceOpen() { return g_deviceOpen; }

}  // namespace tarnwick::audio

namespace {

// The mixer's last effect on every buffer, after the music has been mixed
// into it (the device runs 16-bit samples, as opened below).
void SDLCALL ScaleMixedBuffer(int /*channel*/, void* stream, int bytes, void* /*data*/) {
  const double gain = g_gain.load(std::memory_order_relaxed);
  if (gain != 1.0) tarnwick::audio::ApplyGain(static_cast<short*>(stream), bytes, gain);
}

}  // namespace

bool directXAudio_Initialize(void* /*window*/) {
  g_log.Write("\nCreating directXAudio");
  if (g_deviceOpen) {
    g_log.Write("\ndirectXAudio_Initialize() - already running");
    return true;
  }

  if (!g_subsystemUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      g_log.Write("\ndirectXAudio_Initialize() - Failed to create : DirectAudio perfomance object.");
      g_log.Write("\ndirectXAudio_Initialize() - SDL: %s", SDL_GetError());
      return false;
    }
    g_subsystemUp = true;
  }

  const int wanted = MIX_INIT_OGG | MIX_INIT_MP3;
  if ((Mix_Init(wanted) & wanted) == 0) {
    g_log.Write("\ndirectXAudio_Initialize() - Failed to create : DirectAudio loader object.");
    g_log.Write("\ndirectXAudio_Initialize() - SDL_mixer: %s", Mix_GetError());
    return false;
  }
  g_decodersUp = true;

  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkFrames) != 0) {
    g_log.Write("\ndirectXAudio_Initialize() - Failed to initialise : DirectAudio perfomance object.");
    g_log.Write("\ndirectXAudio_Initialize() - SDL_mixer: %s", Mix_GetError());
    return false;
  }
  g_deviceOpen = true;
  // Closing the device drops the effect; every opening registers it again.
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS)
    g_log.Write("\ndirectXAudio_Initialize() - the volume cannot be applied: the device takes no 16-bit samples");
  else if (Mix_RegisterEffect(MIX_CHANNEL_POST, ScaleMixedBuffer, nullptr, nullptr) == 0)
    g_log.Write("\ndirectXAudio_Initialize() - the volume cannot be applied: %s", Mix_GetError());

  const std::filesystem::path folder = SoundFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    // The device stays open: music can still play if the folder appears.
    g_log.Write("\ndirectXAudio_Initialize() - Failed to set the search directory : [%s].",
                (folder.string() + "/").c_str());
    return true;
  }

  g_log.Write("\nDirectXAudio - Initialized succesfully.");
  return true;
}

void directXAudio_Shutdown() {
  g_log.Write("\ndirectXAudio_Shutdown() - Shutting down");
  if (g_deviceOpen) {
    Mix_HaltMusic();
    Mix_CloseAudio();
    g_deviceOpen = false;
    g_streamOwner = nullptr;
  }
  // The decoders stay loaded while a sound still holds music decoded by them.
  if (g_decodersUp && g_liveMusic == 0) {
    Mix_Quit();
    g_decodersUp = false;
  }
  if (g_subsystemUp) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_subsystemUp = false;
  }
}

CSound::CSound() { g_log.Write("\nCSound::CSound() - Created new sound"); }

CSound::~CSound() {
  Stop();
  if (music) {
    Mix_FreeMusic(music);
    music = nullptr;
    --g_liveMusic;
  }
  if (g_streamOwner == this) g_streamOwner = nullptr;
  g_log.Write("\nCSound::~CSound() - Destroyed.");
}

void CSound::CreateMP3() {
  // The mixer's music stream needs no objects of its own per sound: the
  // decoder is chosen when the file is loaded.
  g_log.Write("\nCSound::CreateMP3()");
  g_log.Write("\nCSound::CreateMP3() - 1");
  g_log.Write("\nCSound::CreateMP3() - 2");
  g_log.Write("\nCSound::CreateMP3() - 3");
  kind = 1;
  g_log.Write("\nCSound::CreateMP3() - Done.");
}

void CSound::LoadSound(const char* fileName) {
  if (kind != 1 || music || noDevice) return;
  const std::string name = fileName ? fileName : "";
  if (!tarnwick::IsPlainFolderName(name)) {
    g_log.Write("\nCSound::LoadSound() - [%s] is not a file name in the sound folder", name.c_str());
    return;
  }
  if (!g_deviceOpen) {
    noDevice = true;
    g_log.Write("\nCSound::LoadSound() - no audio device: [%s] stays silent", name.c_str());
    return;
  }
  const std::filesystem::path path = SoundFolder() / name;
  std::error_code ec;
  // Only regular files: opening a pipe or a device could block for ever.
  if (!std::filesystem::is_regular_file(path, ec)) {
    g_log.Write("\nCSound::LoadSound() - cannot find [%s]", path.string().c_str());
    return;
  }
  music = Mix_LoadMUS(path.string().c_str());
  if (!music) {
    g_log.Write("\nCSound::LoadSound() - cannot decode [%s]: %s", path.string().c_str(), Mix_GetError());
    return;
  }
  ++g_liveMusic;
  duration = Mix_MusicDuration(music);
}

void CSound::Start() {
  if (kind != 1 || !music) return;
  if (Mix_PlayMusic(music, 0) != 0) {  // plays from the beginning
    startFailed = true;
    g_log.Write("\nCSound::Start() - cannot play: %s", Mix_GetError());
    return;
  }
  g_streamOwner = this;
  started = true;
  stopped = false;
  startFailed = false;
}

void CSound::Stop() {
  if (kind != 1 || !music) return;
  if (g_streamOwner == this && Mix_PlayingMusic()) Mix_HaltMusic();
  stopped = true;
}

bool CSound::IsPlaying() const {
  if (kind != 1) return false;
  if (!music) return noDevice;
  if (startFailed) return false;
  // Ended on its own (or the device was closed under it). This also covers
  // decoders whose duration is only an estimate.
  if (started && !stopped && g_streamOwner == this && !Mix_PlayingMusic()) return false;
  const double position = Mix_GetMusicPosition(music);
  if (duration < 0 || position < 0) return true;  // the decoder cannot tell: not ended
  return position < duration;
}

void CSound::SetVolume(int percent) {
  if (kind != 1) return;
  g_gain.store(tarnwick::audio::GainFromAttenuation(tarnwick::audio::AttenuationFromPercent(percent)));
}

bool CSound::IsSilent() const { return !music || startFailed; }
