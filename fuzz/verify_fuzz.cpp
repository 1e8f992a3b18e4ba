// The ranking server's path for a submission's record: the record as it
// travels (one zstd frame), decoded within the cap, replayed, and the replay's
// world compared with the figures sent (protocol::VerifySubmission, as the
// server's route calls it). The first byte chooses what the rest is:
//   even  a zstd frame, as it arrives in the document (base64 aside): it is
//         decoded and, when it decodes, replayed with the figures of a new
//         game, which a real record's end never has;
//   odd   the bytes of a record: they travel as the game sends them and the
//         document, with the figures of the record's own replay, must be
//         read back and verified; with one figure changed it must be refused.
#include <string>

#include "fuzz_check.h"
#include "fuzz_replay.h"
#include "protocol.h"
#include "replay.h"

namespace {

namespace protocol = tarnwick::protocol;
using fuzz::Limits;
using fuzz::Shipped;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::Text(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    std::string record, error;
    const bool decoded = protocol::DecodeRecord(protocol::Base64(rest), kMaxRecordBytes, record, error);
    FUZZ_CHECK(decoded ? record.size() <= kMaxRecordBytes : !error.empty() && record.empty());
    if (!decoded || fuzz::BeyondCampaign(record)) return 0;
    protocol::Submission s;
    s.nickname = "Fuzz";
    s.key = std::string(32, 'a');
    s.record = record;
    protocol::FillComputedFigures(s);
    const protocol::Verification v = protocol::VerifySubmission(s, Shipped(), Limits());
    FUZZ_CHECK(v.ok || v.reason.rfind(protocol::kNotReproduced, 0) == 0);
    return 0;
  }

  // Its own figures: what the replay gives, as the game would send them.
  if (fuzz::BeyondCampaign(rest)) return 0;
  const ReplayResult r = ReplayGame(rest, Shipped(), Limits());
  if (!r.ok) return 0;
  protocol::Submission s = protocol::SubmissionFromWorld(*r.world, std::string(32, 'b'),
                                                         r.gameTime / 3600000, (r.gameTime / 1000) % 3600);
  s.record = std::string(rest);
  const protocol::ParsedSubmission parsed = protocol::ParseSubmission(protocol::SubmissionJson(s));
  if (parsed.status == 422 && parsed.reason.find("nickname") != std::string::npos) return 0;  // the game refuses it
  if (parsed.status == 413) return 0;  // a record too large for one document
  FUZZ_CHECK(parsed.status == 0);
  FUZZ_CHECK(parsed.submission.record == rest);
  const protocol::Verification v = protocol::VerifySubmission(parsed.submission, Shipped(), Limits());
  FUZZ_CHECK(v.ok || v.reason.find("longer than") != std::string::npos);  // only the time limit may differ
  if (!v.ok) return 0;
  FUZZ_CHECK(v.replay.PlayerFile() == r.PlayerFile());
  // One figure changed, the others made to agree with it: refused.
  protocol::Submission raised = parsed.submission;
  raised.cash = raised.cash < 2147483647 ? raised.cash + 1 : raised.cash - 1;
  protocol::FillComputedFigures(raised);
  FUZZ_CHECK(!protocol::VerifySubmission(raised, Shipped(), Limits()).ok);
  return 0;
}
