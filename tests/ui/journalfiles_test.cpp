// The journal and the hall of fame in the windows: arrivals recorded where
// the location is chosen, the report of a damaged journal after a load, and
// the hall of fame after a lost game and from the Statistics menu.
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>

#include "halloffame.h"
#include "halloffamewindow.h"
#include "journal.h"
#include "loadgamedialog.h"
#include "standing.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using ui_testing::TestWindow;

// The tests run the real windows on the global world and journal and compare what they show with
// the journal, the profile files and the hall of fame file. The fixture attaches an empty journal
// to the world before any window exists, so the arrival at the first location is already recorded
// when Start() returns. Start() is a separate step because the load test works with the load
// dialog alone. Mouse movement sent through the hook is what makes the game notice a lost game.
class JournalWindowsTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_journal.Clear();
    g_world.journal = &g_journal;
  }
  void TearDown() override {
    hook.reset();
    window.reset();
    // The world and the journal are globals that outlive the test, so both are put back to a
    // detached, empty state for the next one.
    g_world.journal = nullptr;
    g_journal.Clear();
    UiTest::TearDown();
  }
  void Start() {
    window = StartMainWindow<TestWindow>("ace");
    hook = std::make_unique<ui_testing::InstalledHook>(window.get());
  }
  // The pointer moves over a label of the window, which runs the game watch.
  void MoveOverLabel() const {
    QWidget* label = window->Control(IDC_CASH);
    // No button is held, so this is plain movement and not a click or a drag on the label.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
  }

  std::unique_ptr<TestWindow> window;
  std::unique_ptr<ui_testing::InstalledHook> hook;
};

TEST_F(JournalWindowsTest, ChoosingALocationRecordsItsMarketplaceOnce) {
  Start();
  const Location& there = g_world.locations[2];
  // The first good of location 2 serves for both places, so the check at location 0 holds only if
  // that good was recorded there too.
  const std::string item = there.items[0].name;
  auto seenAt = [&](const std::string& place) {
    for (const LastSeenPrice& p : g_journal.prices.LastSeen(item))
      if (p.location == place) return true;
    return false;
  };
  EXPECT_TRUE(seenAt(g_world.locations[0].name)) << "the first location of the new game";
  EXPECT_FALSE(seenAt(there.name));
  window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(2);
  EXPECT_TRUE(seenAt(there.name));
  // Counted after the first visit to location 2; going back and visiting again with the same
  // prices must leave this number as it is.
  const std::size_t samples = g_journal.prices.SampleCount();
  window->RefreshAll();  // back to the first location: recorded
  window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(2);
  const std::size_t again = g_journal.prices.SampleCount();
  EXPECT_EQ(again, samples) << "nothing changed there: nothing stored";
  MoveOverLabel();  // ticks while staying record nothing more
  EXPECT_EQ(g_journal.prices.SampleCount(), again);
}

TEST_F(JournalWindowsTest, ADamagedJournalIsReportedOnceAfterTheLoad) {
  {
    // A world and journal of their own write the two profiles, so nothing of them is in the
    // globals before the dialog loads it.
    auto w = std::make_unique<GameWorld>();
    Journal journal;
    w->journal = &journal;
    w->NewGame();
    journal.Arrive(*w, 1000);
    w->AddPurchase(2, w->locations[0].items[0]);
    ASSERT_TRUE(w->SaveProfile("ann").ok);
    // Both profiles are saved from the same state, so bob's ledger is also the expected ledger for
    // ann.
    ASSERT_TRUE(w->SaveProfile("bob").ok);
  }
  const std::string good = ReadBytes("profiles/bob/ledger.csv");
  WriteBytes("profiles/ann/prices.csv", "time_ms,location,item,price\n5,Nowhere\n");

  // The intact profile comes first and must load without a box; the damaged one must show exactly
  // one.
  for (const char* name : {"bob", "ann"}) {
    SCOPED_TRACE(name);
    ui.boxes.clear();
    // Emptied before each load, or the ledger read for bob would still be there and pass the check
    // for ann.
    g_journal.Clear();
    CLoadGameDialog dialog;
    auto* list = dialog.ControlAs<QListWidget>(IDC_PROFILE_LIST);
    const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found[0]);
    dialog.Press(IDOK);
    EXPECT_EQ(g_world.quitRequested, 0);
    EXPECT_EQ(g_journal.ledger.FormatCsv(), good) << "the ledger is read either way";
    if (std::string(name) == "bob") {
      EXPECT_TRUE(ui.boxes.empty());
      continue;
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
    EXPECT_EQ(ui.boxes[0].text,
              "The trade journal of the profile \"ann\" could not be read completely:\n"
              "\"profiles/ann/prices.csv\": line 2: a line needs 4 fields.\n\n"
              "The game goes on with what could be read; the next save writes the journal anew.");
    // Loading only reports the damage; the file itself stays untouched until a save.
    EXPECT_EQ(ReadBytes("profiles/ann/prices.csv"), "time_ms,location,item,price\n5,Nowhere\n");
  }
}

