// The storage conformance suite: every back end of the ranking's storage
// must pass the same tests. A back end joins with a test program that links
// $<TARGET_OBJECTS:tarnwick_store_conformance> (tests/server/CMakeLists.txt)
// and instantiates the suite with a StoreBackend whose freshUrl makes a new,
// empty database each time:
//
//   INSTANTIATE_TEST_SUITE_P(PostgreSQL, StoreConformance,
//                            ::testing::Values(StoreBackend{"PostgreSQL", MakeFreshPgDatabase}),
//                            [](const auto& param) { return param.param.name; });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store.h"

namespace tarnwick::server::testing {

struct StoreBackend {
  std::string name;  // letters and digits only (a test name)
  // A new, empty database; the address OpenStore takes. Opening the same
  // address again must give the same data (a restart).
  std::function<std::string()> freshUrl;
};

class StoreConformance : public ::testing::TestWithParam<StoreBackend> {
 protected:
  void SetUp() override {
    url_ = GetParam().freshUrl();
    store_ = OpenStore(url_);
  }
  Store& store() { return *store_; }
  const std::string& url() const { return url_; }
  void Reopen() {
    store_.reset();
    store_ = OpenStore(url_);
  }

 private:
  std::string url_;
  std::unique_ptr<Store> store_;
};

// A well-formed submission with score `score` (all of it cash), without a
// record: for the stores, which keep what the service verified.
protocol::Submission MakeSubmission(const std::string& nickname, long long score, long long day = 1);

// A submission the server verifies: a game of `nickname` that the scripted
// player (tests/game/playerbot.h) played with seed `seed` for `moves` moves,
// with its record, as the game sends it (protocol::SubmissionOfGame). Its
// score is whatever the game gave. Thread-safe; the games are played in a
// folder of their own and kept, so asking again costs nothing.
protocol::Submission PlayedSubmission(const std::string& nickname, std::uint32_t seed = 1, int moves = 40);
// The same with another key (32 lowercase hex digits).
protocol::Submission PlayedSubmission(const std::string& nickname, const std::string& key, std::uint32_t seed = 1,
                                      int moves = 40);

}  // namespace tarnwick::server::testing
