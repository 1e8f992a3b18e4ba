// The audio engine and one piece of music.
//
// directXAudio_Initialize / directXAudio_Shutdown start and stop the engine
// and CSound plays one music file from the sound folder. The two engine
// functions and the log texts keep the names the rest of the game knows;
// underneath is SDL2_mixer:
//   - the engine is SDL's audio subsystem, the mixer's decoders and one open
//     audio device;
//   - a CSound wraps one Mix_Music. The mixer has a single music stream, so
//     starting one sound takes the stream from any other; the playlist owns at
//     most one sound at a time, so this never shows.
//
// No audio failure stops the game. Without a device, or with a file that is
// missing or cannot be decoded, the sound stays silent:
//   - a file that cannot be loaded while a device is open counts as finished,
//     so the playlist moves on to its next track;
//   - without a device nothing can ever play: such a sound counts as playing
//     for ever, so the playlist stays on its track instead of racing through
//     the list on every tick.
//
// Volume. SetVolume(percent) is an attenuation in whole decibels, one decibel
// per percent: hundredths of a decibel = percent * 100 - 10000 (100 % -> 0,
// 37 % -> -6300, 50 % -> -5000, 0 % -> -10000). The mixer's own music volume
// has only 128 linear steps and cannot go below about -42 dB, so it stays at
// its full 128 and the engine scales the mixed samples itself, by the
// amplitude factor
//     gain = 10^(hundredths / 2000)
// (hundredths / 100 decibels, and 10^(dB / 20) is the amplitude factor), in
// floating point on every buffer the device takes. 50 % is then -50 dB, quiet
// but not silent; 0 % is -100 dB, below the smallest step of 16-bit samples:
// silence. The gain applies to everything the mixer plays, which is the one
// music stream.
#pragma once

struct _Mix_Music;  // SDL_mixer's Mix_Music

// Starts the engine: SDL's audio subsystem, the Ogg and MP3 decoders and the
// default audio device (44.1 kHz stereo). `window` is not needed by SDL and
// may be null. Each step that fails writes its log line and ends the start-up;
// the game goes on silent. Returns true when an audio device is open, that is
// when music can play. A second call while the engine runs changes nothing.
bool directXAudio_Initialize(void* window = nullptr);

// Stops the engine: closes the device (which silences the music) and quits
// SDL's audio subsystem. Sounds that still exist stay valid and may be
// destroyed later. Safe to call when the engine never started.
void directXAudio_Shutdown();

class CSound {
 public:
  // Empty sound: nothing loaded, kind -1.
  CSound();
  // Stop(), then frees the music.
  ~CSound();
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // Prepares the sound for streamed music (kind 1). The calls below do
  // nothing on a sound whose CreateMP3 has not run.
  void CreateMP3();
  // Loads `fileName` (one plain file name) from the folder "tk-audio" of the
  // current working directory. A sound is loaded once.
  void LoadSound(const char* fileName);
  // Plays the sound from its beginning.
  void Start();
  // Stops the sound; its position stays where it was.
  void Stop();
  // True while the sound's position is short of its duration: a sound
  // stopped half-way still counts as playing, one that played to its end does
  // not. See the top of this file for sounds that could not be loaded.
  bool IsPlaying() const;
  // Sets the music volume from 0..100 percent (clamped), see above.
  void SetVolume(int percent);

  // True when this sound makes no noise whatever it is told: nothing loaded,
  // no device, or the start failed. The playlist uses it to notice a list in
  // which no track can be played.
  bool IsSilent() const;
  int GetKind() const { return kind; }

 private:
  _Mix_Music* music = nullptr;
  int kind = -1;          // -1 until CreateMP3, then 1 (streamed music)
  double duration = -1;   // seconds; negative when the decoder cannot tell
  bool noDevice = false;  // LoadSound found no open audio device
  bool started = false;
  bool stopped = false;
  bool startFailed = false;
};

namespace tarnwick::audio {

// The sound folder, relative to the current working directory.
inline constexpr const char* kSoundFolder = "tk-audio";

// percent * 100 - 10000, with percent clamped to 0..100: hundredths of a decibel.
int AttenuationFromPercent(int percent);
// 10^(hundredths / 2000): the amplitude factor of an attenuation, 1 at 0 and
// never above 1.
double GainFromAttenuation(int hundredthsOfDecibel);
// The amplitude factor the engine applies to the music now (1 until a sound
// sets another).
double MusicGain();
// Scales `bytes` bytes of 16-bit samples in place by `gain`, rounding to the
// nearest step and keeping within the sample range.
void ApplyGain(short* samples, int bytes, double gain);

// True between a directXAudio_Initialize that opened a device and the next
// directXAudio_Shutdown.
bool IsDeviceOpen();

}  // namespace tarnwick::audio
