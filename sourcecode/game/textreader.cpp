/*
 * Walks a text held elsewhere with one shared position and a line counter, so number reads and
 * line reads can be mixed freely. The text is only viewed, never copied, and must outlive the
 * reader and any line it returns. Number reads work on a local copy of the position and commit it
 * on success. Every path that passes a line feed also advances the counter, which keeps LineNumber
 * right for messages.
 */
#include "textreader.h"

#include <cstdlib>
#include <limits>

namespace tarnwick {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void TextReader::SkipWhitespace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
}

bool TextReader::ReadInt(int& value) {
  SkipWhitespace();
  // After a failure the position stays at the start of the token, with the white space before it
  // already skipped, and value is untouched. Trailing text is no error: "12ab" gives 12 and leaves
  // "ab".
  std::size_t p = pos_;
  bool negative = false;
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
  if (p >= text_.size() || !IsDigit(text_[p])) return false;
  long long v = 0;
  while (p < text_.size() && IsDigit(text_[p])) {
    v = v * 10 + (text_[p++] - '0');
    // Testing after each digit keeps v far from overflow however long the number is. The bound is
    // one above the largest int so that -2147483648 can pass; the positive form is refused below.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
  value = static_cast<int>(v);
  pos_ = p;
  return true;
}

bool TextReader::ReadFloat(float& value) {
  SkipWhitespace();
  std::size_t p = pos_;
  char token[64];
  std::size_t n = 0;
  auto take = [&] {
    // One place is kept for the terminator, so a token of more than 63 characters makes the read
    // fail.
    if (n + 1 >= sizeof token) return false;
    token[n++] = text_[p++];
    return true;
  };
  if (p < text_.size() && (text_[p] == '+' || text_[p] == '-') && !take()) return false;
  std::size_t digits = 0;
  while (p < text_.size() && IsDigit(text_[p])) {
    if (!take()) return false;
    ++digits;
  }
  if (p < text_.size() && text_[p] == '.') {
    if (!take()) return false;
    while (p < text_.size() && IsDigit(text_[p])) {
      if (!take()) return false;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
    // Remembers where the number ended before the "e", in case no exponent digits follow.
    std::size_t mark = p, markN = n;
    bool ok = take();
    if (ok && p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ok = take();
    std::size_t expDigits = 0;
    while (ok && p < text_.size() && IsDigit(text_[p])) {
      ok = take();
      ++expDigits;
    }
    if (!ok) return false;
    if (expDigits == 0) {  // "1e" is the number 1 followed by other text
      p = mark;
      n = markN;
    }
  }
  token[n] = '\0';
  value = std::strtof(token, nullptr);
  pos_ = p;
  return true;
}

TextReader::Line TextReader::ReadLine(std::string_view& line, std::size_t maxChars) {
  if (pos_ >= text_.size()) {
    line = {};
    return Line::End;
  }
  std::size_t end = text_.find('\n', pos_);
  std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::size_t stop = end;
  // Also drops a CR at the very end of the text, where no line feed follows.
  if (stop > pos_ && text_[stop - 1] == '\r') --stop;
  line = text_.substr(pos_, stop - pos_);
  if (next > end) ++line_;
  pos_ = next;
  return line.size() > maxChars ? Line::TooLong : Line::Ok;
}

void TextReader::SkipLine() {
  std::string_view ignored;
  ReadLine(ignored, std::string_view::npos);
}

void TextReader::SkipLineUpTo(std::size_t maxChars) {
  for (std::size_t taken = 0; taken < maxChars && pos_ < text_.size(); ++taken) {
    const char c = text_[pos_++];
    // A CR without a line feed after it is an ordinary character. With maxChars 3, "abcde" and a
    // line break take two calls: "abc", then "de" with the break.
    if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    else if (c != '\n') continue;
    ++line_;
    return;
  }
}

}  // namespace tarnwick
