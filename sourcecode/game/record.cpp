/*
 * Turns a played game into a compact log of events and reads such logs back, checking them
 * strictly. Begin or Resume opens the live record; ticks, commands and watches then append events
 * to body_ through Put, with times stored as differences from cursor_, the last second written.
 * Steady seconds are held back in run_ and have to be flushed before another event goes in. Close
 * adds a save and returns header plus body, the form WalkRecord accepts. RecordReader and
 * EncodeEvent share one byte layout, so a change to either needs its twin. A broken limit or
 * unusable input ends recording through Stop, which keeps the reason.
 */
#include "record.h"

#include <cstring>

#include "fileio.h"
#include "log.h"
#include "textutil.h"
#include "worldfiles.h"

static CLog g_log;

GameRecord g_record;

using tarnwick::Format;

namespace {

constexpr char kMagic[4] = {'T', 'W', 'G', 'R'};
// No real location equals -1, so the first Sync after Restart writes a Travel event for a location
// in range.
constexpr int kNoLocation = -1;
constexpr std::uint8_t kSettingsBits = 0x03;
constexpr std::uint32_t kLastChallengeDate = 2932896;  // 9999-12-31

// The two flags drive both encoder and reader: an argument is a signed varint right after the tag,
// a price is an unsigned varint after the result byte.
struct StepRow {
  const char* name;
  bool argument;
  bool price;
};
// Rows are looked up by the number of the Step, so their order has to follow the enum. The
// assertion below catches a wrong count, not two swapped rows.
constexpr StepRow kSteps[] = {
    {"buy", true, false},          {"confirm buy", true, true},  {"sell", true, false},
    {"confirm sell", true, true},  {"deposit", true, false},     {"withdraw", true, false},
    {"request loan", true, false}, {"pay loan", true, false},    {"use item", true, false},
    {"buy powerup", true, false},  {"incident", false, false},   {"run", false, false},
    {"fight", false, false},       {"bribe", false, false},      {"drop and run", false, false},
    {"surrender", false, false},
};
static_assert(std::size(kSteps) == static_cast<std::size_t>(Step::Count));

// The remainder keeps the index inside the table even for a value outside the enum; Step::Count
// itself would give row 0.
const StepRow& RowOf(Step step) { return kSteps[static_cast<std::size_t>(step) % std::size(kSteps)]; }

// Seven bits go into each byte, lowest first, and the top bit says that more follow. 300 becomes
// AC 02: its low seven bits are 2C, plus 80, then 300 >> 7 = 2.
void PutVarint(std::string& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
void PutSigned(std::string& out, std::int32_t v) {
  PutVarint(out, (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31));
}
// Writes the low byte first whatever the byte order of the machine, matching the shifts in Fixed32
// and Fixed64.
void PutFixed(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint8_t AnswerCode(PromptAnswer a) { return static_cast<std::uint8_t>(a) & 0x03; }

std::string Header(std::uint32_t events) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(static_cast<char>(kRecordVersion));
  PutVarint(out, events);
  return out;
}

// Walks a whole record with the reader; `each` sees every event.
template <typename Each>
bool WalkRecord(std::string_view bytes, std::string& error, std::size_t* headerSize, Each&& each) {
  // The callback runs while the walk is still under way, so a later fault can turn up after it has
  // seen good events. Callers have to discard what they gathered when the result is false.
  RecordReader in(bytes);
  if (!in.ReadHeader()) {
    error = in.Error();
    return false;
  }
  if (headerSize) *headerSize = in.HeaderSize();
  // One event object is reused for the whole walk. Fields that the current kind does not carry
  // still hold values from earlier events.
  RecordEvent e;
  EventKind last = EventKind::Begin;
  while (in.Next(e)) {
    // Next has already counted this event, so the first one reads as 1. The comparison below fails
    // both for a first event that is not Begin and for a later one that is.
    const bool first = in.EventsRead() == 1;
    if (first != (e.kind == EventKind::Begin)) {
      error = Format("step %u: %s", in.EventsRead(),
                     first ? "the record does not begin with a new game" : "a second new game inside one record");
      return false;
    }
    if (e.kind == EventKind::Challenge && in.EventsRead() != 2) {
      error = Format("step %u: a challenge that does not follow its new game", in.EventsRead());
      return false;
    }
    last = e.kind;
    each(e);
  }
  // Next returns false at a clean end and on a fault alike; the error text tells them apart.
  if (!in.Error().empty()) {
    error = in.Error();
    return false;
  }
  if (in.EventsRead() == 0 || last != EventKind::Save) {
    error = "the record does not end with a save";
    return false;
  }
  return true;
}

// A copy of the world that points at no record or journal.
std::shared_ptr<const GameWorld> Detached(const GameWorld& w) {
  auto copy = std::make_shared<GameWorld>(w);
  copy->record = nullptr;
  copy->journal = nullptr;
  return copy;
}

}  // namespace

const char* StepName(Step step) { return RowOf(step).name; }
bool StepHasArgument(Step step) { return RowOf(step).argument; }
bool StepHasPrice(Step step) { return RowOf(step).price; }
// Relies on the enum order: the incident steps have to stay in one block from IncidentOpen up to
// Count.
bool IsIncidentStep(Step step) { return step >= Step::IncidentOpen && step < Step::Count; }

// --- Reading ------------------------------------------------------------------

RecordReader::RecordReader(std::string_view bytes) : bytes_(bytes) {}

// Keeps the first reason, since later failures only follow from it. read_ counts finished events,
// so the one being read is read_ + 1; a fault in the header therefore reports step 1. Returning
// false lets callers write "return Fail(...)".
bool RecordReader::Fail(const std::string& why) {
  if (error_.empty()) error_ = Format("step %u: %s", read_ + 1, why.c_str());
  return false;
}

bool RecordReader::Byte(std::uint8_t& v) {
  if (pos_ >= bytes_.size()) return Fail("the record ends inside this step");
  v = static_cast<std::uint8_t>(bytes_[pos_++]);
  return true;
}

// Takes at most five bytes. Four bytes give 28 bits, so the fifth may add just 4 more; the test
// against 0x0F also refuses a continuation bit there.
bool RecordReader::Varint(std::uint32_t& v) {
  v = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    if (shift == 28 && b > 0x0F) return Fail("a number beyond 32 bits");
    v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return Fail("a number beyond 32 bits");
}

// Undoes PutSigned: the lowest bit picks a mask of all zeros or all ones. For u = 3, 1 ^
// 0xFFFFFFFF gives -2.
bool RecordReader::Signed(std::int32_t& v) {
  std::uint32_t u = 0;
  if (!Varint(u)) return false;
  v = static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1u)));
  return true;
}

