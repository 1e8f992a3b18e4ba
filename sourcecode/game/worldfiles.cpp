/*
 * Turns the text files of a world folder and of a saved player into the world's records and back,
 * and starts a new game from them. ReadWorldFolder reads each file whole under a size limit and
 * hands the text to a parser, which fills the records or returns false with a reason; the Format
 * functions write the layouts the parsers read, so the two sides must change together. The entry
 * counts rise only after an entry has passed its tests, so a failed parse leaves no half-read
 * entry counted. A new game reads the folder, sets the start values and then compares
 * ProfileChecksum with the built-in sum, in that order, because the sum covers the start values
 * too.
 */
#include "worldfiles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "buildconfig.h"
#include "fileio.h"
#include "journal.h"
#include "log.h"
#include "record.h"
#include "services.h"
#include "textreader.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

using tarnwick::Format;
using tarnwick::TextReader;
namespace fileio = tarnwick::fileio;

namespace {

// One place stays free for the ending zero, so a name that passes the limit fits its field whole.
constexpr std::size_t kMaxNameChars = kNameSize - 1;  // 127
// A description line with its line break fits the 255-character line limit.
constexpr std::size_t kMaxDescriptionChars = 254;
// 1,048,576 bytes, applied to each file on its own and not to the folder as a whole.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Names the line the reader stands on now. Once ReadLine has taken a line the reader is already on
// the next one, which is why complaints about a line just read use LineNumber() - 1 instead.
std::string At(const TextReader& in, const char* what) { return Format("line %d: %s", in.LineNumber(), what); }

// The field is written only when the line passes, so a failure leaves its former text. Taking the
// array by reference ties the limit to the real field size.
bool ReadNameLine(TextReader& in, char (&field)[kNameSize], const char* what, std::string& error) {
  std::string_view line;
  switch (in.ReadLine(line, kMaxNameChars)) {
    case TextReader::Line::End:
      error = At(in, Format("the file ends before the %s", what).c_str());
      return false;
    case TextReader::Line::TooLong:
      error = Format("line %d: the %s is longer than %zu characters", in.LineNumber() - 1, what, kMaxNameChars);
      return false;
    case TextReader::Line::Ok:
      break;
  }
  // The text ends at a zero byte: what follows would be lost, and an empty
  // name would not read back from the file it is saved to.
  if (line.find('\0') != std::string_view::npos) {
    error = Format("line %d: the %s holds a zero byte", in.LineNumber() - 1, what);
    return false;
  }
  tarnwick::CopyText(field, line);
  return true;
}

// Works as ReadNameLine does, with its own limit; an empty description is accepted.
bool ReadDescriptionLine(TextReader& in, char (&field)[kDescriptionSize], std::string& error) {
  std::string_view line;
  switch (in.ReadLine(line, kMaxDescriptionChars)) {
    case TextReader::Line::End:
      error = At(in, "the file ends before the description");
      return false;
    case TextReader::Line::TooLong:
      error = Format("line %d: the description is longer than %zu characters", in.LineNumber() - 1,
                     kMaxDescriptionChars);
      return false;
    case TextReader::Line::Ok:
      break;
  }
  if (line.find('\0') != std::string_view::npos) {
    error = Format("line %d: the description holds a zero byte", in.LineNumber() - 1);
    return false;
  }
  tarnwick::CopyText(field, line);
  return true;
}

// The count is tested before any caller loops over a fixed array with it. The capacity itself is
// allowed. A refused value may remain in count, so callers pass a local variable and not the
// world's own count.
bool ReadCount(TextReader& in, int& count, int capacity, const char* what, std::string& error) {
  if (!in.ReadInt(count)) {
    error = At(in, Format("the number of %s is missing", what).c_str());
    return false;
  }
  if (count < 0 || count > capacity) {
    error = At(in, Format("the number of %s (%d) is not between 0 and %d", what, count, capacity).c_str());
    return false;
  }
  return true;
}

// The four numbers quantity, price, minPrice and maxPrice.
bool ReadFourNumbers(TextReader& in, ItemRecord& item, std::string& error) {
  // The order here is the order in the file, and both FormatMarketplace and FormatPlayer write it.
  int* const fields[] = {&item.quantity, &item.price, &item.minPrice, &item.maxPrice};
  for (int* field : fields) {
    if (!in.ReadInt(*field)) {
      error = At(in, "fewer than four numbers (quantity, price, lowest and highest price)");
      return false;
    }
  }
  return true;
}

}  // namespace

