// Comma-separated values as the journal files use them: one record a line,
// every line ended by a line break (LF, or CR LF when read), fields holding
// a comma, a double quote, CR or LF written between double quotes with the
// quote doubled. The reader works on a memory buffer with limits, never
// reads past it and goes on after a bad record, so a damaged file gives
// what can still be read and the first problem.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::csv {

// Appends `field`, quoted when it needs to be.
void AppendField(std::string& out, std::string_view field);
// Appends `field` for a spreadsheet: a text that a spreadsheet would take for
// a formula (one starting with = + - @, a tab or CR) gets a leading '.
void AppendTextForSpreadsheet(std::string& out, std::string_view field);
void AppendInt(std::string& out, std::int64_t value);

// Appends many short fields to `out` fast: room is made in large steps and
// numbers and texts go straight into it. `out` holds what was built once
// Finish() ran (or the builder is gone).
class Builder {
 public:
  explicit Builder(std::string& out, std::size_t expected = 0) : out_(out) {
    const std::size_t at = out_.size();
    out_.resize(at + std::max<std::size_t>(expected, 256));
    p_ = out_.data() + at;
    end_ = out_.data() + out_.size();
  }
  ~Builder() { Finish(); }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  void Char(char c) {
    Room(1);
    *p_++ = c;
  }
  void Text(std::string_view text) {
    Room(text.size());
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  void Int(std::int64_t value) {
    Room(20);
    p_ = std::to_chars(p_, end_, value).ptr;
  }
  void Finish() {
    if (p_) out_.resize(static_cast<std::size_t>(p_ - out_.data()));
    p_ = end_ = nullptr;
  }

 private:
  void Room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]]
      Grow(n);
  }
  [[gnu::noinline]] void Grow(std::size_t n) {
    const std::size_t at = static_cast<std::size_t>(p_ - out_.data());
    out_.resize(std::max(out_.size() * 2, at + n + 256));
    p_ = out_.data() + at;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  char* p_;
  char* end_;
};

// A decimal integer: an optional '-', then 1 to 19 digits, nothing else (no
// blanks, no '+'), within min .. max.
bool ParseInt(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value);

struct Limits {
  std::size_t maxFields = 16;       // fields in one record
  std::size_t maxFieldBytes = 255;  // bytes in one field, after unquoting
};

class Reader {
 public:
  Reader(std::string_view text, Limits limits) : text_(text), limits_(limits) {}

  enum class Status { Record, Bad, End };
  // Reads the next record into `fields`. Bad: the record is damaged (why in
  // `error`, without the line number) and the reader has moved past the end
  // of its line. A last line without its line break is Bad: the file was
  // cut short there.
  Status Next(std::vector<std::string>& fields, std::string& error);
  // The line on which the record last returned began (1-based).
  int RecordLine() const { return recordLine_; }

 private:
  void SkipRestOfLine();

  std::string_view text_;
  Limits limits_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int recordLine_ = 0;
};

// True when `fields` are the names of `header` (names separated by commas).
bool IsHeader(const std::vector<std::string>& fields, std::string_view header);

// Reads a file whose first line names its fields (`header`, as written) and
// whose other lines are records: `onRecord(fields, note)` gets every record
// that is whole, except the header. Damaged lines are skipped. `note(what)`
// keeps the first problem of the file, as "line N: what"; a first line that
// is not the header is noted with `missingHeader` and read as a record.
// Returns true when the file had no problem.
template <class OnRecord>
bool ReadWithHeader(std::string_view text, Limits limits, std::string_view header, std::string_view missingHeader,
                    std::string& problem, OnRecord&& onRecord) {
  problem.clear();
  if (text.empty()) {
    problem = "the file is empty";
    return false;
  }
  Reader reader(text, limits);
  std::vector<std::string> fields;
  std::string error;
  const auto note = [&](std::string_view what) {
    if (problem.empty()) problem.append("line ").append(std::to_string(reader.RecordLine())).append(": ").append(what);
  };
  bool first = true;
  for (;;) {
    const Reader::Status status = reader.Next(fields, error);
    if (status == Reader::Status::End) break;
    const bool wasFirst = first;
    first = false;
    if (status == Reader::Status::Bad) {
      note(error);
      continue;
    }
    if (wasFirst) {
      if (IsHeader(fields, header)) continue;
      note(missingHeader);
    }
    onRecord(static_cast<const std::vector<std::string>&>(fields), note);
  }
  return problem.empty();
}

}  // namespace tarnwick::csv