bool RecordReader::Fixed32(std::int32_t& v) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    u |= static_cast<std::uint32_t>(b) << (8 * i);
  }
  v = static_cast<std::int32_t>(u);
  return true;
}

bool RecordReader::Fixed64(std::uint64_t& v) {
  v = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    v |= static_cast<std::uint64_t>(b) << (8 * i);
  }
  return true;
}

bool RecordReader::ReadHeader() {
  if (bytes_.size() > kMaxRecordBytes)
    return Fail(Format("the game record is larger than %zu MB", kMaxRecordBytes >> 20));
  // The length is tested first so that memcmp does not read past the end of a short input.
  if (bytes_.size() < sizeof kMagic || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0)
    return Fail("this is not a game record");
  pos_ = sizeof kMagic;
  std::uint8_t version = 0;
  if (!Byte(version)) return false;
  if (version != kRecordVersion)
    return Fail(Format("the game record has version %u; this game reads version %u", version, kRecordVersion));
  if (!Varint(count_)) return false;
  if (count_ > kMaxRecordEvents) return Fail(Format("the record holds more than %u steps", kMaxRecordEvents));
  // Remembers where the events begin, so that Resume can drop the old header and keep the rest.
  header_ = pos_;
  return true;
}

// Decodes one event into e and counts it once it is complete. After a false result the caller has
// to look at Error() to tell the end from a fault, and a failed event may have filled e partly.
bool RecordReader::Next(RecordEvent& e) {
  if (!error_.empty()) return false;
  if (read_ == count_) {
    // The count in the header and the length of the data have to agree, so leftover bytes are a
    // fault, not a quiet end.
    if (pos_ != bytes_.size()) return Fail("bytes after the last step");
    return false;
  }
  std::uint8_t tag = 0;
  if (!Byte(tag)) return false;
  std::uint32_t u = 0;
  // Commands have no separate tag byte: tags from EventKind::Step upward hold the step number
  // added to that base. Other event kinds therefore need values below it.
  if (tag >= static_cast<std::uint8_t>(EventKind::Step)) {
    if (tag - static_cast<unsigned>(EventKind::Step) >= static_cast<unsigned>(Step::Count))
      return Fail(Format("an unknown step (tag %u)", tag));
    e.kind = EventKind::Step;
    e.step = static_cast<Step>(tag - static_cast<unsigned>(EventKind::Step));
    e.argument = 0;
    if (StepHasArgument(e.step) && !Signed(e.argument)) return false;
    std::uint8_t result = 0;
    if (!Byte(result)) return false;
    // Bit 0 is the outcome, bits 1-2 the number of answers, then two bits for each answer. A
    // success with answers 1 and 2 is 1 + 4 + 8 + 64 = 77. Bits beyond the stated answers have to
    // be zero, so a result has a single valid spelling.
    const unsigned answers = (result >> 1) & 0x03;
    if ((result & 0x80) != 0 || answers > 2 || (result >> (3 + 2 * answers)) != 0)
      return Fail("a damaged result of a command");
    e.outcome = (result & 1) != 0;
    e.answers.clear();
    for (unsigned i = 0; i < answers; ++i)
      e.answers.push_back(static_cast<PromptAnswer>((result >> (3 + 2 * i)) & 0x03));
    e.price = 0;
    if (StepHasPrice(e.step) && !Varint(e.price)) return false;
    std::uint8_t lo = 0, hi = 0;
    if (!Byte(lo) || !Byte(hi)) return false;
    e.check = static_cast<std::uint16_t>(lo | (hi << 8));
    ++read_;
    return true;
  }
  e.kind = static_cast<EventKind>(tag);
  switch (e.kind) {
    case EventKind::Begin: {
      if (!Varint(u)) return false;
      if (u > kNicknameSize - 1) return Fail("a nickname longer than 255 bytes");
      // Compares with the bytes left instead of adding u to pos_, which keeps the test free of
      // overflow; pos_ does not pass the size.
      if (bytes_.size() - pos_ < u) return Fail("the record ends inside this step");
      e.nickname.assign(bytes_.substr(pos_, u));
      pos_ += u;
      // A zero byte would end the name early wherever it is handled as a C string.
      if (e.nickname.find('\0') != std::string::npos) return Fail("a nickname holding a zero byte");
      if (!Fixed32(e.dataChecksum) || !Fixed64(e.generator) || !Byte(e.settings) || !Byte(e.armed)) return false;
      for (int* beat : {&e.lastBeat, &e.lastIncidentBeat, &e.lastFeeBeat}) {
        if (!Varint(u)) return false;
        if (u >= 3600) return Fail("a beat marker beyond the hour");
        *beat = static_cast<int>(u);
      }
      break;
    }
    case EventKind::Load:
      if (!Fixed64(e.generator) || !Byte(e.settings) || !Byte(e.armed)) return false;
      break;
    case EventKind::Save:
      if (!Signed(e.delta) || !Fixed32(e.checksum)) return false;
      break;
    case EventKind::Tick:
    case EventKind::Reading:
      if (!Signed(e.delta)) return false;
      // Single ticks and runs draw on the same allowance. The size limit alone would not bound
      // playing time, because a run takes a few bytes however many seconds it stands for.
      if (e.kind == EventKind::Tick && ++ticks_ > kMaxRecordTicks)
        return Fail(Format("the record holds more than %llu seconds of ticks",
                           static_cast<unsigned long long>(kMaxRecordTicks)));
      break;
    case EventKind::TickRun:
      if (!Varint(e.ticks)) return false;
      // FlushRun writes a lone second as Tick, so a run of 0 or 1 does not come from the recorder.
      if (e.ticks < 2) return Fail("a run of fewer than two ticks");
      ticks_ += e.ticks;
      if (ticks_ > kMaxRecordTicks)
        return Fail(Format("the record holds more than %llu seconds of ticks",
                           static_cast<unsigned long long>(kMaxRecordTicks)));
      break;
    case EventKind::Travel:
      if (!Varint(u)) return false;
      if (u >= static_cast<std::uint32_t>(kMaxLocations)) return Fail("a location beyond the world's capacity");
      e.location = static_cast<int>(u);
      break;
    case EventKind::Settings:
      if (!Byte(e.settings)) return false;
      break;
    case EventKind::WatchBegin:
    case EventKind::WatchEnd:
      break;
    case EventKind::Challenge:
      if (!Varint(u)) return false;
      if (u > kLastChallengeDate) return Fail("a challenge date after the year 9999");
      e.challengeDate = static_cast<int>(u);
      if (!Varint(u)) return false;
      if (!tarnwick::challenge::ValidSeconds(u)) return Fail("a challenge longer than a game day, or of no time");
      e.challengeSeconds = static_cast<int>(u);
      break;
    default:
      return Fail(Format("an unknown step (tag %u)", tag));
  }
  // These checks wait until after the switch because three kinds share the settings byte and two
  // share the marker. read_ has not moved yet, so the message names this event.
  if ((e.kind == EventKind::Begin || e.kind == EventKind::Load || e.kind == EventKind::Settings) &&
      (e.settings & ~kSettingsBits) != 0)
    return Fail("unknown settings");
  if ((e.kind == EventKind::Begin || e.kind == EventKind::Load) && e.armed > 1)
    return Fail("a low-health warning marker that is neither 0 nor 1");
  ++read_;
  return true;
}

