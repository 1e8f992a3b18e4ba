/*
 * Turns a game's figures and its record into the JSON document sent to the ranking, and reads such
 * a document back under strict checks. Writing, reading and comparing all walk one field table, so
 * a field's name, type and range are set in one place. On the sending side a world gives the
 * figures and a closed copy of the record gives the replay bytes, which travel as zstd in base64.
 * On the receiving side ParseSubmission has to succeed before VerifySubmission, which replays the
 * decoded record and compares the outcome with the figures sent. The answer bodies are written and
 * read here too.
 */
#include "protocol.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>
#include <zstd.h>

#include "economy.h"
#include "record.h"
#include "standing.h"
#include "textutil.h"

namespace tarnwick::protocol {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Figures up to this bound fit an int, which is what lets FillComputedFigures narrow them without
// losing digits.
constexpr long long kMaxNumber = std::numeric_limits<std::int32_t>::max();
constexpr long long kBeatsPerDay = 3600;
constexpr std::size_t kMaxVersionLength = 32;
constexpr std::size_t kMaxReasonBytes = 300;
constexpr const char* kTooLarge = "The submission is larger than the server takes.";

// Record is apart from String because its text in the document is not its value: it goes through
// EncodeRecord and DecodeRecord, and FirstDifference leaves it out.
enum class Kind { String, Number, Record };

// The document's fields in their order: the one list that writing and
// reading follow. A number goes to `number` ("protocol", an int, is read
// apart), a text to `text`.
struct Field {
  // Serves as the JSON key, as the name quoted in a refusal and as the result of FirstDifference.
  const char* name;
  Kind kind;
  // Null for texts, for the record and for "protocol". A null `number` together with a null `text`
  // is how the loops below recognise "protocol".
  long long Submission::*number = nullptr;
  std::string Submission::*text = nullptr;
  // Largest value accepted, itself included; the lower bound is 0 for every number.
  long long max = kMaxNumber;
};

constexpr Field Number(const char* name, long long Submission::*member, long long max = kMaxNumber) {
  return {.name = name, .kind = Kind::Number, .number = member, .max = max};
}
constexpr Field Text(const char* name, std::string Submission::*member) {
  return {.name = name, .kind = Kind::String, .text = member};
}
// The record: a text in the document (EncodeRecord), its bytes in `text`.
constexpr Field Record(const char* name, std::string Submission::*member) {
  return {.name = name, .kind = Kind::Record, .text = member};
}

// The order counts beyond the layout of the document: when several numbers are out of range the
// refusal names the first one here, and FirstDifference reports the first mismatch in this order.
// "protocol" has to stay first so that a bad protocol number is reported ahead of the other range
// errors.
constexpr Field kFields[] = {
    {.name = "protocol", .kind = Kind::Number},
    Text("version", &Submission::version),
    Text("nickname", &Submission::nickname),
    Text("key", &Submission::key),
    Number("score", &Submission::score),
    Number("rank", &Submission::rank),
    Text("rankName", &Submission::rankName),
    Number("totalTrades", &Submission::totalTrades, 2 * kMaxNumber),  // a sum of two counters
    Number("itemsSold", &Submission::itemsSold),
    Number("tradesWithProfit", &Submission::tradesWithProfit),
    Number("tradesWithLoss", &Submission::tradesWithLoss),
    Number("incidents", &Submission::incidents),
    Number("incidentsSolved", &Submission::incidentsSolved),
    Number("loadCount", &Submission::loadCount),
    Number("efficiency", &Submission::efficiency),
    Number("cash", &Submission::cash),
    Number("bankBalance", &Submission::bankBalance),
    Number("debt", &Submission::debt),
    Number("day", &Submission::day),
    Number("beat", &Submission::beat),
    Record("record", &Submission::record),
};

// An indent of -1 keeps the text on one line, and `false` leaves UTF-8 unescaped. The replace
// handler matters because the library's default is to throw on a string that is not valid UTF-8,
// and a nickname is copied here as raw bytes.
std::string Dump(const OrderedJson& j) {
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}


// A field name fit to be quoted in a reason: short printable ASCII.
std::string Quoted(std::string_view name) {
  // The name may come straight from the request body, so an empty, overlong or non-ASCII one is
  // replaced by a neutral phrase rather than echoed to the player.
  if (name.empty() || name.size() > 40) return "a field";
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7f) return "a field";
  return "the field \"" + std::string(name) + "\"";
}

