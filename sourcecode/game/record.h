// The game record: everything that decides the course of a game, from its
// first moment, so that the rules can play it again (replay.h) and arrive at
// the same world. It is saved with the profile as "record.bin".
//
// What fixes a game: the world files it starts from (the shipped data
// folder), the generator's state at its first moment, and the inputs from
// outside: the moments time passed (the economy tick and the game watch read
// the clock), the commands with their arguments, the answers to the
// questions asked inside them, the location the player is at and the two
// settings the rules read. The record holds these inputs, and after each
// command a few check values, so that a replay that goes astray says where.
//
// Format, version 1 (all numbers little-endian):
//
//   "TWGR"  4 bytes, the magic
//   1       1 byte, the version
//   n       varint, the number of events that follow
//   events  n events, each a tag byte and its fields
//
// A varint is an unsigned LEB128 number of at most 5 bytes (values up to
// 2^32 - 1); a signed varint is the zigzag form of a 32-bit int. Times are
// play seconds: (clock - startClock) / 1000 in the clock's 32-bit arithmetic,
// the seconds of play since the game's origin (a new game or a load; a pause
// does not count). Every timed event moves the cursor, the play second of the
// previous timed event, which Begin and Load set to 0.
//
//   0x01 Begin       the new game: nickname (varint length 0..255, bytes
//                    without a zero byte), the data checksum of the world
//                    files (4 bytes), the generator's state (8 bytes), the
//                    settings byte, healthWarningArmed (1 byte, 0 or 1), then
//                    lastBeat, lastIncidentBeat and lastFeeBeat (varints
//                    below 3600). The first event, and only there.
//   0x02 Load        the profile saved by the Save just before it was loaded
//                    again: the generator's state (8 bytes), the settings
//                    byte, healthWarningArmed (1 byte).
//   0x03 Save        the game was saved: its play time in ms (signed varint,
//                    relative to cursor * 1000) and the profile checksum of
//                    the world saved (4 bytes). The last event is a Save.
//   0x04 Tick        an economy tick that changed the world, at cursor + d
//                    seconds (signed varint d).
//   0x05 TickRun     varint k >= 2: k such ticks, one second apart, at
//                    cursor + 1 .. cursor + k (continuous play costs two
//                    bytes for up to 127 seconds).
//   0x06 Travel      varint: the player's location from here on.
//   0x07 Settings    the settings byte from here on: bit 0 set when the
//                    same item bought at different prices stays on separate
//                    lines (ini_SIDP != 0), bit 1 when warnings are on
//                    (ini_Warning == 1); the other bits are 0.
//   0x08 WatchBegin  a run of the game watch that did more than the tick
//                    (an incident, the protection fee): the watch runs again
//                    here, up to the WatchEnd that closes it. Its clock
//                    readings are the Reading events inside, its incident the
//                    IncidentOpen and actions inside.
//   0x09 Reading     a clock reading of the watch at cursor + d (signed varint d).
//   0x0A WatchEnd
//   0x0B Challenge   the new game is a daily challenge (challenge.h): its
//                    date (varint, days since 1970-01-01, at most that of
//                    9999-12-31) and its length in seconds of game time
//                    (varint, 1 .. 3600). The Begin's generator state is the
//                    challenge's. Only as the second event, right after the
//                    Begin.
//   0x10+k Step k    a command (k below): its argument (signed varint) for
//                    the commands that take one, a result byte (bit 0: what
//                    the command returned, or for an incident action whether
//                    it ended the encounter; bits 1-2: the number of answers
//                    given to its questions, 0..2; bits 3-4 and 5-6: those
//                    answers, 0 OK, 1 Cancel, 2 Yes, 3 No; bit 7: 0), for
//                    ConfirmBuy and ConfirmSell the unit price of the goods
//                    (varint), and the step check (2 bytes, StepCheck() of
//                    the world after the command).
//
// A daily challenge ends at the first Tick or Save whose game time (the
// game time at the origin plus the event's play seconds, or the save's play
// ms) reaches the challenge's length; its result is the world just before
// that event. A game that ends earlier by a loss or a quit has no result.
//
// A record is at most kMaxRecordBytes long, holds at most kMaxRecordEvents
// events and kMaxRecordTicks seconds of ticks, and no origin runs longer than
// kMaxPlaySeconds: the reader refuses anything beyond, and the game stops
// recording (the profile then has no record) when its record would grow
// beyond them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "challenge.h"
#include "gameworld.h"
#include "services.h"

struct EconomyMarkers;
struct WatchMarkers;

