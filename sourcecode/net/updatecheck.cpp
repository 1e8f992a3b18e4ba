#include "updatecheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log.h"
#include "serveraddress.h"
#include "standing.h"

static CLog g_log;

namespace tarnwick::net {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void AppendNumber(std::string& out, const char* name, long long value) {
  out += ',';
  out += JsonString(name);
  out += ':';
  out += std::to_string(value);
}

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, cp = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, cp = b0 & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

std::string FailureReason(const PostResult& result) {
  switch (result.outcome) {
    case PostOutcome::Accepted:
      return {};
    case PostOutcome::HttpStatus:
      return "The ranking server refused them (HTTP status " + std::to_string(result.httpStatus) + ").";
    case PostOutcome::Refused:
      return "The ranking server refused the connection.";
    case PostOutcome::NoNetwork:
      return "The ranking server could not be reached. Please check your connection to the internet.";
    case PostOutcome::Timeout:
      return "The ranking server did not answer in time.";
    case PostOutcome::SecureConnection:
      return "No secure connection to the ranking server could be made.";
    case PostOutcome::Failed:
      break;
  }
  return "The transfer failed (" + (result.detail.empty() ? std::string("unknown error") : result.detail) + ").";
}

}  // namespace

// ---- Update check ----------------------------------------------------------

std::string FirstWord(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && end - begin < kMaxAnswerWord && !IsSpace(text[end])) ++end;
  return std::string(text.substr(begin, end - begin));
}

std::string FirstWordOfFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  std::string text(kMaxBodyBytes + kMaxAnswerWord, '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  text.resize(got);
  return FirstWord(text);
}

std::string UpdateAvailableText(const std::string& downloadPageUrl) {
  return "A new version of Tarnwick is available.\n"
         "You can download it free of charge from:\n"
         "\n" +
         downloadPageUrl;
}

void RunUpdateCheck(Prompter& prompter) {
  RunUpdateCheck(prompter, Addresses().updateCheck, Addresses().downloadPage, Limits{});
}

void RunUpdateCheck(Prompter& prompter, const std::string& url, const std::string& downloadPageUrl,
                    const Limits& limits) {
  if (ini_UpdateCheck != 1) return;
  downloadFile(url, kUpdateAnswerFile, limits);
  const std::string word = FirstWordOfFile(kUpdateAnswerFile);
  if (word.empty()) return;  // nothing to compare: no answer yet, or an empty one
  if (word == kGameVersion) {
    g_log.Write("%s", "[UPDATECHECK] Game is up to date!");
    return;
  }
  prompter.Inform(UpdateAvailableText(downloadPageUrl), PromptIcon::None);
}

// ---- Manual ----------------------------------------------------------------

std::string ManualAddress(const std::string& workingDirectory) {
  return "file://" + workingDirectory + "/manual/manual.html";
}

std::string ManualAddress() {
  char directory[2049] = {};
  if (!::getcwd(directory, sizeof directory - 1)) directory[0] = '\0';
  return ManualAddress(directory);
}

// ---- Statistics submission -------------------------------------------------


std::string JsonString(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

std::string StatisticsJson(const GameWorld& world) {
  const StatisticsFigures f = ComputeStatistics(world);
  const int rank = GetRank(world);
  const std::string_view nickname(world.nickname, strnlen(world.nickname, sizeof world.nickname));
  std::string out = "{\"version\":" + JsonString(kGameVersion);
  out += ",\"nickname\":" + JsonString(nickname);
  AppendNumber(out, "score", GetScore(world));
  AppendNumber(out, "rank", rank + 1);
  out += ",\"rankName\":" + JsonString(RankName(rank));
  AppendNumber(out, "totalTrades", f.totalTrades);
  AppendNumber(out, "itemsSold", f.itemsSold);
  AppendNumber(out, "tradesWithProfit", f.tradesWithProfit);
  AppendNumber(out, "tradesWithLoss", f.tradesWithLoss);
  AppendNumber(out, "incidents", f.incidents);
  AppendNumber(out, "incidentsSolved", f.incidentsSolved);
  AppendNumber(out, "loadCount", f.loadCount);
  AppendNumber(out, "efficiency", f.efficiency);
  out += '}';
  return out;
}

std::string SubmitResultText(const PostResult& result) {
  if (result.outcome == PostOutcome::Accepted) {
    return "Your statistics have been accepted by the online ranking.\nThank you for playing Tarnwick!";
  }
  return "Your statistics could not be submitted.\n\n" + FailureReason(result);
}

bool SubmitStatistics(const GameWorld& world, const std::string& url, Prompter& prompter,
                      const Limits& limits) {
  const PostResult result = PostJson(url, StatisticsJson(world), limits);
  const bool accepted = result.outcome == PostOutcome::Accepted;
  if (accepted) {
    g_log.Write("\n[STATISTICS] Submission accepted (HTTP status %ld).", result.httpStatus);
  } else {
    g_log.Write("\n[STATISTICS] Submission failed: %s", FailureReason(result).c_str());
  }
  prompter.Inform(SubmitResultText(result), accepted ? PromptIcon::Information : PromptIcon::Warning);
  return accepted;
}

}  // namespace tarnwick::net
