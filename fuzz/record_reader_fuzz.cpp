// The game record's reader alone (record.h), without the replay: what the
// ranking server reads of every record before the rules play anything, at
// the pace of a parser rather than of a game. The event-by-event reader and
// ParseRecord must agree, every event must be within the format's limits,
// an error must name the step it stopped at, and a record that reads must be
// written back (FormatRecord) to events equal to those read, no longer than
// the bytes they came from.
//
// An input that begins with the magic of a zstd frame is also decoded as a
// submission's record (protocol::DecodeRecord, within a cap); what it
// decodes to is read the same way, and travels again to the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "challenge.h"
#include "fuzz_check.h"
#include "gameworld.h"
#include "protocol.h"
#include "record.h"

namespace {

namespace protocol = tarnwick::protocol;

// What a frame may decode to here: a few times the largest record of the
// corpus. The reader's own limit (kMaxRecordBytes) would let one small frame
// expand to megabytes of zeros on every execution.
constexpr std::size_t kFrameCap = 64 * 1024;

constexpr unsigned char kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};

// Equal in the fields that the event's kind carries.
bool Same(const RecordEvent& a, const RecordEvent& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case EventKind::Begin:
      return a.nickname == b.nickname && a.dataChecksum == b.dataChecksum && a.generator == b.generator &&
             a.settings == b.settings && a.armed == b.armed && a.lastBeat == b.lastBeat &&
             a.lastIncidentBeat == b.lastIncidentBeat && a.lastFeeBeat == b.lastFeeBeat;
    case EventKind::Load: return a.generator == b.generator && a.settings == b.settings && a.armed == b.armed;
    case EventKind::Save: return a.delta == b.delta && a.checksum == b.checksum;
    case EventKind::Tick:
    case EventKind::Reading: return a.delta == b.delta;
    case EventKind::TickRun: return a.ticks == b.ticks;
    case EventKind::Travel: return a.location == b.location;
    case EventKind::Settings: return a.settings == b.settings;
    case EventKind::WatchBegin:
    case EventKind::WatchEnd: return true;
    case EventKind::Challenge:
      return a.challengeDate == b.challengeDate && a.challengeSeconds == b.challengeSeconds;
    case EventKind::Step:
      return a.step == b.step && a.argument == b.argument && a.outcome == b.outcome && a.answers == b.answers &&
             a.price == b.price && a.check == b.check;
  }
  return false;
}

