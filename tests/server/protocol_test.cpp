// The submission document: what the game writes, what the server accepts,
// and what it refuses with which status.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <zstd.h>

#include "protocol.h"
#include "record.h"
#include "standing.h"

namespace tarnwick::protocol {
namespace {

using nlohmann::ordered_json;

// Shared starting point of these tests. Only the figures that play brings about are set by hand;
// the derived ones are computed, so the document agrees with itself. The writer test spells out
// the resulting text and the edits in kCases are chosen against these numbers, so a changed value
// here has to be followed up in both.
Submission Sample() {
  Submission s;
  s.nickname = "Jo \"Knife\"";  // refused by the nickname check, kept for the writer test
  s.key = "00112233445566778899aabbccddeeff";
  s.cash = 25000;
  s.bankBalance = 4000;
  s.debt = 800;
  s.tradesWithProfit = 40;
  s.tradesWithLoss = 9;
  s.itemsSold = 300;
  s.incidents = 7;
  s.incidentsSolved = 5;
  s.loadCount = 2;
  s.day = 3;
  s.beat = 1234;
  // Has to come last, because it works from the figures above: totalTrades becomes 40 + 9 = 49,
  // and score, rank, rankName and efficiency are filled in the same step.
  FillComputedFigures(s);
  return s;
}

// `bytes` as one zstd frame that states its size.
std::string Frame(const std::string& bytes) {
  // ZSTD_compressBound gives the worst case for this input, so the output fits; the resize then
  // cuts the buffer to the bytes really written.
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
  return out;
}
// ... and one that does not (streamed without a pledged size).
std::string StreamedFrame(const std::string& bytes) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  // Needed even when streaming: if the very first call says ZSTD_e_end, zstd knows the whole input
  // size and would write it into the frame header.
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
  std::string out(ZSTD_compressBound(bytes.size()) + 64, '\0');
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  // One call finishes the frame, since the buffer is larger than the compress bound; o.pos then
  // holds the number of bytes written.
  ZSTD_compressStream2(c, &o, &in, ZSTD_e_end);
  ZSTD_freeCCtx(c);
  out.resize(o.pos);
  return out;
}

// A valid document as JSON, for editing one field at a time.
ordered_json ValidDoc() {
  Submission s = Sample();
  // The double quotes in the sample nickname are refused by the server. The derived figures do not
  // depend on the nickname, so nothing has to be computed again.
  s.nickname = "Jo";
  return ordered_json::parse(SubmissionJson(s));
}

TEST(Protocol, WritesEveryFieldInOrderOnOneLine) {
  const std::string text = SubmissionJson(Sample());
  // Compared as one whole text, so a renamed, moved or added field fails here, as does a stray
  // space between fields.
  EXPECT_EQ(text,
            "{\"protocol\":3,\"version\":\"1.0.03\",\"nickname\":\"Jo \\\"Knife\\\"\","
            "\"key\":\"00112233445566778899aabbccddeeff\",\"score\":29130,\"rank\":3,\"rankName\":\"street boss\","
            "\"totalTrades\":49,\"itemsSold\":300,\"tradesWithProfit\":40,\"tradesWithLoss\":9,\"incidents\":7,"
            "\"incidentsSolved\":5,\"loadCount\":2,\"efficiency\":76,\"cash\":25000,\"bankBalance\":4000,"
            "\"debt\":800,\"day\":3,\"beat\":1234,\"record\":\"" + EncodeRecord("") + "\"}");
  // Bytes that are not UTF-8 become U+FFFD rather than breaking the document.
  Submission bad = Sample();
  // The byte 0xff never occurs in UTF-8. The literal is split because "\xffb" would be read as a
  // single hex escape that swallows the b.
  bad.nickname = "a\xff" "b";
  EXPECT_NE(SubmissionJson(bad).find("a\xef\xbf\xbd" "b"), std::string::npos);
}

TEST(Protocol, FromWorldUsesTheRulesLibrary) {
  auto world = std::make_unique<GameWorld>();
  std::snprintf(world->nickname, sizeof world->nickname, "%s", "Mira");
  world->cash = 12000;
  world->bankBalance = 300;
  world->debt = 50;
  world->tradesWithProfit = 12;
  world->tradesWithLoss = 3;
  world->itemsSold = 77;
  world->incidentCount = 4;
  world->incidentsSolved = 1;
  world->loadCount = 3;
  const Submission s = SubmissionFromWorld(*world, "ffffffffffffffffffffffffffffffff", 5, 99);
  EXPECT_EQ(s.nickname, "Mira");
  EXPECT_EQ(s.score, GetScore(*world));
  // GetRank counts from 0 and the document from 1, while RankName takes the value that counts from
  // 0, so the one is added here and not on the next line.
  EXPECT_EQ(s.rank, GetRank(*world) + 1);
  EXPECT_EQ(s.rankName, RankName(GetRank(*world)));
  EXPECT_EQ(s.efficiency, ComputeStatistics(*world).efficiency);
  EXPECT_EQ(s.totalTrades, 15);
  EXPECT_EQ(s.day, 5);
  EXPECT_EQ(s.beat, 99);
  // What the game writes, the server reads back unchanged.
  const ParsedSubmission back = ParseSubmission(SubmissionJson(s));
  EXPECT_EQ(back.status, 0) << back.reason;
  EXPECT_EQ(back.submission, s);
}

TEST(Protocol, TheRecordTravelsCompressedAndComesBackByteForByte) {
  // Every byte value, and a long stretch of the runs a record is made of.
  std::string record = "TWGR\x01";
  for (int i = 0; i < 256; ++i) record += static_cast<char>(i);
  // The long string is added for 0, 97, 194 and so on, 413 times 5 bytes, and the short one 39587
  // times 2 bytes. With the 261 bytes before them the record is 81500 bytes long, so the size
  // check below wants a document under 8150 bytes, growth by base64 included.
  for (int i = 0; i < 40000; ++i) record += i % 97 == 0 ? "\x10\x05\x01\xab\xcd" : "\x05\x7f";
  Submission s = Sample();
  s.nickname = "Jo";
  s.record = record;
  const std::string doc = SubmissionJson(s);
  EXPECT_LT(doc.size(), record.size() / 10) << "the runs compress";
  const ParsedSubmission back = ParseSubmission(doc);
  // Stops the test on a refusal, since comparing the record of a refused submission would only add
  // noise.
  ASSERT_EQ(back.status, 0) << back.reason;
  EXPECT_EQ(back.submission.record, record);
  EXPECT_EQ(back.submission, s);
  // Base64 both ways, every tail length, and one spelling only.
  for (std::string bytes : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::string decoded;
    ASSERT_TRUE(FromBase64(Base64(bytes), decoded)) << bytes;
    EXPECT_EQ(decoded, bytes);
  }
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  std::string ignored;
  // Two bytes fill 16 of the 18 bits in three letters, so the last two bits must be zero. "Zm8="
  // ends in 8 (111100); the 9 in "Zm9=" is 111101, sets a spare bit and would be a second spelling
  // of "fo". The rest have missing, misplaced or too much padding, or white space.
  for (const char* bad : {"Zm9=", "Zm8", "Zm8=\n", "Z===", "Zm 8=", "=Zm8"}) EXPECT_FALSE(FromBase64(bad, ignored)) << bad;
  // A record exactly at the cap decompresses; one byte more does not.
  std::string error;
  EXPECT_TRUE(DecodeRecord(Base64(Frame(std::string(1000, 'a'))), 1000, ignored, error)) << error;
  EXPECT_FALSE(DecodeRecord(Base64(Frame(std::string(1001, 'a'))), 1000, ignored, error));
  // This frame is over the cap too, but its header cannot say so, so a check of the stated size
  // alone would not catch it.
  EXPECT_FALSE(DecodeRecord(Base64(StreamedFrame(std::string(1001, 'a'))), 1000, ignored, error));
}

TEST(Protocol, AcceptsAValidDocument) {
  const ParsedSubmission p = ParseSubmission(ValidDoc().dump());
  ASSERT_EQ(p.status, 0) << p.reason;
  Submission expected = Sample();
  expected.nickname = "Jo";
  EXPECT_EQ(p.submission, expected);
  // Field order and white space are free.
  const ParsedSubmission spaced = ParseSubmission(nlohmann::json::parse(ValidDoc().dump()).dump(2));
  EXPECT_EQ(spaced.status, 0) << spaced.reason;
}

// One refusal: the edit spoils a fresh valid document, and the parser must answer with the given
// status and a reason that contains reasonPart.
struct Case {
  const char* name;
  std::function<void(ordered_json&)> edit;  // on a valid document
  int status;
  const char* reasonPart;
};

class ProtocolRefusal : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolRefusal, AnswersTheRightStatus) {
  ordered_json doc = ValidDoc();
  GetParam().edit(doc);
  // With the replace handler a nickname that is not UTF-8 would reach the parser as U+FFFD; the
  // default handler would throw in the test itself.
  const ParsedSubmission p = ParseSubmission(doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  EXPECT_EQ(p.status, GetParam().status) << p.reason;
  // Looks for a part of the reason, so the wording around it may change. An empty reasonPart would
  // match whatever came back and prove nothing.
  EXPECT_NE(p.reason.find(GetParam().reasonPart), std::string::npos) << p.reason;
}

// Status 400 is for a wrong shape: a field missing, unknown, of the wrong type or not base64.
// Status 422 is for a readable value that is refused. A missing "protocol" is the exception, as it
// marks an old game. A fraction such as 25000.5 is a wrong type, but 1e300 is whole and merely out
// of range. 4294967295 is one more than two counters of 2147483647 can add up to. An edit to one
// figure leaves the derived ones stale: cash 99999 no longer fits the sample's score.
const Case kCases[] = {
    {"MissingField", [](ordered_json& d) { d.erase("beat"); }, 400, "\"beat\" is missing"},
    {"ExtraField", [](ordered_json& d) { d["admin"] = true; }, 400, "\"admin\" is not part"},
    {"StringForNumber", [](ordered_json& d) { d["score"] = "29570"; }, 400, "\"score\" must be a whole number"},
    {"Fraction", [](ordered_json& d) { d["cash"] = 25000.5; }, 400, "\"cash\" must be a whole number"},
    {"NullNumber", [](ordered_json& d) { d["day"] = nullptr; }, 400, "\"day\" must be a whole number"},
    {"BoolNumber", [](ordered_json& d) { d["debt"] = false; }, 400, "whole number"},
    {"NumberForString", [](ordered_json& d) { d["nickname"] = 5; }, 400, "\"nickname\" must be a text"},
    {"ArrayForString", [](ordered_json& d) { d["key"] = ordered_json::array(); }, 400, "must be a text"},
    {"Negative", [](ordered_json& d) { d["tradesWithLoss"] = -1; }, 422, "\"tradesWithLoss\" is out of range"},
    {"Past2To31", [](ordered_json& d) { d["cash"] = 2147483648LL; }, 422, "\"cash\" is out of range"},
    {"TotalTradesPast2To32", [](ordered_json& d) { d["totalTrades"] = 4294967295LL; }, 422, "out of range"},
    {"Past2To63", [](ordered_json& d) { d["cash"] = 18446744073709551615ULL; }, 422, "out of range"},
    {"Huge", [](ordered_json& d) { d["itemsSold"] = 1e300; }, 422, "out of range"},
    // An older game is told to update, whatever else its document holds.
    {"Protocol2", [](ordered_json& d) { d["protocol"] = 2; d.erase("record"); }, 422, kTooOld},
    {"Protocol1", [](ordered_json& d) { d.erase("protocol"); d.erase("key"); }, 422, kTooOld},
    {"Protocol2WithJunk", [](ordered_json& d) { d["protocol"] = 2; d["cash"] = -5; }, 422, kTooOld},
    {"NewerProtocol", [](ordered_json& d) { d["protocol"] = 4; }, 422, "protocol version 3"},
    {"RecordNotText", [](ordered_json& d) { d["record"] = 5; }, 400, "\"record\" must be a text"},
    {"RecordMissing", [](ordered_json& d) { d.erase("record"); }, 400, "\"record\" is missing"},
    {"RecordNotBase64", [](ordered_json& d) { d["record"] = "KLUv/S%%"; }, 400, "not base64"},
    {"RecordBadPadding", [](ordered_json& d) { d["record"] = "KLU"; }, 400, "not base64"},
    {"RecordNotZstd", [](ordered_json& d) { d["record"] = Base64("TWGR not compressed"); }, 422, "not one zstd frame"},
    {"RecordTrailingBytes", [](ordered_json& d) { d["record"] = Base64(Frame("TWGR") + "x"); }, 422,
     "not one zstd frame"},
    {"RecordCutShort", [](ordered_json& d) { d["record"] = Base64(Frame(std::string(9000, 'a')).substr(0, 12)); },
     422, "not one zstd frame"},
    // A few bytes that claim more than a record may hold: refused on the claim.
    {"RecordBomb", [](ordered_json& d) { d["record"] = Base64(Frame(std::string(kMaxRecordBytes + 1, '\0'))); },
     422, "larger than a game record may be"},
    // A frame that does not say how large it is: refused before decompressing.
    {"RecordWithoutSize", [](ordered_json& d) { d["record"] = Base64(StreamedFrame(std::string(64, 'z'))); }, 422,
     "does not state its size"},
    {"ScoreDisagrees", [](ordered_json& d) { d["score"] = 29571; }, 422, "score does not agree"},
    {"CashRaisedAlone", [](ordered_json& d) { d["cash"] = 99999; }, 422, "score does not agree"},
    {"RankDisagrees", [](ordered_json& d) { d["rank"] = 5; }, 422, "rank does not agree"},
    {"RankNameDisagrees", [](ordered_json& d) { d["rankName"] = "lord"; }, 422, "rank does not agree"},
    {"EfficiencyDisagrees", [](ordered_json& d) { d["efficiency"] = 100; }, 422, "efficiency"},
    {"TotalTradesDisagree", [](ordered_json& d) { d["totalTrades"] = 50; }, 422, "total of trades"},
    {"MoreSolvedThanMet", [](ordered_json& d) { d["incidentsSolved"] = 8; }, 422, "More incidents"},
    {"BeatPastTheDay", [](ordered_json& d) { d["beat"] = 3600; }, 422, "beat"},
    {"ShortKey", [](ordered_json& d) { d["key"] = "abc"; }, 422, "32 lowercase"},
    {"UpperCaseKey", [](ordered_json& d) { d["key"] = "00112233445566778899AABBCCDDEEFF"; }, 422, "32 lowercase"},
    {"BadVersion", [](ordered_json& d) { d["version"] = "<b>1</b>"; }, 422, "version"},
    {"EmptyNickname", [](ordered_json& d) { d["nickname"] = ""; }, 422, "nickname"},
    {"ScriptNickname", [](ordered_json& d) { d["nickname"] = "<script>alert(1)</script>"; }, 422, "nickname"},
    {"QuoteNickname", [](ordered_json& d) { d["nickname"] = "a\"b"; }, 422, "nickname"},
    {"SlashNickname", [](ordered_json& d) { d["nickname"] = "../etc"; }, 422, "nickname"},
    {"ControlNickname", [](ordered_json& d) { d["nickname"] = "a\nb"; }, 422, "nickname"},
    {"ReservedNickname", [](ordered_json& d) { d["nickname"] = "CON"; }, 422, "nickname"},
    {"LongNickname", [](ordered_json& d) { d["nickname"] = std::string(256, 'x'); }, 422, "nickname"},
    {"TrailingDotNickname", [](ordered_json& d) { d["nickname"] = "abc."; }, 422, "nickname"},
};

// Puts the case name into the test name, as in
// Table/ProtocolRefusal.AnswersTheRightStatus/MissingField. Google Test wants these names unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolRefusal, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Protocol, RefusesBodiesThatAreNotOneObject) {
  const std::string valid = ValidDoc().dump();
  // Built from one valid text: substr(1) drops the opening brace, so a prefix with its own brace
  // yields "protocol" twice. The last body is nothing but spaces, one byte over the limit, and
  // must get 413 for its size rather than 400 for its syntax.
  const struct {
    std::string body;
    int status;
  } cases[] = {
      {"", 400},
      {"not json", 400},
      {"[]", 400},
      {"42", 400},
      {"null", 400},
      {valid.substr(0, valid.size() - 1), 400},  // cut short
      {valid + "x", 400},
      {valid + valid, 400},
      {"{\"protocol\":3,\"protocol\":3}", 400},
      // The same key twice: the parser must not keep the last one silently.
      {"{\"protocol\":3," + valid.substr(1), 400},
      // Invalid UTF-8 inside a string, and an unpaired surrogate escape.
      {"{\"nickname\":\"a\xff\"}", 400},
      {"{\"nickname\":\"\\ud800\"}", 400},
      {std::string(kMaxSubmissionBytes + 1, ' '), 413},
  };
  for (const auto& c : cases) {
    const ParsedSubmission p = ParseSubmission(c.body);
    EXPECT_EQ(p.status, c.status) << c.body.substr(0, 80);
    EXPECT_FALSE(p.reason.empty());
  }
  EXPECT_NE(ParseSubmission("{\"protocol\":3," + valid.substr(1)).reason.find("\"protocol\" appears more than once"),
            std::string::npos);
  // A nested duplicate is a wrong type before anything else.
  ordered_json nested = ValidDoc();
  // Drops the closing brace and appends an unknown field whose object repeats a key. Only the
  // status is fixed here, not which complaint comes first.
  EXPECT_EQ(ParseSubmission(valid.substr(0, valid.size() - 1) + ",\"x\":{\"a\":1,\"a\":2}}").status, 400);
  (void)nested;
}

