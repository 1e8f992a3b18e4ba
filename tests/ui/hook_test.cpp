// The event-loop hook that drives the economy tick, the keys the main window
// swallows and its close box.
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

#include "eventloophook.h"
#include "ui_support.h"

namespace {

using testing_support::ReadBytes;
using ui_testing::Lines;
using ui_testing::SetItem;

// The tests send events straight to the main window, its controls or a dialog over it and read
// back the last ticked beat, the shown texts and the game world. The fixture starts the window for
// "ace", installs the hook on it and then queues 1000 equal random draws, so price moves are
// predictable and a full queue shows that nothing was drawn. One beat is 1000 ms of the test
// clock: setting it to 10000 and sending any ticking event gives beat 10. The close box test
// scripts the answers to the message boxes instead.
class HookTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow("ace");
    hook = std::make_unique<ui_testing::InstalledHook>(window.get());
    random.draws.assign(1000, 9);  // every price +4
    // Any dialog opened by mistake is not run.
    Play<TemplateDialog>([](TemplateDialog& d) {
      ADD_FAILURE() << "a dialog was opened: " << d.windowTitle().toStdString();
      return d.result();
    });
  }
  void TearDown() override {
    // The hook was built on a raw pointer to the window, so it has to go before the window does.
    hook.reset();
    window.reset();
    UiTest::TearDown();
  }
  static void SendTimer(QObject* target) {
    // sendEvent delivers at once, without the event queue, so the caller can check the result on
    // its next line.
    QTimerEvent event(1);
    QApplication::sendEvent(target, &event);
  }
  // The beat the economy tick last handled.
  int TickedBeat() { return window->Markers().lastBeat; }

  std::unique_ptr<CTarnwickDlg> window;
  std::unique_ptr<ui_testing::InstalledHook> hook;
};

TEST_F(HookTest, EventsOfTheMainWindowTickTheEconomy) {
  const int before = g_world.locations[0].items[0].price;
  clock.now = 10000;  // a price beat
  SendTimer(window->Control(IDC_CASH));
  EXPECT_EQ(TickedBeat(), 10);
  EXPECT_EQ(window->Text(IDC_DAY), QStringLiteral("Day 0 @10 beats"));
  EXPECT_NE(g_world.locations[0].items[0].price, before);
  // The expected lines are built from the world after the tick, so a list still holding the old
  // prices fails even though the world has moved on.
  QStringList shown;
  for (int i = 0; i < g_world.locations[0].itemCount; ++i) shown << QString::number(g_world.locations[0].items[i].price);
  EXPECT_EQ(Lines(*window, IDC_MARKET_PRICE), shown) << "the marketplace lists show the new prices";

  clock.now = 12000;
  // This time the window itself is the target rather than one of its controls; both must tick.
  SendTimer(window.get());
  EXPECT_EQ(TickedBeat(), 12);
  EXPECT_EQ(window->Text(IDC_DAY), QStringLiteral("Day 0 @12 beats"));
}

TEST_F(HookTest, NothingTicksWhileTheGameIsLocked) {
  window->Markers().gameLocked = 1;
  const QString day = window->Text(IDC_DAY);
  const std::string world = ui_testing::Snapshot(g_world, clock.now);
  clock.now = 10000;
  SendTimer(window->Control(IDC_CASH));
  EXPECT_EQ(TickedBeat(), 0);
  EXPECT_EQ(window->Text(IDC_DAY), day);
  // The clock now stands at 10000, so the time is passed as 0 here; otherwise the two snapshots
  // would be taken for different times.
  EXPECT_EQ(ui_testing::Snapshot(g_world, 0), world);
  EXPECT_EQ(random.draws.size(), 1000u);

  // The clock is not moved again: the same timer event now ticks beat 10, so it was the lock alone
  // that held it back.
  window->Markers().gameLocked = 0;
  SendTimer(window->Control(IDC_CASH));
  EXPECT_EQ(TickedBeat(), 10);
}

