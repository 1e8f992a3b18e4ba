/*
 * Turns a database address into a back end, and holds the parts of storage that need no SQL: the
 * cached challenge secret, nickname folding, UTF-8 handling and hashing. Control passes to a back
 * end at two points, when OpenStore hands over the address and when ChallengeSecret calls the
 * virtual KeepChallengeSecret. The text helpers keep no state; PrefixUpperBound works by decoding
 * to code points, raising one and encoding again.
 */
#include "store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>

namespace tarnwick::server {

std::unique_ptr<Store> OpenStore(const std::string& url) {
  // rfind with start 0 can match only at the front, so this is a prefix test: "sqlite:rank.db"
  // leaves "rank.db".
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) throw StoreError("The database address \"sqlite:\" names no file.");
    return OpenSqliteStore(path);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef TARNWICK_SERVER_POSTGRESQL
    return OpenPgStore(url);
#else
    throw StoreError("This server was built without PostgreSQL support.");
#endif
  }
  throw StoreError("The database address must start with sqlite: or postgresql:// (got \"" +
                   url.substr(0, 60) + "\").");
}

std::string Store::ChallengeSecret() {
  // Held through the database call, so threads sharing this store wait for one result.
  // KeepChallengeSecret must not call back into this method, as the mutex is not recursive.
  std::lock_guard<std::mutex> lock(challengeSecretMutex_);
  if (challengeSecret_.empty()) {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw StoreError("The system's random source gave no challenge secret.");
    static const char kHex[] = "0123456789abcdef";
    std::string candidate;
    for (unsigned char b : bytes) {
      candidate += kHex[b >> 4];
      candidate += kHex[b & 0x0F];
    }
    // Another server may have stored its secret first, so the result can differ from the candidate
    // and only the result may be cached.
    const std::string kept = KeepChallengeSecret(candidate);
    if (kept.size() != 64 || kept.find_first_not_of(kHex) != std::string::npos)
      throw StoreError("The ranking database holds a challenge secret that is not 64 hexadecimal digits.");
    // Set only after the check: a throw above leaves the cache empty and the next call tries
    // again.
    challengeSecret_ = kept;
  }
  return challengeSecret_;
}

std::string FoldNickname(std::string_view nickname) {
  std::string out(nickname);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// Expects a valid code point and checks nothing. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Splits valid UTF-8 into code points; false for anything else.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    char32_t cp = 0, min = 0;
    if (b0 < 0x80) n = 1, cp = b0, min = 0;
    else if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, cp = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3, cp = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4, cp = b0 & 0x07, min = 0x10000;
    else return false;
    if (i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 falls to the
    // surrogate test, F4 90 80 80 to the upper limit.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += n;
  }
  return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::vector<char32_t> ignored;
  return DecodeUtf8(text, ignored);
}

std::string PrefixUpperBound(std::string_view prefix) {
  std::vector<char32_t> cps;
  if (!DecodeUtf8(prefix, cps)) return {};
  while (!cps.empty()) {
    char32_t last = cps.back();
    cps.pop_back();
    // U+10FFFF cannot be raised, so it is dropped and the code point before it is tried: "a"
    // followed by U+10FFFF gives "b".
    if (last == 0x10FFFF) continue;
    ++last;
    // Surrogates have no valid UTF-8 form, so U+D7FF steps to U+E000.
    if (last == 0xD800) last = 0xE000;
    cps.push_back(last);
    std::string out;
    for (char32_t cp : cps) AppendUtf8(out, cp);
    return out;
  }
  return {};
}

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw StoreError("SHA-256 is not available.");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace tarnwick::server