TEST(Protocol, AcceptsEveryNicknameTheGameAccepts) {
  // Apostrophes, SQL and printf signs are plain text in a nickname and must pass. The limit counts
  // bytes: 255 are accepted here, and 256 are refused in the table above.
  const std::string nicks[] = {"a", "O'Brien & Sons", "x' OR '1'='1", "\xc3\xa9mile \xe2\x98\x83",
                               std::string(255, 'n'), "%s%n", "Robert'); DROP TABLE players;--"};
  for (const std::string& nick : nicks) {
    ordered_json doc = ValidDoc();
    doc["nickname"] = nick;
    const ParsedSubmission p = ParseSubmission(doc.dump());
    EXPECT_EQ(p.status, 0) << nick << ": " << p.reason;
    // Acceptance is not enough: the name must come back byte for byte, neither escaped nor
    // trimmed.
    EXPECT_EQ(p.submission.nickname, nick);
  }
}

TEST(Protocol, ExtremeButConsistentFiguresAreAccepted) {
  Submission s;
  s.nickname = "Max";
  s.key = std::string(32, 'f');
  s.cash = s.bankBalance = s.tradesWithProfit = s.itemsSold = 2147483647;
  // Solved equals met, which is allowed; the table above refuses 8 solved out of 7 met.
  s.incidents = s.incidentsSolved = s.loadCount = s.tradesWithLoss = 2147483647;
  s.day = 2147483647;
  // The last beat a day can have; 3600 is refused in the table above.
  s.beat = 3599;
  FillComputedFigures(s);
  EXPECT_EQ(s.score, 2147483647);  // saturated by the rules library
  EXPECT_EQ(s.totalTrades, 4294967294LL);  // the one figure that can pass 2^31
  // The parser must arrive at the same saturated score, or it would refuse this document as
  // disagreeing with itself.
  const ParsedSubmission p = ParseSubmission(SubmissionJson(s));
  EXPECT_EQ(p.status, 0) << p.reason;
  Submission poor;
  poor.nickname = "Min";
  poor.key = std::string(32, '0');
  // Debt with no cash or bank balance to set against it: the score stops at 0 instead of going
  // negative, and the parser accepts that as consistent.
  poor.debt = 2147483647;
  FillComputedFigures(poor);
  EXPECT_EQ(poor.score, 0);
  EXPECT_EQ(ParseSubmission(SubmissionJson(poor)).status, 0);
}

