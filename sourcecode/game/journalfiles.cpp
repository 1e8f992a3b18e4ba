/*
 * Reads the ledger and then the price memory of a profile into one journal, and gathers the
 * problems of both in one text, so trouble with one file does not keep the other from being read.
 */
#include "journalfiles.h"

#include "fileio.h"
#include "journal.h"
#include "textutil.h"

namespace fileio = tarnwick::fileio;
using tarnwick::Format;

namespace {

// Reads one journal file through `parse`; appends what was wrong to `problems`.
template <typename Parse>
void ReadOne(const std::string& path, Parse&& parse, std::string& problems) {
  std::string text, why, problem;
  switch (fileio::ReadFile(path, text, kMaxJournalFileBytes, &why)) {
    case fileio::ReadStatus::Ok:
      // When `parse` fails, only its message is taken further, with the path put in front; what it
      // had already stored stays in the journal.
      if (parse(text, problem)) return;
      problem = Format("\"%s\": %s", path.c_str(), problem.c_str());
      break;
    case fileio::ReadStatus::Missing:
      return;
    case fileio::ReadStatus::TooLarge:
      problem = Format("\"%s\" is larger than %zu MB and was not read", path.c_str(), kMaxJournalFileBytes >> 20);
      break;
    case fileio::ReadStatus::Refused:
      problem = why;
      break;
    case fileio::ReadStatus::Error:
      problem = Format("\"%s\" cannot be read (%s)", path.c_str(), why.c_str());
      break;
  }
  // The break goes in front of a further problem, so the text never ends with one.
  if (!problems.empty()) problems += '\n';
  problems += problem;
}

}  // namespace

std::string ReadJournalFiles(const std::string& folder, Journal& journal) {
  // Emptied here because a file that is missing, too large or unreadable never reaches its parser,
  // and its part would keep the old content.
  journal.Clear();
  std::string problems;
  ReadOne(folder + "/" + kLedgerFile,
          [&](const std::string& text, std::string& problem) { return journal.ledger.ParseCsv(text, problem); },
          problems);
  ReadOne(folder + "/" + kPricesFile,
          [&](const std::string& text, std::string& problem) { return journal.prices.ParseCsv(text, problem); },
          problems);
  return problems;
}