// On failure the vector keeps the events read before the fault; use it only when the result is
// true.
bool ParseRecord(std::string_view bytes, std::vector<RecordEvent>& events, std::string& error) {
  events.clear();
  return WalkRecord(bytes, error, nullptr, [&](const RecordEvent& e) { events.push_back(e); });
}

// Appends one event in the order in which RecordReader::Next takes it apart. It does not check
// ranges, so values the reader would refuse have to be kept out by the caller.
void EncodeEvent(const RecordEvent& e, std::string& out) {
  if (e.kind == EventKind::Step) {
    out.push_back(static_cast<char>(static_cast<unsigned>(EventKind::Step) + static_cast<unsigned>(e.step)));
    if (StepHasArgument(e.step)) PutSigned(out, e.argument);
    std::uint8_t result = e.outcome ? 1 : 0;
    // The result byte has room for two answers; further ones are dropped here, which is why
    // AddStep stops the record before it comes to that.
    const std::size_t answers = e.answers.size() < 2 ? e.answers.size() : 2;
    result = static_cast<std::uint8_t>(result | (answers << 1));
    for (std::size_t i = 0; i < answers; ++i)
      result = static_cast<std::uint8_t>(result | (AnswerCode(e.answers[i]) << (3 + 2 * i)));
    out.push_back(static_cast<char>(result));
    if (StepHasPrice(e.step)) PutVarint(out, e.price);
    PutFixed(out, e.check, 2);
    return;
  }
  out.push_back(static_cast<char>(e.kind));
  switch (e.kind) {
    case EventKind::Begin:
      PutVarint(out, static_cast<std::uint32_t>(e.nickname.size()));
      out += e.nickname;
      PutFixed(out, static_cast<std::uint32_t>(e.dataChecksum), 4);
      PutFixed(out, e.generator, 8);
      out.push_back(static_cast<char>(e.settings));
      out.push_back(static_cast<char>(e.armed));
      PutVarint(out, static_cast<std::uint32_t>(e.lastBeat));
      PutVarint(out, static_cast<std::uint32_t>(e.lastIncidentBeat));
      PutVarint(out, static_cast<std::uint32_t>(e.lastFeeBeat));
      break;
    case EventKind::Load:
      PutFixed(out, e.generator, 8);
      out.push_back(static_cast<char>(e.settings));
      out.push_back(static_cast<char>(e.armed));
      break;
    case EventKind::Save:
      PutSigned(out, e.delta);
      PutFixed(out, static_cast<std::uint32_t>(e.checksum), 4);
      break;
    case EventKind::Tick:
    case EventKind::Reading:
      PutSigned(out, e.delta);
      break;
    case EventKind::TickRun:
      PutVarint(out, e.ticks);
      break;
    case EventKind::Travel:
      PutVarint(out, static_cast<std::uint32_t>(e.location));
      break;
    case EventKind::Settings:
      out.push_back(static_cast<char>(e.settings));
      break;
    case EventKind::Challenge:
      PutVarint(out, static_cast<std::uint32_t>(e.challengeDate));
      PutVarint(out, static_cast<std::uint32_t>(e.challengeSeconds));
      break;
    // The watch markers carry no data, so their tag is the whole event.
    default:
      break;
  }
}