TEST(Protocol, AnswersRoundTrip) {
  EXPECT_EQ(AcceptedAnswerJson(12, 340), "{\"accepted\":true,\"position\":12,\"players\":340}");
  EXPECT_EQ(RefusedAnswerJson("No \"way\"."), "{\"accepted\":false,\"reason\":\"No \\\"way\\\".\"}");
  const SubmitAnswer ok = ParseSubmitAnswer(AcceptedAnswerJson(12, 340));
  EXPECT_TRUE(ok.valid);
  EXPECT_TRUE(ok.accepted);
  EXPECT_EQ(ok.position, 12);
  EXPECT_EQ(ok.players, 340);
  // Without a challenge sentence the answer has no such field, as the exact text above shows, and
  // the reader leaves the member empty.
  EXPECT_EQ(ok.challenge, "");
  // A game that began as a daily challenge hears of its day's board too; the
  // sentence is cleaned like a reason (no control characters).
  const SubmitAnswer challenge =
      ParseSubmitAnswer(AcceptedAnswerJson(3, 9, "Your challenge score 1200 is number 2\nof 5."));
  EXPECT_TRUE(challenge.valid);
  EXPECT_EQ(challenge.position, 3);
  EXPECT_EQ(challenge.challenge, "Your challenge score 1200 is number 2 of 5.");
  // A challenge of the wrong type must not reach the player as text, so it reads as empty.
  EXPECT_FALSE(ParseSubmitAnswer("{\"accepted\":true,\"position\":1,\"players\":1,\"challenge\":7}").challenge.size());
  const SubmitAnswer no = ParseSubmitAnswer(RefusedAnswerJson("Too many submissions."));
  EXPECT_TRUE(no.valid);
  EXPECT_FALSE(no.accepted);
  EXPECT_EQ(no.reason, "Too many submissions.");
}

