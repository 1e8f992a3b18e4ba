// Reads the game's text files from memory the way formatted input and line
// reads do, with limits instead of overruns: numbers that do not fit an int
// are errors, and lines longer than their field are reported, not cut.
// CR LF and LF line breaks are read alike.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  enum class Line { Ok, TooLong, End };

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Line number (1-based) of the reading position, for messages.
  int LineNumber() const { return line_; }

  void SkipWhitespace();
  // Skips white space, then reads an optionally signed decimal integer.
  bool ReadInt(int& value);
  // Skips white space, then reads a decimal number with an optional fraction
  // and exponent (no "nan" or "inf").
  bool ReadFloat(float& value);
  // Reads the rest of the current line without its line break. A line longer
  // than maxChars gives TooLong (the reader still moves past it). End means
  // there was nothing left to read.
  Line ReadLine(std::string_view& line, std::size_t maxChars);
  // Moves past the rest of the current line, whatever it holds.
  void SkipLine();
  // Moves past at most maxChars characters of the current line, as a line
  // read into a buffer of maxChars + 1 does: a line break within them ends
  // the read and is counted as one character (CR LF as well); the rest of a
  // longer line is left for the next read.
  void SkipLineUpTo(std::size_t maxChars);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace tarnwick
