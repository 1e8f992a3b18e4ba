/*
 * Writes CSV fields and reads records back from a memory buffer. Reader::Next walks the text once,
 * field by field, keeping its position and line number between calls; on most errors it skips to
 * the next line break, so the following call starts on a fresh line. The fields vector belongs to
 * the caller and is overwritten by each call.
 */
#include "csv.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace tarnwick::csv {

namespace {

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void AppendField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    // Doubles an inner quote: a"b is written as "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendTextForSpreadsheet(std::string& out, std::string_view field) {
  if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' ||
                         field[0] == '\t' || field[0] == '\r')) {
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    std::string guarded = "'";
    guarded.append(field);
    AppendField(out, guarded);
    return;
  }
  AppendField(out, field);
}

void AppendInt(std::string& out, std::int64_t value) {
  // The longest value, INT64_MIN, takes 20 characters, so the conversion cannot run out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Pointer and length: the pair-of-iterators overload goes through replace().
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

bool ParseInt(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  const std::size_t digits = text.size() - i;
  // The digit limit is what keeps the sum below from wrapping: nineteen nines are under 2^64. They
  // can still exceed the signed range, hence the checks against kTop.
  if (digits < 1 || digits > 19) return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');  // 19 digits fit in 64 bits
  }
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
  if (negative) {
    if (magnitude > kTop) return false;
    // 2^63 has no positive int64 counterpart to negate, so INT64_MIN is given directly.
    value = magnitude == kTop ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  } else {
    if (magnitude >= kTop) return false;
    value = static_cast<std::int64_t>(magnitude);
  }
  // `value` is already written here, so it may have changed even when the result is false for
  // being out of range.
  return value >= min && value <= max;
}

void Reader::SkipRestOfLine() {
  while (pos_ < text_.size()) {
    if (text_[pos_++] == '\n') {
      ++line_;
      return;
    }
  }
}

namespace {

// Bytes that end a field that is not quoted, or make it bad.
constexpr auto kUnquotedStop = [] {
  std::array<bool, 256> stop{};
  for (const unsigned char c : {',', '\n', '\r', '"', '\0'}) stop[c] = true;
  return stop;
}();

}  // namespace

// Returns one record per call. After Bad, `fields` holds what was read up to the damage, possibly
// with a partial last field.
Reader::Status Reader::Next(std::vector<std::string>& fields, std::string& error) {
  if (pos_ >= text_.size()) {
    fields.clear();
    return Status::End;
  }
  recordLine_ = line_;

  // The strings of the last record are reused: most records have as many
  // fields as the one before, so reading them allocates nothing.
  std::size_t count = 0;
  auto done = [&](Status status) {
    // Drops strings left over from a longer previous record.
    fields.resize(count);
    return status;
  };
  auto bad = [&](const char* why) {
    error = why;
    SkipRestOfLine();
    return done(Status::Bad);
  };

  for (;;) {
    // Checked before each field, including the empty one after a trailing comma: "a," followed by
    // a line break is two fields.
    if (count >= limits_.maxFields) return bad("too many fields");
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        // The closing quote was sought to the end of the text, so nothing is left to skip and the
        // next call returns End.
        if (pos_ >= text_.size()) {
          error = "a quoted field is not closed (the file is cut short)";
          return done(Status::Bad);
        }
        const char c = text_[pos_++];
        if (c == '"') {
          if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
          } else {
            break;
          }
        } else if (c == '\n') {
          // A line break inside quotes is data but still counts, so later records report their
          // true line; recordLine_ keeps the line where this one began.
          ++line_;
        } else if (c == '\0') {
          return bad("a field holds a zero byte");
        }
        if (field.size() >= limits_.maxFieldBytes) return bad("a field is too long");
        field.push_back(c);
      }
    } else {
      // The run of ordinary bytes is taken whole; what stopped it decides.
      const std::size_t begin = pos_;
      std::size_t end = begin;
      while (end < text_.size() && !kUnquotedStop[static_cast<unsigned char>(text_[end])]) ++end;
      if (end - begin > limits_.maxFieldBytes) {
        // The run holds no line break, so skipping from here still ends at this same line.
        pos_ = begin + limits_.maxFieldBytes;
        return bad("a field is too long");
      }
      field.assign(text_.data() + begin, end - begin);
      pos_ = end;
      if (pos_ < text_.size()) {
        if (text_[pos_] == '"') return bad("a double quote inside a field that is not quoted");
        if (text_[pos_] == '\0') return bad("a field holds a zero byte");
      }
    }

    if (pos_ >= text_.size()) {
      error = "the last line has no line break (the file is cut short)";
      return done(Status::Bad);
    }
    const char c = text_[pos_];
    if (c == ',') {
      ++pos_;
      continue;
    }
    if (c == '\r') {
      // CR counts as a line end only together with LF; the pair is consumed as one break.
      if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        pos_ += 2;
        ++line_;
        return done(Status::Record);
      }
      if (pos_ + 1 >= text_.size()) {
        ++pos_;
        error = "the last line has no line break (the file is cut short)";
        return done(Status::Bad);
      }
      return bad("a carriage return inside a field that is not quoted");
    }
    if (c == '\n') {
      ++pos_;
      ++line_;
      return done(Status::Record);
    }
    // Only a quoted field gets here: an unquoted run stops at a comma, CR, LF, quote or zero byte,
    // or at the end of the text, all handled above.
    return bad("text after the closing double quote of a field");
  }
}

bool IsHeader(const std::vector<std::string>& fields, std::string_view header) {
  std::size_t at = 0;
  for (const std::string& field : fields) {
    const std::size_t end = std::min(header.find(',', at), header.size());
    if (at > header.size() || header.substr(at, end - at) != field) return false;
    // Steps past the comma, or one past the end after the last name. For "a,b" `at` goes 0, 2, 4,
    // and only 4 = size + 1 is a full match; a missing field leaves 2, and an extra one meets at >
    // size before substr could throw.
    at = end + 1;
  }
  return at == header.size() + 1;
}

}  // namespace tarnwick::csv