inline constexpr const char* kRecordFile = "record.bin";
inline constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;
inline constexpr std::uint32_t kMaxRecordEvents = 1'000'000;
inline constexpr std::uint64_t kMaxRecordTicks = 4'000'000;
inline constexpr std::int64_t kMaxPlaySeconds = 2'000'000;  // below the clock's wrap (2^31 ms)
inline constexpr std::uint8_t kRecordVersion = 1;

// The commands a record holds, in the order of their tags (0x10 + the value).
enum class Step : std::uint8_t {
  Buy,          // BuyCommand: the selected market row
  ConfirmBuy,   // the buy dialog's quantity
  Sell,         // SellCommand: the selected inventory row
  ConfirmSell,  // the sell dialog's quantity
  Deposit,      // the amount
  Withdraw,
  RequestLoan,
  PayLoan,
  UseItem,      // the selected inventory row
  BuyPowerup,   // 0 athletic wear, 1 kevlar suit, 2 military wear
  IncidentOpen,
  Run,
  Fight,
  Bribe,
  DropAndRun,
  Surrender,
  Count
};
// "buy", "confirm buy", ... for the replay's messages.
const char* StepName(Step step);
bool StepHasArgument(Step step);
bool StepHasPrice(Step step);
bool IsIncidentStep(Step step);  // IncidentOpen and the five actions

enum class EventKind : std::uint8_t {
  Begin = 0x01,
  Load = 0x02,
  Save = 0x03,
  Tick = 0x04,
  TickRun = 0x05,
  Travel = 0x06,
  Settings = 0x07,
  WatchBegin = 0x08,
  Reading = 0x09,
  WatchEnd = 0x0A,
  Challenge = 0x0B,
  Step = 0x10,  // 0x10 + Step
};

// One event, decoded. Only the fields of its kind mean anything.
struct RecordEvent {
  EventKind kind = EventKind::Tick;
  // Begin
  std::string nickname;
  std::int32_t dataChecksum = 0;
  int lastBeat = 0, lastIncidentBeat = 0, lastFeeBeat = 0;
  // Begin, Load
  std::uint64_t generator = 0;
  std::uint8_t armed = 1;
  // Begin, Load, Settings
  std::uint8_t settings = 0;
  // Save: play ms; Tick, Reading: seconds (both relative to the cursor)
  std::int32_t delta = 0;
  // Save
  std::int32_t checksum = 0;
  // TickRun
  std::uint32_t ticks = 0;
  // Travel
  int location = 0;
  // Step
  Step step = Step::Buy;
  std::int32_t argument = 0;
  bool outcome = false;
  std::vector<PromptAnswer> answers;  // at most 2
  std::uint32_t price = 0;
  std::uint16_t check = 0;
  // Challenge
  int challengeDate = 0;
  int challengeSeconds = 0;
};

// Decodes one event after another from a record's bytes, within the limits
// above. Never reads past the end, allocates no more than the event needs.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes);
  // The header: false (with Error()) for a record that is not one.
  bool ReadHeader();
  std::uint32_t EventCount() const { return count_; }
  std::size_t HeaderSize() const { return header_; }
  // The next event; false at the end (Error() empty) or for a damaged one.
  bool Next(RecordEvent& e);
  std::uint32_t EventsRead() const { return read_; }
  const std::string& Error() const { return error_; }
  bool AtEnd() const { return read_ == count_ && error_.empty(); }

 private:
  bool Fail(const std::string& why);
  bool Byte(std::uint8_t& v);
  bool Varint(std::uint32_t& v);
  bool Signed(std::int32_t& v);
  bool Fixed32(std::int32_t& v);
  bool Fixed64(std::uint64_t& v);

  std::string_view bytes_;
  std::size_t pos_ = 0, header_ = 0;
  std::uint32_t count_ = 0, read_ = 0;
  std::uint64_t ticks_ = 0;
  std::string error_;
};

// Reads a whole record: its events, checked as the reader checks them, with
// Begin first and only there and a Save last. False with `error` otherwise.
bool ParseRecord(std::string_view bytes, std::vector<RecordEvent>& events, std::string& error);
// The bytes of a record of these events.
std::string FormatRecord(const std::vector<RecordEvent>& events);
void EncodeEvent(const RecordEvent& e, std::string& out);

// The check value of the world after a command: a 16-bit hash of the
// player's money, rates, health, goods, counters and location.
std::uint16_t StepCheck(const GameWorld& w);
// The unit price a ConfirmBuy or ConfirmSell step records: the price of the
// marketplace row the dialog trades (0 for other steps or no such row).
std::uint32_t RecordedPrice(const GameWorld& w, Step step);
// Whether a run of the watch charged (or paid) the protection fee, from the
// origin and the fee marker before it (origin-adjusted) and the markers after.
bool WatchChargedFee(const GameWorld& w, const WatchMarkers& m, int originBefore, int feeBeatBefore);
// The settings byte of the settings as they are now.
std::uint8_t CurrentRecordSettings();
// Sets ini_SIDP and ini_Warning from a settings byte.
void ApplyRecordSettings(std::uint8_t settings);

