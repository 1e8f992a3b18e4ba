// The update check's answer (the first word of "tarnwick.tmp").
#include <string>

#include "fuzz_check.h"
#include "updatecheck.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const std::string word = tarnwick::net::FirstWord(text);

  FUZZ_CHECK(word.size() <= tarnwick::net::kMaxAnswerWord);
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  // The word starts at the first non-blank and stops at a blank, the end of
  // the text or the length limit.
  FUZZ_CHECK(text.substr(begin, word.size()) == word);
  for (char c : word) FUZZ_CHECK(!IsSpace(c));
  const std::size_t end = begin + word.size();
  FUZZ_CHECK(end == text.size() || IsSpace(text[end]) || word.size() == tarnwick::net::kMaxAnswerWord);
  FUZZ_CHECK(word.empty() == (begin == text.size()));
  return 0;
}