std::string FormatRecord(const std::vector<RecordEvent>& events) {
  std::string out = Header(static_cast<std::uint32_t>(events.size()));
  for (const RecordEvent& e : events) EncodeEvent(e, out);
  return out;
}

// A short fingerprint of the world stored with each command. The list of fields and their order
// are part of the record's meaning: changing either gives different checks for the same world.
std::uint16_t StepCheck(const GameWorld& w) {
  // FNV-1a over the numbers, folded to 16 bits.
  std::uint32_t h = 2166136261u;
  auto add = [&h](int v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i, u >>= 8) h = (h ^ (u & 0xFF)) * 16777619u;
  };
  for (int v : {w.cash, w.bankBalance, w.debt, w.depositRate, w.health, w.unitsCarried, w.inventoryCount,
                w.currentLocation, w.tradesWithProfit, w.tradesWithLoss, w.itemsSold, w.incidentsSolved,
                w.hasAthleticWear, w.hasKevlarSuit, w.hasMilitaryWear})
    add(v);
  // Folding mixes the upper half into the lower, so both count: 0x12345678 gives 0x1234 ^ 0x5678 =
  // 0x444C.
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

// Bit 0 is set for any nonzero ini_SIDP, bit 1 only when ini_Warning is exactly 1.
// ApplyRecordSettings writes them back as 0 or 1, so other values are not restored as they were.
std::uint8_t CurrentRecordSettings() {
  return static_cast<std::uint8_t>((ini_SIDP != 0 ? 1 : 0) | (ini_Warning == 1 ? 2 : 0));
}

