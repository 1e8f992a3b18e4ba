// The ranking server's reading of a submission (ParseSubmission) and the
// game's reading of the server's answer (ParseSubmitAnswer), on the same
// bytes.
#include <string>

#include "fuzz_check.h"
#include "protocol.h"
#include "textutil.h"

using namespace tarnwick::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);

  const ParsedSubmission p = ParseSubmission(text);
  FUZZ_CHECK(p.status == 0 || p.status == 400 || p.status == 413 || p.status == 422);
  FUZZ_CHECK(p.reason.empty() == (p.status == 0));
  if (p.status == 0) {
    const Submission& s = p.submission;
    // Only what the game itself could send gets through.
    FUZZ_CHECK(tarnwick::IsPlainFolderName(s.nickname, kNicknameSize - 1));
    FUZZ_CHECK(IsValidKey(s.key));
    FUZZ_CHECK(s.protocol == kProtocolVersion);
    Submission again = s;
    FillComputedFigures(again);
    FUZZ_CHECK(again == s);
    // Writing what was read and reading it again gives the same document.
    const std::string json = SubmissionJson(s);
    const ParsedSubmission back = ParseSubmission(json);
    FUZZ_CHECK(back.status == 0);
    FUZZ_CHECK(back.submission == s);
  }

  const SubmitAnswer a = ParseSubmitAnswer(text);
  if (a.valid && a.accepted) FUZZ_CHECK(a.position >= 1 && a.position <= a.players);
  if (!a.valid || a.accepted) FUZZ_CHECK(a.reason.empty());
  FUZZ_CHECK(a.reason.size() <= 300);
  for (char c : a.reason) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  return 0;
}