// The count starts at 0 and grows with each accepted name, so after a failure the world still
// counts the locations before the bad line. The caller must go by the return value and not by the
// count.
bool ParseLocationList(std::string_view text, GameWorld& w, std::string& error, CLog* log) {
  w.locationCount = 0;
  TextReader in(text);
  int n = 0;
  if (!ReadCount(in, n, kMaxLocations, "locations", error)) return false;
  if (log) log->Write("%d", n);
  // Leaves the count's line; without this the first name read would be the empty rest of it.
  in.SkipWhitespace();
  for (int i = 0; i < n; ++i) {
    Location& loc = w.locations[i];
    if (!ReadNameLine(in, loc.name, "location name", error)) return false;
    if (log) log->Write("\n Location : %s", loc.name);
    // ReadWorldFolder opens a folder of this name inside the world folder, so the name must be a
    // single folder name and not a path.
    if (!tarnwick::IsPlainFolderName(loc.name, kMaxNameChars)) {
      error = Format("line %d: the location name \"%s\" is not a plain folder name", in.LineNumber() - 1, loc.name);
      return false;
    }
    // Compares with the earlier names only, which is enough to find every pair. The comparison is
    // exact, so names that differ in case count as different.
    for (int k = 0; k < i; ++k) {
      if (std::strcmp(w.locations[k].name, loc.name) == 0) {
        error = Format("line %d: the location \"%s\" is listed twice", in.LineNumber() - 1, loc.name);
        return false;
      }
    }
    // Clears what an earlier world left in this slot before the location is counted;
    // ParseMarketplace fills it later.
    loc.itemCount = 0;
    w.locationCount = i + 1;
  }
  return true;
}

// Each item takes four lines: separator, name, numbers, description. The stock and prices are kept
// as read, and the first item that fails ends the parse with the items before it still counted.
bool ParseMarketplace(std::string_view text, Location& loc, std::string& error, CLog* log) {
  loc.itemCount = 0;
  TextReader in(text);
  int m = 0;
  if (!ReadCount(in, m, kMaxMarketItems, "items", error)) return false;
  if (log) log->Write(" : %d items", m);
  for (int j = 0; j < m; ++j) {
    ItemRecord& item = loc.items[j];
    in.SkipLine();  // the separator line (for the first item, the rest of the count line)
    if (!ReadNameLine(in, item.name, "item name", error)) return false;
    // A bought item's name is read back from the profile after white space
    // is skipped: an empty name or leading blanks would not survive a save.
    if (item.name[0] == '\0' || item.name[0] == ' ' || item.name[0] == '\t') {
      error = Format("line %d: the item name is empty or starts with a blank", in.LineNumber() - 1);
      return false;
    }
    std::string_view numbers;
    if (in.ReadLine(numbers, 255) == TextReader::Line::End) {
      error = At(in, "the file ends before the numbers of an item");
      return false;
    }
    // The numbers get a reader of their own, confined to this line. With "5 100 50" the fourth
    // number is reported missing and not taken from the start of the description below.
    TextReader numbersIn(numbers);
    if (!ReadFourNumbers(numbersIn, item, error)) {
      // Replaces the text from ReadFourNumbers, whose line number counts within the single line
      // and not within the file.
      error = Format("line %d: fewer than four numbers (quantity, price, lowest and highest price)",
                     in.LineNumber() - 1);
      return false;
    }
    if (!ReadDescriptionLine(in, item.description, error)) return false;
    if (log)
      log->Write("\n Item : [%s|%d|%d|%d|%d|%s]", item.name, item.quantity, item.price, item.minPrice,
                 item.maxPrice, item.description);
    if (item.price < 1 || item.minPrice < 1 || item.maxPrice < 1) {
      error = Format("item \"%s\": a price below 1", item.name);
      return false;
    }
    // Equal bounds are allowed, and the current price may lie outside them; GetMarketHint is
    // declared to cope with both.
    if (item.minPrice > item.maxPrice) {
      error = Format("item \"%s\": the lowest price is above the highest", item.name);
      return false;
    }
    loc.itemCount = j + 1;
  }
  return true;
}

// Only the first number is read; anything after it in the file is ignored.
bool ParseDetails(std::string_view text, Location& loc, std::string& error, CLog* log) {
  TextReader in(text);
  if (!in.ReadInt(loc.crimeRating)) {
    error = "line 1: the crime rating is missing";
    return false;
  }
  if (log) log->Write("\n Crime rating : %d", loc.crimeRating);
  return true;
}

// Writes into p as it goes, so after false the player is partly overwritten and must not be used.
// The game time and the stored checksum go back to the caller separately; comparing the checksum
// is the caller's task.
bool ParsePlayer(std::string_view text, Player& p, int& gameTime, int& storedChecksum, std::string& error) {
  p.inventoryCount = 0;
  p.unitsCarried = 0;
  TextReader in(text);
  int n = 0;
  if (!ReadCount(in, n, kMaxInventory, "inventory entries", error)) return false;
  for (int i = 0; i < n; ++i) {
    ItemRecord& e = p.inventory[i];
    // Steps over the line end left behind by the count or by the previous entry's four numbers.
    in.SkipWhitespace();
    if (!ReadNameLine(in, e.name, "item name", error)) return false;
    if (!ReadDescriptionLine(in, e.description, error)) return false;
    if (!ReadFourNumbers(in, e, error)) return false;
    // Subtracting from the limit cannot overflow, while adding a huge quantity to unitsCarried
    // could. With 10 units already counted, 5 more pass and 6 are refused.
    if (e.quantity < 1 || e.quantity > kMaxUnitsCarried - p.unitsCarried) {
      error = At(in, "the inventory holds a quantity below 1 or more than 15 units in all");
      return false;
    }
    p.unitsCarried += e.quantity;
    p.inventoryCount = i + 1;
  }

  // Pairs a target with the word for its error message, so that the tables below give the file
  // order in one place.
  struct IntField {
    int* field;
    const char* name;
  };
  const IntField money[] = {{&p.cash, "cash"}, {&p.bankBalance, "bank balance"}, {&p.debt, "debt"},
                            {&p.depositRate, "deposit rate"}, {&p.loanRate, "loan rate"}};
  for (const IntField& f : money) {
    if (!in.ReadInt(*f.field)) {
      error = At(in, Format("the %s is missing", f.name).c_str());
      return false;
    }
  }
  // The two carries are floats in the middle of the integers, which is why the integers are split
  // into two tables.
  if (!in.ReadFloat(p.depositInterestCarry) || !in.ReadFloat(p.loanInterestCarry)) {
    error = At(in, "an interest carry is missing");
    return false;
  }
  const IntField rest[] = {{&gameTime, "game time"},
                           {&p.tradesWithLoss, "trades with loss"},
                           {&p.tradesWithProfit, "trades with profit"},
                           {&p.health, "health"},
                           {&p.itemsSold, "items sold"},
                           {&p.incidentCount, "incident count"},
                           {&p.incidentsSolved, "incidents solved"},
                           {&p.hasAthleticWear, "athletic wear"},
                           {&p.hasKevlarSuit, "kevlar suit"},
                           {&p.hasMilitaryWear, "military wear"},
                           {&p.loadCount, "load count"},
                           {&storedChecksum, "checksum"}};
  for (const IntField& f : rest) {
    if (!in.ReadInt(*f.field)) {
      error = At(in, Format("the %s is missing", f.name).c_str());
      return false;
    }
  }

  // Values no game can reach. The loan rate follows the deposit rate the way
  // the economy tick sets it (saturating at the top of the int range).
  if (p.depositRate < 1 || p.loanRate != tarnwick::SatAdd(p.depositRate, 3)) {
    error = "the interest rates are out of range";
    return false;
  }
  // A carry holds less than two dollars between ticks.
  if (!std::isfinite(p.depositInterestCarry) || !std::isfinite(p.loanInterestCarry) ||
      p.depositInterestCarry > 2.0f || p.loanInterestCarry > 2.0f) {
    // The finite test is needed besides the limit: a NaN compares false with 2.0 and would
    // otherwise pass.
    error = "an interest carry is out of range";
    return false;
  }
  // 0 is accepted although it is a lost game; HealthLost in the game watch deals with it.
  if (p.health < 0 || p.health > 100) {
    error = "the health is out of range";
    return false;
  }
  for (int flag : {p.hasAthleticWear, p.hasKevlarSuit, p.hasMilitaryWear}) {
    if (flag != 0 && flag != 1) {
      error = "a powerup flag is neither 0 nor 1";
      return false;
    }
  }
  return true;
}

// The line break comes before each name, so two locations give "2\r\nA\r\nB" with none after the
// last.
std::string FormatLocationList(const GameWorld& w) {
  std::string out = Format("%d", w.locationCount);
  for (int i = 0; i < w.locationCount; ++i) {
    out += "\r\n";
    out += w.locations[i].name;
  }
  return out;
}

// Every item both starts and ends with a line break. Between two items this makes a blank line,
// the separator ParseMarketplace skips; before the first item the break just ends the count line.
std::string FormatMarketplace(const Location& loc) {
  std::string out = Format("%d", loc.itemCount);
  for (int j = 0; j < loc.itemCount; ++j) {
    const ItemRecord& item = loc.items[j];
    out += "\r\n";
    out += item.name;
    out += Format("\r\n%d %d %d %d\r\n", item.quantity, item.price, item.minPrice, item.maxPrice);
    out += item.description;
    out += "\r\n";
  }
  return out;
}

std::string FormatDetails(const Location& loc) { return Format("%d\r\n", loc.crimeRating); }

// Writes the fields in the order ParsePlayer reads them. A new field has to be added at the same
// place in both. The checksum is written as given, not worked out here.
std::string FormatPlayer(const GameWorld& w, int gameTime, int checksum) {
  std::string out = Format("%d\r\n", w.inventoryCount);
  for (int i = 0; i < w.inventoryCount; ++i) {
    const ItemRecord& e = w.inventory[i];
    out += e.name;
    out += "\r\n";
    out += e.description;
    out += Format("\r\n%d %d %d %d\r\n", e.quantity, e.price, e.minPrice, e.maxPrice);
  }
  out += Format("%d %d %d\r\n", w.cash, w.bankBalance, w.debt);
  // Six decimals are kept, so a carry can read back slightly changed; CarryAsWritten allows for
  // that in the checksum.
  out += Format("%d %d %f %f\r\n", w.depositRate, w.loanRate, static_cast<double>(w.depositInterestCarry),
                static_cast<double>(w.loanInterestCarry));
  out += Format("%d\r\n", gameTime);
  out += Format("%d %d %d\r\n", w.tradesWithLoss, w.tradesWithProfit, w.health);
  out += Format("%d %d %d\r\n", w.itemsSold, w.incidentCount, w.incidentsSolved);
  out += Format("%d %d %d\r\n", w.hasAthleticWear, w.hasKevlarSuit, w.hasMilitaryWear);
  out += Format("%d\r\n", w.loadCount);
  out += Format("%d\r\n", checksum);
  return out;
}

namespace {

// The integer part of a carry as it reads back from the file (six decimals).
int CarryAsWritten(float carry) {
  // Room enough for the largest float: 39 digits, a point, six decimals, a sign and the ending
  // zero make 48.
  char text[64];
  // Goes through the same text form as the profile. A carry of 0.99999994 is written as "1.000000"
  // and counts as 1, where cutting the float directly would give 0 and the sum would differ after
  // loading.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(carry));
  return tarnwick::TruncToInt(std::strtod(text, nullptr));
}

// Adds up weighted values with wrapping arithmetic, since plain signed overflow is undefined in
// C++ and large balances times weights can exceed the int range.
class Checksum {
 public:
  // Adds value × weight number `k`.
  void Add(int k, int value) { sum_ = tarnwick::WrapAdd(sum_, tarnwick::WrapMul(value, tarnwick::build::kChecksumWeights[k])); }
  // For a value that takes no weight from the table.
  void AddPlain(int value) { sum_ = tarnwick::WrapAdd(sum_, value); }
  int Sum() const { return sum_; }

 private:
  int sum_ = 0;
};

}  // namespace