void ApplyRecordSettings(std::uint8_t settings) {
  ini_SIDP = settings & 1;
  ini_Warning = (settings >> 1) & 1;
}

// --- The live record ----------------------------------------------------------------

void GameRecord::Stop(const std::string& why) {
  // Logs only on the change from recording to not recording, though the stored reason is replaced
  // each time. watchDepth_ is left alone, because watches already entered still have to be left.
  if (active_) g_log.Write("\nThe game is no longer recorded: %s", why.c_str());
  active_ = false;
  missing_ = why;
  body_.clear();
  body_.shrink_to_fit();
  events_ = 0;
  run_ = 0;
  pendingCount_ = 0;
  watchWritten_ = false;
}

// Can end the recording: past a limit, Stop empties the body and clears active_. Callers that go
// on to use the record have to test active_ again, as Close and MarkChallenge do.
void GameRecord::Put(const RecordEvent& e) {
  EncodeEvent(e, body_);
  ++events_;
  // The header takes at most 10 bytes.
  if (body_.size() + 10 > kMaxRecordBytes || events_ > kMaxRecordEvents)
    Stop(Format("the game record would grow beyond its limit (%zu MB, %u steps)", kMaxRecordBytes >> 20,
                kMaxRecordEvents));
}

// Writes the held seconds, one as Tick with delta 1, more as TickRun with their number. Call it
// before adding another kind of event, or those seconds would land after something that happened
// later.
void GameRecord::FlushRun() {
  if (run_ == 0) return;
  scratch_.kind = run_ == 1 ? EventKind::Tick : EventKind::TickRun;
  scratch_.delta = 1;
  scratch_.ticks = run_;
  run_ = 0;
  Put(scratch_);
}

// Whole seconds since startClock, cut toward zero: 2999 ms is second 2.
std::int32_t GameRecord::PlaySecond(const GameWorld& w, int clockMs) const {
  return tarnwick::WrapSub(clockMs, w.startClock) / 1000;
}

// Checks the second and counts it against the tick allowance. A false result means that the record
// has been stopped and the caller should leave at once.
bool GameRecord::Advance(std::int32_t second) {
  if (second > kMaxPlaySeconds || second < 0) {
    Stop("the game has run longer than a record can hold without a load");
    return false;
  }
  if (++ticks_ > kMaxRecordTicks) {
    Stop("the game record holds as many seconds of play as it can");
    return false;
  }
  return true;
}

// Resets the counters but not body_, so the caller has to clear or fill that itself. cursor_
// returns to 0 because times after a new game or a load are measured afresh, while ticks carries
// the total over.
void GameRecord::Restart(std::uint32_t events, std::uint64_t ticks) {
  events_ = events;
  ticks_ = ticks;
  cursor_ = 0;  // a new origin
  run_ = 0;
  location_ = kNoLocation;
  pendingCount_ = 0;
  watchWritten_ = false;
  active_ = true;
  missing_.clear();
}

// The generator's state is read before anything is changed, since the Begin event needs it as the
// starting point for the random numbers. If it cannot be had, no record is started.
void GameRecord::Begin(const GameWorld& w) {
  std::uint64_t state = 0;
  if (!CurrentServices().random->GetState(state)) {
    Stop("the generator's state cannot be read");
    return;
  }
  body_.clear();
  Restart(0, 0);
  isChallenge_ = false;
  challengeWorld_.reset();
  challengeOver_ = challengeResumed_ = false;
  // scratch_ is shared by the recording methods, so each has to set every field that its event
  // kind encodes.
  RecordEvent& e = scratch_;
  e.kind = EventKind::Begin;
  e.nickname = w.nickname;
  e.dataChecksum = ProfileChecksum(w);
  e.generator = state;
  e.settings = CurrentRecordSettings();
  settings_ = e.settings;
  e.armed = static_cast<std::uint8_t>(armed_ == 1 ? 1 : 0);
  e.lastBeat = e.lastIncidentBeat = e.lastFeeBeat = 0;  // a new origin starts them afresh
  Put(e);
}

// Takes a snapshot of the world the first time the challenge is found to be over, and does nothing
// afterwards. gameTimeBase holds play from before the current origin, so playMs is added to it.
void GameRecord::ChallengeMoment(const GameWorld& w, long long playMs) {
  if (!isChallenge_ || challengeOver_) return;
  if (challengeResumed_) {
    // Tested once after a load. If the base time alone is past the end, the challenge finished
    // before that save, so no snapshot is taken of the later world.
    challengeResumed_ = false;
    // Loaded from a save made after the end: the result lies in the record.
    if (tarnwick::challenge::Over(challenge_, w.gameTimeBase)) {
      challengeOver_ = true;
      return;
    }
  }
  if (!tarnwick::challenge::Over(challenge_, static_cast<long long>(w.gameTimeBase) + playMs)) return;
  challengeOver_ = true;
  challengeWorld_ = Detached(w);
}

// Ends the challenge without looking at the time; the world at this moment becomes the result
// unless one was already fixed.
void GameRecord::ChallengeLost(const GameWorld& w) {
  if (!isChallenge_ || challengeOver_) return;
  challengeResumed_ = false;
  challengeOver_ = true;
  challengeWorld_ = Detached(w);
}

void GameRecord::MarkChallenge(const tarnwick::challenge::Start& start) {
  // One event means that only Begin has been written. WalkRecord accepts a challenge in second
  // place and nowhere else.
  if (!active_ || events_ != 1) return;
  scratch_.kind = EventKind::Challenge;
  scratch_.challengeDate = start.date;
  scratch_.challengeSeconds = start.seconds;
  Put(scratch_);
  if (!active_) return;
  isChallenge_ = true;
  challenge_ = start;
}