class GameRecord;
// At a load: takes up the record of profile folder `folder` (its file
// kRecordFile); a missing or empty file, one too large, damaged or not a
// regular file leaves the game without a record (GameRecord::Missing says why).
void TakeUpRecord(GameRecord& record, const std::string& folder);

// The record of the game in play. The program attaches one to the world
// (GameWorld::record); the rules write into it as they run: NewGame begins
// a record, LoadProfile takes up the loaded profile's, SaveProfile closes it
// with a Save and writes it, the commands, the tick and the watch add their
// events. Without a generator whose state can be read, or after a load of a
// profile without a record, there is no record until the next new game.
class GameRecord {
 public:
  bool HasRecord() const { return active_; }
  // Bytes of the events so far (without the header).
  std::size_t Size() const { return body_.size(); }
  // Why the game has no record, when it has none ("" before any game).
  const std::string& Missing() const { return missing_; }

  // A new game (after SetStartValues): a fresh record.
  void Begin(const GameWorld& w);
  // Right after Begin, for a daily challenge (whose state the generator was
  // set to before the new game): adds the Challenge event.
  void MarkChallenge(const tarnwick::challenge::Start& start);
  // The challenge this game began as (the record's Challenge event), or null
  // for a normal game or without a record.
  const tarnwick::challenge::Start* Challenge() const { return active_ && isChallenge_ ? &challenge_ : nullptr; }
  // The world of a challenge game when it ended: just before the first
  // economy tick or save at or after the challenge's length of game time
  // (what the replay gives too). Null while it runs, and for other games.
  const GameWorld* ChallengeWorld() const { return Challenge() ? challengeWorld_.get() : nullptr; }
  // Whether the challenge has ended (also when it ended before the save this
  // game was loaded from: then its world is not at hand here).
  bool ChallengeOver() const { return Challenge() && challengeOver_; }
  // A challenge game was lost before its end: the lost world is its result.
  void ChallengeLost(const GameWorld& w);
  // A load: takes up `bytes`, the loaded profile's record ("" when it has
  // none), and adds the Load. False, with the reason in Missing(), when the
  // game goes on without a record.
  bool Resume(std::string_view bytes);
  // No record from here on (a profile refused, tests).
  void Stop(const std::string& why);
  // A save at game time `gameTime`: adds the Save and returns the whole
  // record as it is saved ("" without a record).
  std::string Close(const GameWorld& w, int gameTime);

  // The hooks of the rules (commands.cpp).
  void Tick(const GameWorld& w, int clockMs);
  void Sync(const GameWorld& w);  // travel and settings, before an event that reads them
  void AddStep(const GameWorld& w, Step step, std::int32_t argument, bool outcome,
               const std::vector<PromptAnswer>& answers, std::uint32_t price);
  void WatchEntered();
  void WatchReading(const GameWorld& w, int clockMs);
  void WatchShowsIncident(const GameWorld& w);
  void WatchLeft(const GameWorld& w, bool didMore, int healthWarningArmed);

 private:
  // Recording from a new origin, after `events` events holding `ticks` ticks.
  void Restart(std::uint32_t events, std::uint64_t ticks);
  void Put(const RecordEvent& e);
  void FlushRun();
  std::int32_t PlaySecond(const GameWorld& w, int clockMs) const;
  bool Advance(std::int32_t second);
  void WriteWatchBegin(const GameWorld& w);

  bool active_ = false;
  std::string missing_;
  std::string body_;
  std::uint32_t events_ = 0;
  std::uint64_t ticks_ = 0;
  std::int32_t cursor_ = 0;
  std::uint32_t run_ = 0;  // ticks of the open run, not yet written
  int location_ = -1;      // the location written last; -1: none since the origin
  int settings_ = -1;
  int armed_ = 1;          // healthWarningArmed as the last watch left it
  // The watch run in progress: whether its WatchBegin is written, and the
  // readings held back until it is.
  int watchDepth_ = 0;
  bool watchWritten_ = false;
  std::int32_t pending_[4] = {};
  int pendingCount_ = 0;
  RecordEvent scratch_;
  bool isChallenge_ = false;
  tarnwick::challenge::Start challenge_;
  std::shared_ptr<const GameWorld> challengeWorld_;
  bool challengeOver_ = false;
  bool challengeResumed_ = false;  // the first moment after a load decides
  void ChallengeMoment(const GameWorld& w, long long playMs);
};

// The running game's record (the program attaches it to g_world).
extern GameRecord g_record;