// Each field is tied to its weight number. Renumbering, adding or dropping one changes the sum, so
// existing profiles and the built-in kDataChecksum would no longer match.
int ProfileChecksum(const GameWorld& w) {
  // The numbers used below run from 0 to 26. A further field needs a further weight, and this
  // count raised with it.
  static_assert(std::size(tarnwick::build::kChecksumWeights) == 27);
  Checksum c;
  c.Add(0, w.locationCount);
  for (int i = 0; i < w.locationCount; ++i) {
    const Location& loc = w.locations[i];
    for (int j = 0; j < loc.itemCount; ++j) {
      const ItemRecord& item = loc.items[j];
      c.Add(1, item.quantity);
      c.Add(2, item.price);
      c.Add(3, item.minPrice);
      c.Add(4, item.maxPrice);
    }
    // The item count times the crime rating, unweighted: 4 items at rating 3 add 12.
    c.AddPlain(tarnwick::WrapMul(loc.itemCount, loc.crimeRating));
  }
  c.Add(5, w.inventoryCount);
  for (int i = 0; i < w.inventoryCount; ++i) {
    const ItemRecord& e = w.inventory[i];
    c.Add(6, e.quantity);
    c.Add(7, e.price);
    c.Add(8, e.minPrice);
    c.Add(9, e.maxPrice);
  }
  c.Add(10, w.cash);
  c.Add(11, w.bankBalance);
  c.Add(12, w.debt);
  c.Add(13, w.depositRate);
  c.Add(14, w.loanRate);
  c.Add(15, CarryAsWritten(w.depositInterestCarry));
  c.Add(16, CarryAsWritten(w.loanInterestCarry));
  c.Add(17, w.tradesWithLoss);
  c.Add(18, w.tradesWithProfit);
  c.Add(19, w.health);
  c.Add(20, w.itemsSold);
  c.Add(21, w.incidentCount);
  c.Add(22, w.incidentsSolved);
  c.Add(23, w.hasAthleticWear);
  c.Add(24, w.hasKevlarSuit);
  c.Add(25, w.hasMilitaryWear);
  c.Add(26, w.loadCount);
  return c.Sum();
}

namespace {

// Says why file `path` of a world folder could not be read; `unreadable`
// when nothing of it could be (as opposed to a file read and found too large).
bool Explain(fileio::ReadStatus status, const std::string& path, const std::string& why, std::string& error,
             bool* unreadable) {
  // Success leaves error and unreadable untouched, and the flag is never cleared here, so the
  // caller sets it to false beforehand.
  switch (status) {
    case fileio::ReadStatus::Ok:
      return true;
    case fileio::ReadStatus::TooLarge:
      error = Format("\"%s\": the file is larger than %zu bytes", path.c_str(), kMaxFileBytes);
      // Returns at once to skip the flag below: the file was reached, only its size is refused.
      return false;
    case fileio::ReadStatus::Missing:
      error = Format("\"%s\": the file is missing or cannot be opened", path.c_str());
      break;
    case fileio::ReadStatus::Refused:
      error = why;
      break;
    case fileio::ReadStatus::Error:
      error = why.empty() ? Format("\"%s\": the file cannot be read", path.c_str()) : why;
      break;
  }
  if (unreadable) *unreadable = true;
  return false;
}

// A folder of the world that could not be opened fails the read of its
// first file as a read of that file's path would.
fileio::ReadStatus OpenFailure(fileio::Kind kind) {
  // Every kind but Missing becomes Refused, so that Explain shows the reason the folder gave.
  return kind == fileio::Kind::Missing ? fileio::ReadStatus::Missing : fileio::ReadStatus::Refused;
}

// Puts the file's path in front of a parser's message. The parser runs as an argument of the call,
// and error is a reference, so its text is already there when this body starts.
bool Named(const std::string& path, bool ok, std::string& error) {
  if (!ok) error = Format("\"%s\": %s", path.c_str(), error.c_str());
  return ok;
}

}  // namespace