// Continues a stored record. The bytes are walked to the end before they are adopted, so a damaged
// record is not extended; the walk also recovers the event count, the ticks and the challenge.
bool GameRecord::Resume(std::string_view bytes) {
  if (bytes.empty()) {
    Stop("the game began before games were recorded");
    return false;
  }
  std::string error;
  std::size_t header = 0;
  std::uint32_t count = 0;
  std::uint64_t ticks = 0;
  tarnwick::challenge::Start challenge;
  bool isChallenge = false;
  if (!WalkRecord(bytes, error, &header, [&](const RecordEvent& e) {
        ++count;
        // A run adds its length, a single tick adds 1, other events nothing. This total keeps the
        // tick limit in force across loads.
        ticks += e.kind == EventKind::TickRun ? e.ticks : e.kind == EventKind::Tick ? 1 : 0;
        if (e.kind == EventKind::Begin) challenge.generator = e.generator;
        if (e.kind == EventKind::Challenge) {
          isChallenge = true;
          challenge.date = e.challengeDate;
          challenge.seconds = e.challengeSeconds;
        }
      })) {
    Stop("the profile's game record cannot be used: " + error);
    return false;
  }
  std::uint64_t state = 0;
  if (!CurrentServices().random->GetState(state)) {
    Stop("the generator's state cannot be read");
    return false;
  }
  // The old header is left out because its count goes stale with the next event; Close builds a
  // new one.
  body_.assign(bytes.substr(header));
  Restart(count, ticks);
  isChallenge_ = isChallenge;
  challenge_ = challenge;
  challengeWorld_.reset();
  challengeOver_ = false;
  challengeResumed_ = true;
  RecordEvent& e = scratch_;
  e.kind = EventKind::Load;
  e.generator = state;
  e.settings = CurrentRecordSettings();
  settings_ = e.settings;
  e.armed = static_cast<std::uint8_t>(armed_ == 1 ? 1 : 0);
  Put(e);
  // Writing the Load event may itself have passed a limit, so success is read from active_.
  return active_;
}

// Returns the whole record, or an empty string when there is none. Recording carries on afterwards
// with the save kept in the body, so one record can hold several saves.
std::string GameRecord::Close(const GameWorld& w, int gameTime) {
  if (!active_) return {};
  FlushRun();
  const std::int32_t playMs = tarnwick::WrapSub(gameTime, w.gameTimeBase);
  // The save is timed in milliseconds against a cursor in seconds: at 12345 ms with cursor 12 the
  // delta is 345. The 64-bit sum cannot overflow before the range test.
  const std::int64_t delta = std::int64_t{playMs} - std::int64_t{cursor_} * 1000;
  if (playMs < 0 || playMs / 1000 > kMaxPlaySeconds || delta < INT32_MIN || delta > INT32_MAX) {
    Stop("the game has run longer than a record can hold without a load");
    return {};
  }
  ChallengeMoment(w, playMs);
  scratch_.kind = EventKind::Save;
  scratch_.delta = static_cast<std::int32_t>(delta);
  scratch_.checksum = ProfileChecksum(w);
  cursor_ = playMs / 1000;
  Put(scratch_);
  if (!active_) return {};
  // The header comes last because the count has to include the save just written.
  std::string out = Header(events_);
  out += body_;
  return out;
}

// Records one second of play. With the cursor at 5, second 6 only lengthens the run; second 9
// flushes it and writes a Tick with delta 3. The challenge is tested first, so a snapshot shows
// the world as passed in.
void GameRecord::Tick(const GameWorld& w, int clockMs) {
  if (!active_) return;
  const std::int32_t second = PlaySecond(w, clockMs);
  if (!Advance(second)) return;
  ChallengeMoment(w, 1000LL * second);
  if (second - cursor_ == 1 && run_ < (1u << 28)) {
    ++run_;
  } else {
    FlushRun();
    scratch_.kind = EventKind::Tick;
    scratch_.delta = second - cursor_;
    Put(scratch_);
  }
  cursor_ = second;
}

// Writes settings and location only where they differ from what the record last noted. A location
// outside the world's range is passed over, because the reader would reject it.
void GameRecord::Sync(const GameWorld& w) {
  if (!active_) return;
  FlushRun();
  const int settings = CurrentRecordSettings();
  if (settings != settings_) {
    scratch_.kind = EventKind::Settings;
    scratch_.settings = static_cast<std::uint8_t>(settings);
    settings_ = settings;
    Put(scratch_);
  }
  if (w.currentLocation != location_ && w.currentLocation >= 0 && w.currentLocation < kMaxLocations) {
    scratch_.kind = EventKind::Travel;
    scratch_.location = w.currentLocation;
    location_ = w.currentLocation;
    Put(scratch_);
  }
}