TEST_F(HookTest, NothingTicksWhileAMessageBoxIsUp) {
  window->show();
  QMessageBox box(QMessageBox::Information, QStringLiteral("Tarnwick"), QStringLiteral("Game is paused."),
                  QMessageBox::Ok, window.get());
  // open() returns at once, unlike exec(), so the test can go on sending events while the box is
  // modal.
  box.open();
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  clock.now = 10000;
  SendTimer(window->Control(IDC_CASH));
  SendTimer(&box);
  EXPECT_EQ(TickedBeat(), 0);
  EXPECT_EQ(random.draws.size(), 1000u);

  box.done(QMessageBox::Ok);
  ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
  SendTimer(window->Control(IDC_CASH));
  EXPECT_EQ(TickedBeat(), 10);
}

TEST_F(HookTest, ADialogOverTheWindowTicksForAllButItsInput) {
  TemplateDialog dialog(IDD_BUYITEM, window.get());
  clock.now = 10000;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&dialog, &press);
  QTest::keyClick(dialog.Control(IDC_QUANTITY), Qt::Key_5);
  // The clock already stands at beat 10, so a tick from the mouse press or the key would show
  // here.
  EXPECT_EQ(TickedBeat(), 0);
  EXPECT_EQ(dialog.Text(IDC_QUANTITY), QStringLiteral("5")) << "the key reached the edit box";

  SendTimer(dialog.Control(IDC_QUANTITY));
  EXPECT_EQ(TickedBeat(), 10);
  EXPECT_EQ(window->Text(IDC_DAY), QStringLiteral("Day 0 @10 beats"));
}

TEST_F(HookTest, EnterAndEscapeNeitherCloseTheWindowNorPressAButton) {
  window->show();
  // QDialog by default rejects on Escape and may click a default button on Enter; this spy and
  // those on the buttons catch either.
  QSignalSpy finished(window.get(), &QDialog::finished);
  std::vector<std::unique_ptr<QSignalSpy>> clicks;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    clicks.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
  // Without a button to watch, the click counts at the end would pass without testing anything.
  ASSERT_FALSE(clicks.empty());
  SetItem(g_world.inventory[0], "Lamp Oil", 1, 100, 0, 0, "Oil.");
  g_world.inventoryCount = 1;

  const struct {
    const char* what;
    QWidget* target;
  } targets[] = {
      {"window", window.get()},
      {"marketplace list", window->Control(IDC_MARKET_NAMES)},
      {"Buy button", window->Control(IDC_BUY)},
  };
  int units = 1;
  for (const auto& t : targets) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      SCOPED_TRACE(testing::Message() << t.what << ", key " << key);
      // The inventory changes behind the window's back; the key press shows it.
      g_world.inventory[0].quantity = ++units;
      g_world.unitsCarried = units;
      QTest::keyClick(t.target, key);
      EXPECT_EQ(Lines(*window, IDC_INV_QTY), QStringList{QString::number(units)});
      EXPECT_TRUE(window->isVisible());
      EXPECT_FALSE(window->Closed());
    }
  }
  EXPECT_EQ(finished.count(), 0);
  for (const auto& spy : clicks) EXPECT_EQ(spy->count(), 0);
  EXPECT_EQ(Played(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(HookTest, TheCloseBoxAsksToExitAndCancelKeepsTheGame) {
  window->show();
  const std::string saved = ReadBytes("profiles/ace/player.txt");
  // The game in memory now differs from the saved profile, so an unwanted save would change the
  // file's bytes.
  g_world.cash = 1234;

  ui.answers = {PromptAnswer::Cancel};
  EXPECT_FALSE(window->close());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Exit game?");
  EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::OkCancel);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->Closed());

  // OK, and No to saving: the window closes and the profile stays as it was.
  ui.boxes.clear();
  // The answers are used in order: Ok for the exit question, No for the question about saving.
  ui.answers = {PromptAnswer::Ok, PromptAnswer::No};
  window->close();
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, "Save current profile?");
  EXPECT_EQ(ui.boxes[1].caption, "Tarnwick");
  EXPECT_EQ(ui.boxes[1].icon, PromptIcon::Question);
  EXPECT_EQ(ui.boxes[1].buttons, PromptButtons::YesNo);
  EXPECT_TRUE(window->Closed());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(ReadBytes("profiles/ace/player.txt"), saved);
}

}  // namespace