// Quoted gives a phrase in lower case; this lets it open a sentence, as in "a field" becoming "A
// field". Only the ASCII letters a to z are changed.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The submission in the result keeps its defaults, so a caller that gets a status other than 0
// sees nothing of a half-read document.
ParsedSubmission Refuse(int status, std::string reason) {
  ParsedSubmission p;
  p.status = status;
  p.reason = std::move(reason);
  return p;
}

// Reads a JSON integer of any size into `out` when it lies in 0 .. max.
// Returns 0 when it does, 422 for an integer outside that range (a number
// with a fraction of zero counts as an integer, so 1e12 is out of range
// rather than of the wrong type), 400 for anything else.
int ReadNumber(const Json& value, long long max, long long& out) {
  // Unsigned has to be tested first, because is_number_integer is also true for unsigned values
  // and reading one above the int64 range as signed would change it. The parser stores integers
  // without a minus sign as unsigned, so the next branch mostly serves negative ones.
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max)) return 422;
    out = static_cast<long long>(v);
    return 0;
  }
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    if (v < 0 || v > max) return 422;
    out = static_cast<long long>(v);
    return 0;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // With max 2147483647, 1e12 is whole and too large and gives 422, while 1.5 gives 400. A whole
    // float inside the range, such as 5.0, also gives 400, since the protocol takes integers only.
    // Integers too long for 64 bits reach this branch as floats too.
    if (std::isfinite(v) && std::floor(v) == v && (v < 0 || v > static_cast<double>(max))) return 422;
    return 400;
  }
  return 400;
}

bool IsVersionText(std::string_view v) {
  if (v.empty() || v.size() > kMaxVersionLength) return false;
  for (char c : v) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                    c == '-' || c == '_' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// Length of the UTF-8 sequence starting with byte b0 (1 for ASCII and for a
// byte that starts none: the caller has valid UTF-8).
std::size_t SequenceLength(unsigned char b0) {
  // Tested from the highest lead byte down, so each test only needs a lower bound: 0xE2 fails the
  // first, passes the second and gives 3.
  if (b0 >= 0xF0) return 4;
  if (b0 >= 0xE0) return 3;
  if (b0 >= 0xC0) return 2;
  return 1;
}

// `text` (valid UTF-8) cut to at most `limit` bytes on a character boundary,
// with control characters as spaces.
std::string CleanReason(const std::string& text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = SequenceLength(c);
    // A character that does not fit ends the text, even if a shorter one after it would fit. With
    // a limit of 300 and 299 bytes written, a two-byte character stops the loop at 299.
    if (i + n > text.size() || out.size() + n > limit) break;
    if (n == 1 && (c < 0x20 || c == 0x7f))
      out += ' ';
    else
      out.append(text, i, n);
    i += n;
  }
  return out;
}

// Parses `body` as JSON without exceptions; `duplicate` receives the first
// key that appears twice in one object.
Json ParseStrict(std::string_view body, std::string& duplicate, bool& hasDuplicate) {
  // A stack with one set of names for each object still open. The same name in an outer and an
  // inner object is therefore no duplicate, while two equal names in one nested object are.
  std::vector<std::set<std::string>> keys;
  hasDuplicate = false;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        keys.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!keys.empty() && parsed.is_string()) {
          const auto& name = parsed.get_ref<const std::string&>();
          // Repetition has to be caught during parsing, because the finished object holds one
          // value per name and no longer shows it. Only the first repeated name is kept, for the
          // refusal.
          if (!keys.back().insert(name).second && !hasDuplicate) {
            hasDuplicate = true;
            duplicate = name;
          }
        }
        break;
      default:
        break;
    }
    // Returning true keeps the parsed value; the callback only watches and filters nothing out.
    return true;
  };
  // With exceptions off, a syntax error gives a discarded value, which the caller has to test
  // before using the result.
  return Json::parse(body.begin(), body.end(), callback, /*allow_exceptions=*/false);
}

}  // namespace

