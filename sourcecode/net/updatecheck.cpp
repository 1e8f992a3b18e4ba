/*
 * Fetches the server's version answer and tells the player when it differs from this build, and
 * sends the current game's statistics to the online ranking. The update check passes its answer
 * through a file on disk, from which the first word is taken. A submission goes through fixed
 * stages: build the document from the recorded game, get the ranking key, post, parse the answer,
 * then log and show one box. A failure in the first two stages ends it before anything is sent.
 */
#include "updatecheck.h"

#include <unistd.h>

#include <cstdio>

#include "economy.h"
#include "fileio.h"
#include "log.h"
#include "serveraddress.h"
#include "textutil.h"
#include "translate.h"

static CLog g_log;

namespace tarnwick::net {

namespace {

using tarnwick::Format;
using tarnwick::Tr;
using tarnwick::TrFormat;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Words the failure for the player's box and for the log line alike. Accepted gives an empty text
// because there is nothing to explain.
std::string FailureReason(const PostResult& result) {
  switch (result.outcome) {
    case PostOutcome::Accepted:
      return {};
    case PostOutcome::HttpStatus:
      return Format(TrFormat("Formats", "The ranking server refused them (HTTP status %lld)."),
                    static_cast<long long>(result.httpStatus));
    case PostOutcome::Refused:
      return Tr("Rules", "The ranking server refused the connection.");
    case PostOutcome::NoNetwork:
      return Tr("Rules", "The ranking server could not be reached. Please check your connection to the internet.");
    case PostOutcome::Timeout:
      return Tr("Rules", "The ranking server did not answer in time.");
    case PostOutcome::SecureConnection:
      return Tr("Rules", "No secure connection to the ranking server could be made.");
    case PostOutcome::Failed:
      break;
  }
  // Reached for Failed. An empty detail is replaced by "unknown error" so that the brackets are
  // never blank.
  return Format(TrFormat("Formats", "The transfer failed (%s)."),
                (result.detail.empty() ? std::string(Tr("Rules", "unknown error")) : result.detail).c_str());
}

}  // namespace

// ---- Update check ----------------------------------------------------------

std::string FirstWord(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  // The length test stops the scan inside an overlong word: one of 2000 characters yields its
  // first 1023. For text that is empty or all whitespace, `begin` reaches the end and the result
  // is "".
  std::size_t end = begin;
  while (end < text.size() && end - begin < kMaxAnswerWord && !IsSpace(text[end])) ++end;
  return std::string(text.substr(begin, end - begin));
}

std::string FirstWordOfFile(const std::string& path) {
  // Only a regular file is read: a link or a named pipe in its place gives
  // no answer (and never hangs the game).
  std::string text;
  // Every status but Ok gives no answer, TooLarge included, so a file over the limit is not judged
  // by its beginning.
  if (tarnwick::fileio::ReadFileHead(path, text, kMaxBodyBytes + kMaxAnswerWord) != tarnwick::fileio::ReadStatus::Ok)
    return {};
  return FirstWord(text);
}

std::string UpdateAvailableText(const std::string& downloadPageUrl) {
  return std::string(Tr("Rules", "A new version of Tarnwick is available.\nYou can download it free of charge from:")) +
         "\n\n" + downloadPageUrl;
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
  // An exact text comparison, not an ordering of versions: a lower version number from the server
  // brings up the box just as a higher one does.
  if (word == kGameVersion) {
    g_log.Write("%s", "[UPDATECHECK] Game is up to date!");
    return;
  }
  prompter.Inform(UpdateAvailableText(downloadPageUrl), PromptIcon::None);
}

// ---- Statistics submission -------------------------------------------------

std::string SubmitResultText(const PostResult& result, const protocol::SubmitAnswer& answer) {
  // In these two outcomes the server replied, so its body may explain a refusal. SubmitStatistics
  // parses the body under the same condition, and the two must stay in step.
  const bool answered = result.outcome == PostOutcome::Accepted || result.outcome == PostOutcome::HttpStatus;
  // Tested before the outcome, so a refusal stated in the body wins even over a 2xx status, and
  // the server's own reason is preferred to the bare status number.
  if (answered && answer.valid && !answer.accepted) {
    return std::string(Tr("Rules", "Your statistics could not be submitted.")) + "\n\n" +
           Tr("Rules", "The ranking server refused them:") + " " + answer.reason;
  }
  if (result.outcome == PostOutcome::Accepted) {
    if (answer.valid) {
      std::string text =
          Format(TrFormat("Formats", "Your statistics were submitted. You are number %lld of %lld on the online ranking."),
                 static_cast<long long>(answer.position), static_cast<long long>(answer.players));
      if (!answer.challenge.empty()) text += "\n\n" + answer.challenge;
      return text;
    }
    return Tr("Rules", "Your statistics were submitted.\nThe ranking server's answer could not be read, so your position is "
                       "not known.");
  }
  return std::string(Tr("Rules", "Your statistics could not be submitted.")) + "\n\n" + FailureReason(result);
}

bool SubmitStatistics(const GameWorld& world, const std::string& url, Prompter& prompter, const Limits& limits,
                      const std::string& keyPath) {
  // The ranking believes only games it can replay: a game without a record
  // (begun before games were recorded) is not sent.
  const int gameTime = world.GameTime();
  protocol::Submission submission;
  std::string missing;
  // Stands in when the world has no record, so SubmissionOfGame always gets a reference and this
  // case is turned down along the same path as any other it rejects. Being static, it is built
  // once.
  static const GameRecord kNone;
  if (!protocol::SubmissionOfGame(world, world.record ? *world.record : kNone, "", gameTime, submission, missing)) {
    g_log.Write("\n[STATISTICS] Submission not sent: the game has no record (%s).", missing.c_str());
    // The reason is added in brackets only when it says more than the sentence before it. The
    // comparison is with the literal text, so rewording that reason where it is produced would
    // make the box repeat itself.
    prompter.Inform(std::string(Tr("Rules", "This game began before games were recorded, so the online ranking "
                                            "cannot check it and it cannot be submitted. Start a new game to enter "
                                            "the ranking.")) +
                        (missing.empty() || missing == "the game began before games were recorded"
                             ? std::string()
                             : "\n\n(" + missing + ")"),
                    PromptIcon::Information);
    return false;
  }
  // Done after the record check, because this call may create the key file: a game that cannot be
  // submitted leaves no new key behind.
  const RankingKey key = LoadOrCreateRankingKey(keyPath);
  // The key is empty for every status other than Read and Created, so this one test covers all
  // failures, and the status then picks the explanation.
  if (key.key.empty()) {
    g_log.Write("\n[STATISTICS] Submission not sent: no usable ranking key in \"%s\".", keyPath.c_str());
    prompter.Inform(std::string(Tr("Rules", "Your statistics could not be submitted.")) + "\n\n" + RankingKeyProblem(key.status, keyPath),
                    PromptIcon::Warning);
    return false;
  }
  if (key.status == KeyStatus::Created) g_log.Write("\n[STATISTICS] A new ranking key was made.");

  submission.key = key.key;
  const PostResult result = PostJson(url, protocol::SubmissionJson(submission), limits);
  protocol::SubmitAnswer answer;
  if (result.outcome == PostOutcome::Accepted || result.outcome == PostOutcome::HttpStatus) {
    answer = protocol::ParseSubmitAnswer(result.body);
  }
  // A 2xx status with an unreadable answer still counts as accepted; only a readable answer that
  // says no overturns it. A readable "accepted" under any other status does not count either.
  const bool accepted = result.outcome == PostOutcome::Accepted && !(answer.valid && !answer.accepted);
  if (accepted && answer.valid) {
    g_log.Write("\n[STATISTICS] Submission accepted: number %lld of %lld.", answer.position, answer.players);
    if (!answer.challenge.empty()) g_log.Write("\n[CHALLENGE] %s", answer.challenge.c_str());
  } else if (accepted) {
    g_log.Write("\n[STATISTICS] Submission accepted (HTTP status %ld); the answer could not be read.",
                result.httpStatus);
  } else if (answer.valid) {
    g_log.Write("\n[STATISTICS] Submission refused (HTTP status %ld): %s", result.httpStatus, answer.reason.c_str());
  } else {
    g_log.Write("\n[STATISTICS] Submission failed: %s", FailureReason(result).c_str());
  }
  // The icon follows the same `accepted` value that is returned, so box and result agree on
  // whether the submission went through.
  prompter.Inform(SubmitResultText(result, answer), accepted ? PromptIcon::Information : PromptIcon::Warning);
  return accepted;
}

}  // namespace tarnwick::net
