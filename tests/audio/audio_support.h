// Fixtures for the soundtrack tests: a fresh working folder with a sound
// folder, the short music file, and waiting for real-time playback.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "sound.h"
#include "support.h"

namespace audio_testing {

// fixtures/tone.ogg: 1.5 s of a 440 Hz sine, mono, 22050 Hz, made with
//   sox -n -r 22050 -c 1 -b 16 tone.wav synth 1.5 sine 440 fade 0.05 1.5 0.1 vol 0.5
//   oggenc -q -1 -o tone.ogg tone.wav
inline constexpr double kToneSeconds = 1.5;

inline std::filesystem::path ToneFixture() {
  return std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "audio" / "fixtures" / "tone.ogg";
}

// Calls `done` every 10 ms until it holds; returns the seconds that took, or
// a negative number when `limit` seconds passed first.
inline double SecondsUntil(const std::function<bool()>& done, double limit = 10.0) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done()) return elapsed;
    if (elapsed > limit) return -1.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Each test runs in a fresh working folder holding an empty sound folder
// "tk-audio"; the audio engine is shut down after every test.
class SoundFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("tarnwick-audio-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tk-audio");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    directXAudio_Shutdown();
    std::filesystem::current_path(previous_);
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  // Puts a copy of the short music file into the sound folder as `name`.
  void AddTone(const std::string& name) {
    std::filesystem::copy_file(ToneFixture(), std::filesystem::path("tk-audio") / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void AddFile(const std::string& name, const std::string& bytes) {
    testing_support::WriteBytes(std::filesystem::path("tk-audio") / name, bytes);
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace audio_testing