// The format's limits on one event, as record.h states them.
void CheckEvent(const RecordEvent& e) {
  const bool hasSettings =
      e.kind == EventKind::Begin || e.kind == EventKind::Load || e.kind == EventKind::Settings;
  if (hasSettings) FUZZ_CHECK((e.settings & ~0x03u) == 0);
  if (e.kind == EventKind::Begin || e.kind == EventKind::Load) FUZZ_CHECK(e.armed <= 1);
  switch (e.kind) {
    case EventKind::Begin:
      FUZZ_CHECK(e.nickname.size() < kNicknameSize && e.nickname.find('\0') == std::string::npos);
      for (const int beat : {e.lastBeat, e.lastIncidentBeat, e.lastFeeBeat}) FUZZ_CHECK(beat >= 0 && beat < 3600);
      break;
    case EventKind::TickRun: FUZZ_CHECK(e.ticks >= 2); break;
    case EventKind::Travel: FUZZ_CHECK(e.location >= 0 && e.location < kMaxLocations); break;
    case EventKind::Challenge:
      FUZZ_CHECK(e.challengeDate >= 0 && e.challengeDate <= 2932896);  // 9999-12-31
      FUZZ_CHECK(tarnwick::challenge::ValidSeconds(e.challengeSeconds));
      break;
    case EventKind::Step:
      FUZZ_CHECK(e.step < Step::Count && e.answers.size() <= 2);
      if (!StepHasArgument(e.step)) FUZZ_CHECK(e.argument == 0);
      if (!StepHasPrice(e.step)) FUZZ_CHECK(e.price == 0);
      break;
    default: break;
  }
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string StepPrefix(std::uint32_t step) { return "step " + std::to_string(step) + ": "; }

void ReadRecord(std::string_view bytes) {
  std::vector<RecordEvent> events;
  std::string error;
  const bool parsed = ParseRecord(bytes, events, error);
  FUZZ_CHECK(parsed ? error.empty() : !error.empty());

  RecordReader in(bytes);
  if (!in.ReadHeader()) {
    FUZZ_CHECK(!parsed && error == in.Error() && StartsWith(error, StepPrefix(1)));
    return;
  }
  FUZZ_CHECK(in.EventCount() <= kMaxRecordEvents);
  FUZZ_CHECK(in.HeaderSize() >= 6 && in.HeaderSize() <= 10 && in.HeaderSize() <= bytes.size());

  // The order ParseRecord asks for, found independently: a Begin first and
  // only there, a Challenge only right after it, a Save last.
  RecordEvent e;
  std::uint32_t n = 0;
  std::uint64_t ticks = 0;
  std::uint32_t misplaced = 0;  // the first event out of order (1-based), 0: none
  EventKind last = EventKind::Begin;
  while (in.Next(e)) {
    ++n;
    FUZZ_CHECK(in.EventsRead() == n && n <= in.EventCount());
    CheckEvent(e);
    if (e.kind == EventKind::Tick) ++ticks;
    if (e.kind == EventKind::TickRun) ticks += e.ticks;
    FUZZ_CHECK(ticks <= kMaxRecordTicks);
    const bool inPlace = (n == 1) == (e.kind == EventKind::Begin) && (e.kind != EventKind::Challenge || n == 2);
    if (!inPlace && misplaced == 0) misplaced = n;
    if (parsed) FUZZ_CHECK(n <= events.size() && Same(e, events[n - 1]));
    last = e.kind;
  }
  FUZZ_CHECK(!in.Next(e) && in.EventsRead() == n);  // it stays at its end, or at its error
  const bool readAll = in.Error().empty();
  if (readAll) {
    FUZZ_CHECK(in.AtEnd() && n == in.EventCount());
  } else {
    FUZZ_CHECK(!in.AtEnd() && StartsWith(in.Error(), StepPrefix(n + 1)));
  }
  const bool wellOrdered = misplaced == 0 && n > 0 && last == EventKind::Save;
  FUZZ_CHECK(parsed == (readAll && wellOrdered));
  if (!parsed) {
    if (misplaced != 0)
      FUZZ_CHECK(StartsWith(error, StepPrefix(misplaced)));
    else if (!readAll)
      FUZZ_CHECK(error == in.Error());
    else
      FUZZ_CHECK(error == "the record does not end with a save");
    return;
  }

  // Written back: the same events, in no more bytes (the reader takes any
  // form of a number, the writer the shortest), and a fixed point.
  FUZZ_CHECK(events.size() == n);
  const std::string written = FormatRecord(events);
  FUZZ_CHECK(written.size() <= bytes.size());
  std::vector<RecordEvent> again;
  FUZZ_CHECK(ParseRecord(written, again, error));
  FUZZ_CHECK(again.size() == events.size());
  for (std::size_t i = 0; i < again.size(); ++i) FUZZ_CHECK(Same(again[i], events[i]));
  FUZZ_CHECK(FormatRecord(again) == written);
}

void DecodeFrame(std::string_view frame) {
  std::string record, error;
  const bool decoded = protocol::DecodeRecord(protocol::Base64(frame), kFrameCap, record, error);
  FUZZ_CHECK(decoded ? error.empty() && record.size() <= kFrameCap : !error.empty() && record.empty());
  if (!decoded) return;
  ReadRecord(record);
  std::string back;
  FUZZ_CHECK(protocol::DecodeRecord(protocol::EncodeRecord(record), kFrameCap, back, error) && back == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  ReadRecord(bytes);
  if (size >= sizeof kZstdMagic && std::memcmp(data, kZstdMagic, sizeof kZstdMagic) == 0) DecodeFrame(bytes);
  return 0;
}