bool IsValidKey(std::string_view key) {
  if (key.size() != kKeyDigits) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The inputs go into an otherwise zeroed Player, the rules library does the sums, and only the
// five derived fields are written back. The casts rely on the inputs lying within int, which
// ParseSubmission has checked before it calls this.
void FillComputedFigures(Submission& s) {
  Player p{};
  p.cash = static_cast<int>(s.cash);
  p.bankBalance = static_cast<int>(s.bankBalance);
  p.debt = static_cast<int>(s.debt);
  p.tradesWithProfit = static_cast<int>(s.tradesWithProfit);
  p.tradesWithLoss = static_cast<int>(s.tradesWithLoss);
  p.itemsSold = static_cast<int>(s.itemsSold);
  p.incidentCount = static_cast<int>(s.incidents);
  p.incidentsSolved = static_cast<int>(s.incidentsSolved);
  p.loadCount = static_cast<int>(s.loadCount);
  const StatisticsFigures f = ComputeStatistics(p);
  const int rank = GetRank(p);
  s.score = GetScore(p);
  // GetRank counts from 0 and the document from 1, so RankName takes the value before the
  // addition.
  s.rank = rank + 1;
  s.rankName = RankName(rank);
  s.totalTrades = f.totalTrades;
  s.efficiency = f.efficiency;
}

std::string SubmissionJson(const Submission& s) {
  OrderedJson j;
  for (const Field& f : kFields) {
    // The record has to be tested before `text`, because its table entry sets `text` as well and
    // would otherwise be written as raw bytes.
    if (f.kind == Kind::Record)
      j[f.name] = EncodeRecord(s.*f.text);
    else if (f.text)
      j[f.name] = s.*f.text;
    else if (f.number)
      j[f.name] = s.*f.number;
    else
      j[f.name] = s.protocol;
  }
  return Dump(j);
}

Submission SubmissionFromWorld(const GameWorld& world, const std::string& key, int day, int beat) {
  Submission s;
  // strnlen stops at the end of the array, so a nickname that fills it without a terminating zero
  // is still read within bounds.
  s.nickname.assign(world.nickname, strnlen(world.nickname, sizeof world.nickname));
  s.key = key;
  const StatisticsFigures f = ComputeStatistics(world);
  const int rank = GetRank(world);
  s.score = GetScore(world);
  s.rank = rank + 1;
  s.rankName = RankName(rank);
  s.totalTrades = f.totalTrades;
  s.itemsSold = f.itemsSold;
  s.tradesWithProfit = f.tradesWithProfit;
  s.tradesWithLoss = f.tradesWithLoss;
  s.incidents = f.incidents;
  s.incidentsSolved = f.incidentsSolved;
  s.loadCount = f.loadCount;
  s.efficiency = f.efficiency;
  s.cash = world.cash;
  s.bankBalance = world.bankBalance;
  s.debt = world.debt;
  // Protocol and version keep the defaults of Submission and the record stays empty;
  // SubmissionOfGame adds the record afterwards.
  s.day = day;
  s.beat = beat;
  return s;
}

bool SubmissionOfGame(const GameWorld& world, const GameRecord& record, const std::string& key, int gameTime,
                      Submission& out, std::string& missing) {
  if (!record.HasRecord()) {
    missing = record.Missing().empty() ? "the game has no record" : record.Missing();
    return false;
  }
  // Close works on the copy, so on failure the reason is also asked of the copy and not of
  // `record`.
  GameRecord copy = record;
  std::string bytes = copy.Close(world, gameTime);
  if (bytes.empty()) {
    missing = copy.Missing();
    return false;
  }
  // The same game time closes the record and gives day and beat, so that a replay ending at that
  // time yields the same two figures. `out` is written only on success.
  out = SubmissionFromWorld(world, key, DayOfGameTime(gameTime), BeatOfGameTime(gameTime));
  out.record = std::move(bytes);
  return true;
}

// The checks run from cheap to dear, and the first failure decides the answer: size, JSON syntax,
// protocol age, field names, types, ranges, formats, agreement of the figures, and then the
// record. Later steps lean on earlier ones, for instance doc.at on the presence check.
ParsedSubmission ParseSubmission(std::string_view body) {
  if (body.size() > kMaxSubmissionBytes) return Refuse(413, kTooLarge);
  std::string duplicate;
  bool hasDuplicate = false;
  const Json doc = ParseStrict(body, duplicate, hasDuplicate);
  if (doc.is_discarded()) return Refuse(400, "The submission is not valid JSON.");
  if (!doc.is_object()) return Refuse(400, "The submission must be a JSON object.");
  // An older game first: whatever else its document holds, it needs an update.
  {
    const auto protocol = doc.find("protocol");
    if (protocol == doc.end()) return Refuse(422, kTooOld);
    long long version = 0;
    // Only a readable number below the current version counts as too old. A protocol of 4, a
    // negative number or a text passes this point and is refused further down with its own reason.
    if (ReadNumber(*protocol, kMaxNumber, version) == 0 && version < kProtocolVersion)
      return Refuse(422, kTooOld);
  }
  if (hasDuplicate) return Refuse(400, Capitalised(Quoted(duplicate)) + " appears more than once.");
  for (const auto& item : doc.items()) {
    bool known = false;
    for (const Field& f : kFields) known = known || item.key() == f.name;
    if (!known) return Refuse(400, Capitalised(Quoted(item.key())) + " is not part of the submission protocol.");
  }

  // Presence and types first (400), then values (422).
  for (const Field& f : kFields) {
    const auto it = doc.find(f.name);
    if (it == doc.end()) return Refuse(400, Capitalised(Quoted(f.name)) + " is missing.");
    if (f.kind != Kind::Number && !it->is_string())
      return Refuse(400, Capitalised(Quoted(f.name)) + " must be a text.");
    if (f.kind == Kind::Number && !it->is_number())
      return Refuse(400, Capitalised(Quoted(f.name)) + " must be a whole number.");
  }

  ParsedSubmission out;
  Submission& s = out.submission;
  // Wrong types everywhere before any range, so that the status does not
  // depend on the order of the fields.
  int rangeStatus = 0;
  std::string rangeField;
  for (const Field& f : kFields) {
    // The earlier type check accepts any JSON number, so a fraction such as 1.5 is first noticed
    // here. A range error is only remembered while the loop goes on, since a later fraction still
    // has to win with 400.
    if (f.kind != Kind::Number) continue;
    long long value = 0;
    const int status = ReadNumber(doc.at(f.name), f.max, value);
    if (status == 400) return Refuse(400, Capitalised(Quoted(f.name)) + " must be a whole number.");
    if (status == 422 && rangeStatus == 0) {
      rangeStatus = 422;
      rangeField = f.name;
    }
    if (f.number)
      s.*f.number = value;
    else
      s.protocol = static_cast<int>(std::min<long long>(value, kMaxNumber));
  }
  // Out of range means another protocol when the field is "protocol", so that case goes to the
  // version sentence below instead.
  if (rangeStatus != 0 && rangeField != "protocol")
    return Refuse(422, Capitalised(Quoted(rangeField)) + " is out of range.");
  if (rangeStatus != 0 || s.protocol != kProtocolVersion)
    return Refuse(422, "This server speaks submission protocol version 3.");
  for (const Field& f : kFields)
    if (f.kind == Kind::String) s.*f.text = doc.at(f.name).get<std::string>();

  if (!IsVersionText(s.version)) return Refuse(422, "The game version is not a version number.");
  if (!IsValidKey(s.key)) return Refuse(422, "The key must be 32 lowercase hexadecimal digits.");
  if (!IsPlainFolderName(s.nickname, kNicknameSize - 1))
    return Refuse(422, "The nickname is not one the game accepts.");
  if (s.beat >= kBeatsPerDay) return Refuse(422, "The beat must lie between 0 and 3599.");
  if (s.incidentsSolved > s.incidents) return Refuse(422, "More incidents are solved than were met.");

  // Recomputed on a copy so that the figures sent stay intact for the comparison. The range check
  // has returned by now for any input outside int, which FillComputedFigures needs.
  Submission computed = s;
  FillComputedFigures(computed);
  // The total is compared before score and rank, so a wrong sum is named as such. With 3 trades
  // with profit and 2 with loss, a total of 6 is refused here.
  if (computed.totalTrades != s.totalTrades)
    return Refuse(422, "The total of trades does not agree with the trades with profit and with loss.");
  if (computed.score != s.score) return Refuse(422, "The score does not agree with the figures sent.");
  if (computed.rank != s.rank || computed.rankName != s.rankName)
    return Refuse(422, "The rank does not agree with the score.");
  if (computed.efficiency != s.efficiency)
    return Refuse(422, "The efficiency does not agree with the figures sent.");
  // The record last: the dearest part of reading.
  for (const Field& f : kFields) {
    if (f.kind != Kind::Record) continue;
    const std::string& text = doc.at(f.name).get_ref<const std::string&>();
    std::string error;
    if (!DecodeRecord(text, kMaxRecordBytes, s.*f.text, error)) {
      s.*f.text = std::string();
      // Only the base64 error gives 400, and it is recognised by the start of its sentence.
      // Rewording that sentence in DecodeRecord without changing this text would turn the status
      // into 422.
      return Refuse(error.rfind("The game record is not base64", 0) == 0 ? 400 : 422, error);
    }
  }
  return out;
}

// Builds a submission from the replayed world with the sender's key, so the key cannot differ. The
// version is skipped because the world does not supply one: `mine` carries that of this build.
// "protocol" and the record are not compared.
std::string FirstDifference(const Submission& sent, const GameWorld& replayed, int gameTime) {
  const Submission mine =
      SubmissionFromWorld(replayed, sent.key, DayOfGameTime(gameTime), BeatOfGameTime(gameTime));
  if (mine.nickname != sent.nickname) return "nickname";
  for (const Field& f : kFields) {
    if (f.number && mine.*f.number != sent.*f.number) return f.name;
    if (f.kind == Kind::String && mine.*f.text != sent.*f.text && f.text != &Submission::version)
      return f.name;
  }
  return {};
}

Verification VerifySubmission(const Submission& sent, const WorldFiles& world, const ReplayLimits& limits) {
  Verification v;
  v.replay = ReplayGame(sent.record, world, limits);
  // The world is dereferenced only after this test. The replay result stays in `v` on failure too,
  // so the caller can still look at it.
  if (!v.replay.ok) {
    v.reason = std::string(kNotReproduced) + " The replay stopped at " + v.replay.reason + ".";
    return v;
  }
  const std::string differs = FirstDifference(sent, *v.replay.world, v.replay.gameTime);
  if (!differs.empty()) {
    v.reason = std::string(kNotReproduced) + " The replayed game gives another \"" + differs + "\".";
    return v;
  }
  v.ok = true;
  return v;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

// Three bytes become four characters of six bits each. The bytes "Jo" (0x4A 0x6F) leave a rest of
// two: v is 0x4A6F00, the six-bit values are 18, 38 and 60, and the result is "Sm8=".
std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                            (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    // No mask is needed here, since v stays below 2^24 and the shift leaves six bits.
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (rest == 2) v |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// An empty text is valid and gives no bytes. When the result is false, `bytes` may hold a partly
// decoded buffer and must not be used.
bool FromBase64(std::string_view text, std::string& bytes) {
  // The value of each character, -1 for those outside the alphabet: a
  // record's 30 KB are decoded without a branch per character.
  static constexpr auto kValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  bytes.resize(text.size() / 4 * 3);
  char* out = bytes.data();
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int pad = 0;
    // Padding is accepted only at the end of the last group. A '=' anywhere else is looked up like
    // any character, finds -1 and fails the group.
    if (i + 4 == text.size() && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t v = 0;
    int bad = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = k >= 4 - pad ? 0 : kValues[static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)])];
      bad |= d;  // negative once any character is outside the alphabet
      v = (v << 6) | (static_cast<std::uint32_t>(d) & 63u);
    }
    if (bad < 0) return false;
    // The bits a padded group leaves over must be zero (one spelling per byte string).
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) return false;
    *out++ = static_cast<char>(v >> 16);
    // A group with one '=' yields two bytes and one with two yields a single byte, so the buffer,
    // sized for full groups, is trimmed after the loop. For "Sm8=" it shrinks from 3 to 2, while
    // "Sm9=" has already been refused because v ends in 0x40.
    if (pad < 2) *out++ = static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) *out++ = static_cast<char>(v & 0xFF);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return true;
}