// Stops at the first file that fails. By then locationCount may include locations whose files were
// not read yet, so after false the world must not be played.
bool ReadWorldFolder(const std::string& folder, GameWorld& w, std::string& error, CLog* log, bool* unreadable) {
  w.locationCount = 0;
  std::string text, why;
  fileio::Kind kind = fileio::Kind::Unreachable;
  // Each folder is opened once; its files are read relative to it.
  fileio::Folder dir;
  const std::string listPath = folder + "/locations.txt";
  if (!dir.Open(folder, &why, &kind)) return Explain(OpenFailure(kind), listPath, why, error, unreadable);
  if (!Explain(dir.ReadFile("locations.txt", text, kMaxFileBytes, &why), listPath, why, error, unreadable)) return false;
  if (!Named(listPath, ParseLocationList(text, w, error, log), error)) return false;
  if (log) log->Write("\ndone.");

  for (int i = 0; i < w.locationCount; ++i) {
    Location& loc = w.locations[i];
    if (log) log->Write("\n Loading market info for [%s]", loc.name);
    // The joined paths serve the messages only; the files themselves are opened through the folder
    // objects.
    const std::string base = folder + "/" + loc.name;
    const std::string marketPath = base + "/marketplace.txt";
    fileio::Folder locationDir;
    if (!locationDir.Open(dir, loc.name, &why, &kind)) return Explain(OpenFailure(kind), marketPath, why, error, unreadable);
    if (!Explain(locationDir.ReadFile("marketplace.txt", text, kMaxFileBytes, &why), marketPath, why, error, unreadable))
      return false;
    if (!Named(marketPath, ParseMarketplace(text, loc, error, log), error)) return false;
    if (log) log->Write("\n--------");
    const std::string detailsPath = base + "/details.txt";
    if (!Explain(locationDir.ReadFile("details.txt", text, kMaxFileBytes, &why), detailsPath, why, error, unreadable))
      return false;
    if (!Named(detailsPath, ParseDetails(text, loc, error, log), error)) return false;
    if (log) log->Write("\n Done.");
  }
  return true;
}

// Leaves the locations alone. Most of these values enter ProfileChecksum, so changing one of those
// also changes the sum a new game is tested against.
void SetStartValues(GameWorld& w, int clockMs) {
  w.inventoryCount = 0;
  w.unitsCarried = 0;
  w.cash = 1000;
  w.bankBalance = 1000;
  w.debt = 800;
  w.depositRate = 2;
  // Gives 5, the only loan rate ParsePlayer accepts beside a deposit rate of 2.
  w.loanRate = w.depositRate + 3;
  w.depositInterestCarry = 0;
  w.loanInterestCarry = 0;
  w.startClock = clockMs;
  w.gameTimeBase = 0;
  w.tradesWithLoss = 0;
  w.tradesWithProfit = 0;
  w.itemsSold = 0;
  w.health = 100;
  w.incidentCount = 0;
  w.incidentsSolved = 0;
  w.hasAthleticWear = 0;
  w.hasKevlarSuit = 0;
  w.hasMilitaryWear = 0;
  w.loadCount = 0;
  // Marks the world as a different game; the game watch sees the new number on its next run and
  // restarts its beat markers at 0.
  ++w.originSerial;
}

void GameWorld::NewGame() {
  // Set again below only if this game's data fail their test.
  quitRequested = 0;
  locationCount = 0;
  unitsCarried = 0;
  // The journal is emptied even if the data are then refused, whereas the record begins only after
  // both tests have passed.
  if (journal) journal->Clear();
  g_log.Write("\n[NEW GAME]");
  g_log.Write("\nLoading locations : ");
  std::string error;
  // The result is kept for later, because the start values are set even when reading fails, and
  // the previous game's money and goods do not linger.
  const bool read = ReadWorldFolder(kDataFolder, *this, error, &g_log);
  SetStartValues(*this, CurrentServices().clock->NowMs());
  if (!read) {
    g_log.Write("\nGame data refused: %s", error.c_str());
    quitRequested = 1;  // before the box: the half-read world is no game in play
    CurrentServices().prompter->Inform(
        Format(TrFormat("Formats", "The game data cannot be used:\n%s.\n\nThe game will now quit"), error.c_str()));
    return;
  }
  // Must follow SetStartValues: before it, the sum would contain the cash, health and inventory of
  // the game played last.
  if (ProfileChecksum(*this) != tarnwick::build::kDataChecksum) {
    quitRequested = 1;
    CurrentServices().prompter->Inform(Tr("Rules", kModifiedMessage));
    return;
  }
  if (record) record->Begin(*this);  // the game's first moment
}