// After a lost game the hall of fame shows beside the new game dialog,
// without a step of its own, with the lost game highlighted.
TEST_F(JournalWindowsTest, ALostGameEntersTheHallOfFameShownWithTheNewGameDialog) {
  Start();
  // Taken before the loss, because the new game started from the dialog replaces the world the
  // score is computed from.
  const int score = GetScore(g_world);
  HallOfFame before;
  // One entry 1000 points above the player's score and one with 0 points put the lost game between
  // them, in row 1 of three.
  before.Insert({"best", score + 1000, 5, 40, "2026-01-02"});
  before.Insert({"worst", 0, 1, 1, "2026-01-03"});
  WriteBytes(kHallOfFameFile, before.FormatCsv());
  // Nothing happens yet: the loss is noticed when the pointer next moves, in MoveOverLabel()
  // below.
  g_world.health = 0;

  // Set only inside the step below, so the test cannot pass if the table checks were skipped.
  bool checked = false;
  Play<CNewGameDialog>([&](CNewGameDialog& d) {
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Your health has dropped to 0, and you have lost the game."});
    HallOfFameWindow* fame = window->HallOfFameView();
    EXPECT_TRUE(fame && fame->isVisible()) << "shown together with the dialog";
    if (fame) {
      EXPECT_FALSE(fame->isModal());
      QTableWidget* table = fame->Table();
      EXPECT_EQ(table->rowCount(), 3);
      EXPECT_EQ(fame->HighlightedRow(), 1);
      EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("ace"));
      EXPECT_EQ(table->item(1, 2)->text(), QString::number(score));
      EXPECT_TRUE(table->item(1, 1)->font().bold());
      EXPECT_FALSE(table->item(0, 1)->font().bold());
      EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
      EXPECT_TRUE(table->item(1, 0)->isSelected());
      EXPECT_EQ(fame->Notice(), QString());
      checked = true;
    }
    // The step has to answer the dialog itself, as a player would, so that the new game starts and
    // the mouse move below returns.
    d.SetText(IDC_NICKNAME_EDIT, QStringLiteral("bo"));
    d.Press(IDOK);
    return d.result();
  });
  MoveOverLabel();
  EXPECT_EQ(Played(), 1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ui.boxes.size(), 1u) << "no box of its own";
  ASSERT_NE(window->HallOfFameView(), nullptr);
  EXPECT_TRUE(window->HallOfFameView()->isVisible()) << "it stays open while the new game goes on";

  // A fresh read from disk shows that the entry was stored and not just displayed.
  HallOfFameFile file;
  file.Load();
  ASSERT_EQ(file.List().Entries().size(), 3u);
  EXPECT_EQ(file.List().Entries()[1].nickname, "ace");
}

TEST_F(JournalWindowsTest, TheStatisticsMenuEndsWithTheHallOfFame) {
  Start();
  WriteBytes(kHallOfFameFile, "nickname,score,rank,days,date\nann,900,2,3,2026-03-01\nbroken\n");
  QMenu* statistics = nullptr;
  for (QAction* top : window->MenuBar()->actions())
    if (top->text() == QStringLiteral("&Statistics")) statistics = top->menu();
  ASSERT_NE(statistics, nullptr);
  QStringList entries;
  for (QAction* a : statistics->actions()) entries << a->text();
  // first() and last() below need a list that is not empty.
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_EQ(entries.first(), QStringLiteral("&View Statistics")) << "the entries before stay as they are";
  EXPECT_EQ(entries.last(), QStringLiteral("&Hall of fame"));

  statistics->actions().last()->trigger();
  HallOfFameWindow* fame = window->HallOfFameView();
  ASSERT_NE(fame, nullptr);
  EXPECT_TRUE(fame->isVisible());
  EXPECT_EQ(fame->Table()->rowCount(), 1);
  // No game was just lost, so no row is marked.
  EXPECT_EQ(fame->HighlightedRow(), -1);
  EXPECT_TRUE(fame->Notice().contains(QStringLiteral("\"halloffame.csv\": line 3")));
  EXPECT_TRUE(ui.boxes.empty());

  // Said once: opened again, the window no longer carries the notice.
  fame->close();
  // The pointer from the first opening is used again, so closing must hide the window and not
  // delete it.
  statistics->actions().last()->trigger();
  EXPECT_TRUE(fame->isVisible());
  EXPECT_EQ(fame->Notice(), QString());
  EXPECT_EQ(fame->Table()->rowCount(), 1);
}

}  // namespace