std::string EncodeRecord(std::string_view record) {
  // compressBound is the worst case for this input size, so the compression cannot fail for lack
  // of room. ZSTD_compress also writes the content size into the frame, which DecodeRecord insists
  // on.
  std::string frame(ZSTD_compressBound(record.size()), '\0');
  // Level 9: within a few per cent of the tightest on records, and a record
  // at its cap still compresses in well under a second on the player's side.
  const std::size_t n = ZSTD_compress(frame.data(), frame.size(), record.data(), record.size(), 9);
  if (ZSTD_isError(n)) return {};
  frame.resize(n);
  return Base64(frame);
}

// The checks on the frame header come first, and decompression starts only for a claim within the
// cap. Every refusal leaves `record` empty and a sentence in `error`.
bool DecodeRecord(std::string_view text, std::size_t maxBytes, std::string& record, std::string& error) {
  record.clear();
  std::string frame;
  if (!FromBase64(text, frame)) {
    error = "The game record is not base64.";
    return false;
  }
  // One whole frame that states its size, within the cap, and nothing after it.
  const unsigned long long claimed = ZSTD_getFrameContentSize(frame.data(), frame.size());
  // The second test compares the length of the first frame with all the bytes, so a second frame
  // or stray bytes after it are refused. The error and unknown markers are huge unsigned values,
  // so both are tested before the cap; otherwise they would be reported as a record that is too
  // large.
  if (claimed == ZSTD_CONTENTSIZE_ERROR || ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size()) {
    error = "The game record is not one zstd frame.";
    return false;
  }
  if (claimed == ZSTD_CONTENTSIZE_UNKNOWN) {
    error = "The game record does not state its size.";
    return false;
  }
  if (claimed > maxBytes) {
    error = "The game record is larger than a game record may be.";
    return false;
  }
  // The destructor frees the decoder on each of the returns below.
  struct Context {
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(dctx); }
  } context;
  if (!context.dctx) {
    error = "The game record cannot be decompressed now.";
    return false;
  }
  // The window the decoder may allocate: no more than the cap needs.
  ZSTD_DCtx_setParameter(context.dctx, ZSTD_d_windowLogMax, 23);
  // The output grows as bytes actually come out, never on the claim alone.
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  constexpr std::size_t kStep = 64 * 1024;
  for (;;) {
    const std::size_t before = record.size();
    if (before >= maxBytes + 1) break;
    // One byte beyond the cap is allowed so that an overrun shows up as a size above maxBytes.
    // With a cap of 100000 the buffer grows to 65536 and then to 100001, and a full buffer at that
    // point ends the loop.
    record.resize(std::min(before + kStep, maxBytes + 1));
    ZSTD_outBuffer out{record.data() + before, record.size() - before, 0};
    const std::size_t rc = ZSTD_decompressStream(context.dctx, &out, &in);
    // Drops the part of the step that was not filled, so that record.size() is the count of bytes
    // produced and the next round continues right behind them.
    record.resize(before + out.pos);
    if (ZSTD_isError(rc)) {
      record.clear();
      error = "The game record cannot be decompressed.";
      return false;
    }
    if (rc == 0) break;  // the frame is complete
    // Free room in the output means the decoder has nothing held back, so with the input used up
    // the frame cannot be finished. If the output is full, more may still be waiting inside the
    // decoder and another round is needed.
    if (in.pos == in.size && out.pos < out.size) {
      record.clear();
      error = "The game record is cut short.";
      return false;
    }
  }
  if (record.size() > maxBytes || record.size() != claimed) {
    error = record.size() > maxBytes ? "The game record is larger than a game record may be."
                                     : "The game record is not the size it claims.";
    record.clear();
    return false;
  }
  return true;
}