void GameRecord::AddStep(const GameWorld& w, Step step, std::int32_t argument, bool outcome,
                         const std::vector<PromptAnswer>& answers, std::uint32_t price) {
  if (!active_) return;
  if (answers.size() > 2) {
    Stop("a command asked more questions than a record holds");
    return;
  }
  // Held seconds came before this command and have to precede it in the record.
  FlushRun();
  RecordEvent& e = scratch_;
  e.kind = EventKind::Step;
  e.step = step;
  e.argument = argument;
  e.outcome = outcome;
  e.answers = answers;
  e.price = price;
  e.check = StepCheck(w);
  Put(e);
}

// Only the outermost watch clears the held readings; nested ones share its state.
void GameRecord::WatchEntered() {
  if (watchDepth_++ == 0) {
    watchWritten_ = false;
    pendingCount_ = 0;
  }
}

// Readings wait in pending_ until the watch proves worth recording, so an uneventful watch leaves
// no events behind. Once WatchBegin is written they go straight into the record.
void GameRecord::WatchReading(const GameWorld& w, int clockMs) {
  if (!active_) return;
  const std::int32_t second = PlaySecond(w, clockMs);
  if (!watchWritten_) {
    if (pendingCount_ < static_cast<int>(std::size(pending_))) pending_[pendingCount_++] = second;
    return;
  }
  FlushRun();
  scratch_.kind = EventKind::Reading;
  scratch_.delta = second - cursor_;
  cursor_ = second;
  Put(scratch_);
}

// Sync runs first so that settings and location stand before the watch opens. The held readings
// follow as differences: with cursor 10, readings 11, 11 and 13 become 1, 0 and 2. The loop tests
// active_ because a Put may end the recording.
void GameRecord::WriteWatchBegin(const GameWorld& w) {
  Sync(w);
  scratch_.kind = EventKind::WatchBegin;
  Put(scratch_);
  watchWritten_ = true;
  for (int i = 0; i < pendingCount_ && active_; ++i) {
    scratch_.kind = EventKind::Reading;
    scratch_.delta = pending_[i] - cursor_;
    cursor_ = pending_[i];
    Put(scratch_);
  }
  pendingCount_ = 0;
}

// The watch has to be opened now, so that commands given during the incident fall between its
// begin and end.
void GameRecord::WatchShowsIncident(const GameWorld& w) {
  if (active_ && !watchWritten_) WriteWatchBegin(w);
}

void GameRecord::WatchLeft(const GameWorld& w, bool didMore, int healthWarningArmed) {
  // Stored even when nothing is being recorded, because the next Begin or Load event takes its
  // marker from here.
  armed_ = healthWarningArmed;
  if (watchDepth_ > 0) --watchDepth_;
  if (active_ && (didMore || watchWritten_)) {
    // A watch that did more without showing an incident has not been opened yet, so its begin and
    // readings are written just before the end.
    if (!watchWritten_) WriteWatchBegin(w);
    scratch_.kind = EventKind::WatchEnd;
    Put(scratch_);
  }
  watchWritten_ = false;
  pendingCount_ = 0;
}

void TakeUpRecord(GameRecord& record, const std::string& folder) {
  namespace fileio = tarnwick::fileio;
  const std::string path = folder + "/" + kRecordFile;
  std::string bytes, why;
  switch (fileio::ReadFile(path, bytes, kMaxRecordBytes, &why)) {
    case fileio::ReadStatus::Ok:
    // A missing file takes the same path as one that was read: Resume answers empty bytes by
    // stopping the record with a reason of its own.
    case fileio::ReadStatus::Missing:
      record.Resume(bytes);
      return;
    case fileio::ReadStatus::TooLarge:
      record.Stop(Format("\"%s\" is larger than %zu MB", path.c_str(), kMaxRecordBytes >> 20));
      return;
    case fileio::ReadStatus::Refused:
      record.Stop(why);
      return;
    case fileio::ReadStatus::Error:
      record.Stop(Format("\"%s\" cannot be read (%s)", path.c_str(), why.c_str()));
      return;
  }
}