TEST(Protocol, GameReadsHostileAnswersSafely) {
  // A position is valid from 1 up to the number of players, so 0 and 6 of 5 fail while 3 of 3
  // passes. Unlike a submission, an answer may carry unknown fields. The run of 100000 open
  // brackets checks that deep nesting ends in a plain refusal and not in an exhausted stack.
  const struct {
    std::string body;
    bool valid;
  } cases[] = {
      {"", false},
      {"<html>502 Bad Gateway</html>", false},
      {"{}", false},
      {"{\"accepted\":\"yes\"}", false},
      {"{\"accepted\":true}", false},
      {"{\"accepted\":true,\"position\":0,\"players\":5}", false},
      {"{\"accepted\":true,\"position\":6,\"players\":5}", false},
      {"{\"accepted\":true,\"position\":-1,\"players\":5}", false},
      {"{\"accepted\":true,\"position\":1.5,\"players\":5}", false},
      {"{\"accepted\":true,\"position\":1,\"players\":18446744073709551615}", false},
      {"{\"accepted\":false}", false},
      {"{\"accepted\":false,\"reason\":7}", false},
      {std::string(100000, '['), false},
      {"{\"accepted\":true,\"position\":3,\"players\":3,\"extra\":[1,2]}", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSubmitAnswer(c.body).valid, c.valid) << c.body.substr(0, 80);

  const SubmitAnswer longReason = ParseSubmitAnswer(RefusedAnswerJson(std::string(1000, 'x')));
  // The reader cuts a reason to 300 bytes, whatever length was sent.
  EXPECT_EQ(longReason.reason.size(), 300u);
  // The control characters are written as JSON escapes, so they appear only once the answer is
  // parsed. NUL, newline and ESC each become one space, which leaves "[2J" as harmless letters
  // instead of a terminal command.
  const SubmitAnswer control = ParseSubmitAnswer("{\"accepted\":false,\"reason\":\"a\\u0000b\\nc\\u001b[2J\"}");
  EXPECT_EQ(control.reason, "a b c [2J");
  // A cut never splits a character.
  const SubmitAnswer wide = ParseSubmitAnswer(RefusedAnswerJson(std::string(299, 'x') + "\xc3\xa9"));
  EXPECT_EQ(wide.reason, std::string(299, 'x'));
}

}  // namespace
}  // namespace tarnwick::protocol