std::string AcceptedAnswerJson(long long position, long long players, const std::string& challenge) {
  OrderedJson j;
  j["accepted"] = true;
  j["position"] = position;
  j["players"] = players;
  // The field is left out rather than sent empty, so its presence tells the game that there is a
  // sentence to show.
  if (!challenge.empty()) j["challenge"] = challenge;
  return Dump(j);
}

std::string RefusedAnswerJson(const std::string& reason) {
  OrderedJson j;
  j["accepted"] = false;
  j["reason"] = reason;
  return Dump(j);
}

// Each early return hands back the default answer with `valid` false; the flag is set only once
// the required fields have passed their checks.
SubmitAnswer ParseSubmitAnswer(std::string_view body) {
  SubmitAnswer a;
  const Json doc = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return a;
  const auto accepted = doc.find("accepted");
  if (accepted == doc.end() || !accepted->is_boolean()) return a;
  constexpr long long kMaxCount = 1LL << 53;
  if (accepted->get<bool>()) {
    const auto position = doc.find("position");
    const auto players = doc.find("players");
    if (position == doc.end() || players == doc.end()) return a;
    if (!position->is_number_integer() || !players->is_number_integer()) return a;
    // Tested before the conversion below, because an unsigned value above the int64 range would
    // turn into a different, possibly negative number there.
    if (position->is_number_unsigned() && position->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxCount))
      return a;
    if (players->is_number_unsigned() && players->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxCount))
      return a;
    const long long p = position->get<std::int64_t>();
    const long long m = players->get<std::int64_t>();
    // Places start at 1 and cannot exceed the number of players: position 3 of 2 players makes the
    // answer invalid. The bound on m also bounds p.
    if (p < 1 || m < p || m > kMaxCount) return a;
    a.valid = true;
    a.accepted = true;
    a.position = p;
    a.players = m;
    const auto challenge = doc.find("challenge");
    // A challenge of the wrong type is ignored and the answer stays valid. The JSON parser rejects
    // strings that are not UTF-8, which gives CleanReason the valid text it needs.
    if (challenge != doc.end() && challenge->is_string())
      a.challenge = CleanReason(challenge->get<std::string>(), kMaxReasonBytes);
    return a;
  }
  const auto reason = doc.find("reason");
  if (reason == doc.end() || !reason->is_string()) return a;
  a.valid = true;
  a.accepted = false;
  a.reason = CleanReason(reason->get<std::string>(), kMaxReasonBytes);
  return a;
}

}  // namespace tarnwick::protocol
