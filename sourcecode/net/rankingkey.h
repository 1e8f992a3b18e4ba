// The ranking key: the player's secret proof, towards the online ranking, that
// a nickname is theirs. It is made once, from the system's random source, and
// kept in "ranking.key" in the game's working folder (beside "Tarnwick.ini"):
// 32 lowercase hexadecimal digits and a line break, readable by the player
// alone (mode 0600). It is never part of a profile and never logged.
//
// The file is handled as the game handles all its files: no symbolic link is
// followed and only a regular file is read. A missing file is made afresh
// (atomically: a crash leaves no file or the whole one, and two games starting
// at once agree on one key). A file that is there but holds anything else is
// left exactly as it is and submissions are refused with a message: making a
// new key would silently cost the player their nickname on the ranking.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::net {

inline constexpr const char* kRankingKeyFile = "ranking.key";
inline constexpr std::size_t kRankingKeyDigits = 32;

enum class KeyStatus {
  Read,          // an existing key was read
  Created,       // there was none; a new one was made and saved
  Damaged,       // the file is there but does not hold a key
  NotAFile,      // a symbolic link, a folder or anything else that is not a regular file
  Unreadable,    // the file is there but cannot be read (permissions, I/O error)
  CannotCreate,  // there was none and none could be saved (or no random bytes)
};

struct RankingKey {
  KeyStatus status = KeyStatus::CannotCreate;
  std::string key;  // 32 lowercase hex digits when status is Read or Created, else empty
};

// Whether `text` is exactly 32 lowercase hexadecimal digits.
bool IsRankingKey(std::string_view text);

// A new key from the system's random source (getrandom, else /dev/urandom);
// empty when neither gives 16 bytes.
std::string NewRankingKey();

// The key kept at `path`, made and saved first when there is none.
RankingKey LoadOrCreateRankingKey(const std::string& path = kRankingKeyFile);

// Why no key could be had, for the player (empty for Read and Created).
std::string RankingKeyProblem(KeyStatus status, const std::string& path = kRankingKeyFile);

}  // namespace tarnwick::net
