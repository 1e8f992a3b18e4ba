// Test doubles and fixtures for the rules library.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log.h"
#include "services.h"

namespace testing_support {

// A clock that only moves when told to.
class ManualClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 0;
};

// Hands out the queued values; fails the test when it runs dry.
class ScriptedRandom final : public Random {
 public:
  void Seed(std::uint32_t) override {}
  std::uint32_t Next() override {
    if (draws.empty()) {
      ADD_FAILURE() << "unexpected random draw";
      return 0;
    }
    std::uint32_t v = draws.front();
    draws.pop_front();
    return v;
  }
  std::deque<std::uint32_t> draws;
};

// Records every box; answers questions from a queue (OK / Yes when empty).
class RecordingPrompter final : public Prompter {
 public:
  struct Box {
    std::string text, caption;
    PromptIcon icon;
  };
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override {
    boxes.push_back({text, caption, icon});
  }
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override {
    boxes.push_back({text, caption, icon});
    if (!answers.empty()) {
      PromptAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
  }
  std::vector<Box> boxes;
  std::deque<PromptAnswer> answers;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path().empty() ? "." : p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The game folder's shipped data, straight from the source tree.
inline std::filesystem::path ShippedData() { return std::filesystem::path(TARNWICK_SOURCE_DIR) / "data"; }

// Runs each test in a fresh empty working folder (the game's paths are
// relative to it), with a manual clock, scripted draws and a recording
// prompter installed.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("tarnwick-test-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  // Copies the shipped data folder into the working folder.
  void CopyShippedData() {
    std::filesystem::copy(ShippedData(), "data", std::filesystem::copy_options::recursive);
  }

  ManualClock clock;
  ScriptedRandom random;
  RecordingPrompter prompter;
  ScopedServices services{&clock, &random, &prompter};

 private:
  std::filesystem::path previous_, dir_;
};

}  // namespace testing_support

namespace testing_support {

// Sends the log to a file of its own for the lifetime of the object;
// Text() ends that log (with its closing line) and returns what it holds.
class CapturedLog {
 public:
  CapturedLog() : path_(std::filesystem::temp_directory_path() / ("tarnwick-captured-" + std::to_string(::getpid()) + ".log")) {
    tarnwick::logfile::Restart(path_.string().c_str());
  }
  ~CapturedLog() { std::filesystem::remove(path_); }
  std::string Text() {
    const auto scratch = path_.string() + ".after";
    tarnwick::logfile::Restart(scratch.c_str());
    std::filesystem::remove(scratch);
    return ReadBytes(path_);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
