// The daily challenge in the windows: the new game dialog starts it from
// the server's state, a failed fetch starts nothing, and the main window
// names the challenge in its caption and offers the submission once when
// its time is up.
#include <QCoreApplication>
#include <QSignalSpy>

#include "record.h"
#include "standing.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;

class ChallengeUiTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_world.record = &g_record;
  }
  void TearDown() override {
    g_record.Stop("the test is over");
    UiTest::TearDown();
  }
  GameRandom generator;
  ScopedServices withGenerator{&clock, &generator, &ui};
  const tarnwick::challenge::Start today{.date = 20803, .generator = 0x0123456789abcdefull, .seconds = 3600};

  tarnwick::net::ChallengeFetch Fetched(const tarnwick::challenge::Start& start) const {
    tarnwick::net::ChallengeFetch f;
    f.ok = true;
    f.start = start;
    f.closes = "2026-12-17T01:00:00Z";
    return f;
  }
};

TEST_F(ChallengeUiTest, TheDialogStartsTheChallengeFromTheServersState) {
  generator.Seed(99);  // whatever state the generator had, the challenge's wins
  CNewGameDialog dialog;
  dialog.fetchChallenge = [this] { return Fetched(today); };
  QSignalSpy finished(&dialog, &QDialog::finished);
  dialog.SetText(IDC_NICKNAME_EDIT, QStringLiteral("Racer"));
  dialog.Press(IDC_DAILY_CHALLENGE);

  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(g_world.newGameStarted, 1);
  ASSERT_NE(g_record.Challenge(), nullptr);
  EXPECT_EQ(*g_record.Challenge(), today);
  std::vector<RecordEvent> events;
  std::string error;
  ASSERT_TRUE(ParseRecord(ReadBytes(fs::path("profiles") / "Racer" / kRecordFile), events, error)) << error;
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].generator, today.generator);
  EXPECT_EQ(events[1].kind, EventKind::Challenge);
  EXPECT_EQ(events[1].challengeDate, today.date);
}

TEST_F(ChallengeUiTest, AFailedFetchSaysWhyAndStartsNothing) {
  CNewGameDialog dialog;
  dialog.fetchChallenge = [] {
    tarnwick::net::ChallengeFetch f;
    f.outcome = tarnwick::net::PostOutcome::HttpStatus;
    f.httpStatus = 503;
    return f;
  };
  QSignalSpy finished(&dialog, &QDialog::finished);
  dialog.SetText(IDC_NICKNAME_EDIT, QStringLiteral("Racer"));
  dialog.Press(IDC_DAILY_CHALLENGE);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
  EXPECT_NE(ui.boxes[0].text.find("The daily challenge could not be fetched."), std::string::npos);
  EXPECT_NE(ui.boxes[0].text.find("503"), std::string::npos) << ui.boxes[0].text;
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(g_world.newGameStarted, 0);
  EXPECT_FALSE(fs::exists(fs::path("profiles") / "Racer"));
}

TEST_F(ChallengeUiTest, TheWindowCountsDownAndOffersTheSubmissionOnceAtTheEnd) {
  tarnwick::challenge::Start shortOne = today;
  shortOne.seconds = 90;
  auto window = StartMainWindow("Plain");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarnwick 1.0.03 (release)"));
  // Game > Daily challenge: the question, then the dialog with the
  // challenge as its default and the nickname of the game in play.
  ui.answers.push_back(PromptAnswer::Ok);
  ui.answers.push_back(PromptAnswer::Yes);  // over the profile of the game in play
  Play<CNewGameDialog>([&](CNewGameDialog& d) {
    EXPECT_EQ(d.Text(IDC_NICKNAME_EDIT), QStringLiteral("Plain"));
    d.fetchChallenge = [&] { return Fetched(shortOne); };
    d.Press(IDC_DAILY_CHALLENGE);
    return d.result();
  });
  window->OnDailyChallenge();
  ASSERT_EQ(Played(), 1);
  TemplateDialog::modalRunner = nullptr;
  ui.boxes.clear();
  ASSERT_NE(g_record.Challenge(), nullptr);

  clock.now += 30'000;
  window->UpdateEconomy();
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("daily challenge of 2026-12-16: 1:00 left")))
      << window->windowTitle().toStdString();

  const int scoreAtEnd = [&] {
    clock.now += 60'000;  // the tick at the end sees the world before it moves on
    return GetScore(g_world);
  }();
  ui.answers.push_back(PromptAnswer::No);
  window->UpdateEconomy();
  QCoreApplication::processEvents();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find("The daily challenge of 2026-12-16 is over."), std::string::npos);
  EXPECT_NE(ui.boxes[0].text.find("Your score: " + std::to_string(scoreAtEnd)), std::string::npos)
      << ui.boxes[0].text;
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("daily challenge of 2026-12-16: over")));

  // Once only: the game goes on as a game of its own.
  clock.now += 5'000;
  window->UpdateEconomy();
  QCoreApplication::processEvents();
  EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace
