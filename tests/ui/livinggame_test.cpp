// The living game in the main window: the game watch run by mouse movements
// over the window's own surface, the incident it opens when its time has
// come, the Use button and the powerups.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QProgressBar>

#include "eventloophook.h"
#include "incidentdialog.h"
#include "playlist.h"
#include "ui_support.h"

namespace {

using ui_testing::Lines;
using ui_testing::Row;
using ui_testing::SetItem;
using ui_testing::TestWindow;

// Drives the main window with made-up mouse movements and button presses, then compares the shown
// texts, bars and button states with g_world. A movement goes through MoveOver or a local sender
// to the hook installed on the window, and watchRuns tells how often the game watch ran because of
// it. Time comes from clock.now and chance from random.draws, so a test sets these before it moves
// the pointer. Message boxes collect in ui.boxes and take their replies from ui.answers. A dialog
// fails the test unless the test has first handed Play a script of its own.
class LivingGameTest : public ui_testing::UiTest {
 protected:
  // The order matters: the hook takes a raw pointer to the window, so the window has to exist
  // first.
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow<TestWindow>("ace");
    hook = std::make_unique<ui_testing::InstalledHook>(window.get());
    // A dialog nobody expected fails the test.
    Play<TemplateDialog>([](TemplateDialog& d) {
      // ADD_FAILURE records the failure without leaving the lambda, which still has to return a
      // result. Nothing is pressed here, so the dialog's own result is handed back as it stands.
      ADD_FAILURE() << "a dialog was opened: " << d.windowTitle().toStdString();
      return d.result();
    });
  }
  // Undoes SetUp in reverse. The hook holds a raw pointer to the window and goes first; the window
  // goes before the base fixture takes down what it set up.
  void TearDown() override {
    hook.reset();
    window.reset();
    UiTest::TearDown();
  }
  // A bare spot of the window's background, between the picture and the frames.
  QPoint Background() const {
    // The 128 and 40 are dialog units and scale with the font, while the menu bar's height is
    // already in pixels, so it is added after the conversion. If the template changes, this spot
    // must stay free of controls.
    return {window->Units().X(128), window->MenuBar()->height() + window->Units().Y(40)};
  }
  // The pointer moves over `target` (for the window, over its background)
  // with no button pressed.
  void MoveOver(QWidget* target) const {
    // Control positions count from the control's own corner; 2 pixels in is enough to be inside
    // it.
    const QPointF at = target == window.get() ? QPointF(Background()) : QPointF(2, 2);
    // A move names no button as its cause, hence the first NoButton; the second says that none is
    // held. sendEvent delivers at once, so a run of the watch, and a dialog it opens, are over
    // when MoveOver returns.
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  // The inventory is three lists side by side, and one line of it is the same row in each. Past
  // the end value() gives an empty string, so a missing line compares as three empty texts instead
  // of stopping the test.
  QStringList InventoryLine(int row) const {
    return {Lines(*window, IDC_INV_NAMES).value(row), Lines(*window, IDC_INV_QTY).value(row),
            Lines(*window, IDC_INV_PRICE).value(row)};
  }
  // The selected row of each of the three lists. They belong together, so a correct selection is
  // the same number three times.
  std::vector<int> InventoryRows() const {
    return {Row(*window, IDC_INV_NAMES), Row(*window, IDC_INV_QTY), Row(*window, IDC_INV_PRICE)};
  }

  // Declared before the hook: members are destroyed in reverse order, so the hook goes first even
  // where TearDown does not reset them.
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<ui_testing::InstalledHook> hook;
};

// Sends one movement to each target and looks for two signs of the watch: its run counter, and the
// artist and track labels, which a run fills from the playlist.
TEST_F(LivingGameTest, TheWatchRunsForMovementsOverTheWindowsOwnSurfaceOnly) {
  // The entry is split at the hyphen and loses its extension: a run of the watch shows "Brass
  // Gulls" as artist and "Harbour Song" as track.
  g_playlist.loadPlayListText("1\nBrass Gulls-Harbour Song.ogg");  // listed, not played
  const struct {
    const char* what;
    QWidget* target;
    // True where a movement has to run the watch: the window itself, labels, the picture and
    // frames. Bars, lists, buttons and other controls that are no mere surface keep theirs.
    bool watched;
  } targets[] = {
      {"window background", window.get(), true},
      {"menu bar", window->MenuBar(), false},
      {"cash label", window->Control(IDC_CASH), true},
      {"greyed powerup label", window->Control(IDC_ATHLETIC_LABEL), true},
      {"location picture", window->Control(IDC_LOCATION_PICTURE), true},
      {"health bar", window->Control(IDC_HEALTH_BAR), false},
      {"crime bar", window->Control(IDC_CRIME_BAR), false},
      {"inventory bar", window->Control(IDC_UNITS_BAR), false},
      {"group frame", window->findChild<QGroupBox*>(), true},
      {"marketplace list", window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->viewport(), false},
      {"inventory list", window->ControlAs<QListWidget>(IDC_INV_QTY)->viewport(), false},
      {"Buy button", window->Control(IDC_BUY), false},
      {"location box", window->Control(IDC_LOCATION), false},
      {"volume slider", window->Control(IDC_VOLUME_SLIDER), false},
  };
  // Qt treats mouse events for disabled widgets differently, so the greyed label is a case of its
  // own. Were it enabled here, that row would only repeat the cash label.
  ASSERT_FALSE(window->Control(IDC_ATHLETIC_LABEL)->isEnabled());
  for (const auto& t : targets) {
    SCOPED_TRACE(t.what);
    ASSERT_NE(t.target, nullptr);
    // Placeholders that no run would write. They are set again for each target because a watched
    // one before it has left the playlist's names in the labels.
    window->SetText(IDC_ARTIST, QStringLiteral("ARTIST"));
    window->SetText(IDC_TRACK, QStringLiteral("TRACK"));
    // The counter runs on through the whole test, so only its growth over one movement is
    // compared.
    const int runs = window->watchRuns;
    MoveOver(t.target);
    EXPECT_EQ(window->watchRuns - runs, t.watched ? 1 : 0) << "one movement, at most one run";
    EXPECT_EQ(window->Text(IDC_ARTIST), t.watched ? QStringLiteral("Brass Gulls") : QStringLiteral("ARTIST"));
    EXPECT_EQ(window->Text(IDC_TRACK), t.watched ? QStringLiteral("Harbour Song") : QStringLiteral("TRACK"));
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// With a button held, Qt hands the movements to the widget pressed. Pressed
// on the surface they count wherever they pass over the surface; pressed on a
// control they are the control's.
TEST_F(LivingGameTest, MovementsWithAButtonHeldCountOverTheSurfaceOnly) {
  QWidget* cash = window->Control(IDC_CASH);
  QWidget* list = window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->viewport();
  QWidget* frame = window->findChild<QGroupBox*>();
  const QPoint background = Background();
  // A point of `target` (the background for the window) as a point of `receiver`.
  const auto at = [&](QWidget* receiver, QWidget* target) {
    // The route goes through window coordinates: first the target's point as the window sees it,
    // then the same point as the receiver sees it. The result may lie outside the receiver, even
    // at negative coordinates, just as Qt reports a drag that has left the pressed widget.
    const QPoint p = target == window.get() ? background : target->mapTo(window.get(), QPoint(3, 3));
    return QPointF(receiver->mapFrom(window.get(), p));
  };
  // A precondition for the rows below: with a control at this point, a drag over the background
  // would in truth be a drag over that control.
  ASSERT_EQ(window->childAt(background), nullptr);
  const auto send = [](QWidget* receiver, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    // The event carries both the button that caused it, which is none for a move, and the buttons
    // down afterwards. That is why the release names the left button as cause but is sent with no
    // buttons held.
    QMouseEvent e(type, pos, receiver->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &e);
  };
  const struct {
    const char* what;
    QWidget* pressed;
    std::vector<QWidget*> over;  // where each movement passes
    // How many of the movements count. In the third row the cash label is pressed and the pointer
    // passes a list, a bar and the label again: only the last counts, so 1. In the fourth the
    // press was on a list, so 0 even over the label and the background.
    int runs;
  } drags[] = {
      {"a label dragged over itself, the background and a frame", cash, {cash, window.get(), frame, cash}, 4},
      {"the background dragged over a label", window.get(), {window.get(), cash}, 2},
      {"a label dragged over a list and a bar", cash, {list, window->Control(IDC_HEALTH_BAR), cash}, 1},
      {"a list dragged over a label and the background", list, {list, cash, window.get()}, 0},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.what);
    const int runs = window->watchRuns;
    send(d.pressed, QEvent::MouseButtonPress, at(d.pressed, d.pressed), Qt::LeftButton);
    // The pressed widget receives each movement; only the position says what lies under the
    // pointer. Press and release fall inside the measured span too, so the expected numbers also
    // show that neither runs the watch.
    for (QWidget* w : d.over) send(d.pressed, QEvent::MouseMove, at(d.pressed, w), Qt::LeftButton);
    send(d.pressed, QEvent::MouseButtonRelease, at(d.pressed, d.pressed), Qt::NoButton);
    EXPECT_EQ(window->watchRuns - runs, d.runs);
  }
}

TEST_F(LivingGameTest, AMovementOverALabelEndsAGameWithoutHealth) {
  // A location other than the first, and news other than "-", so that the checks at the end can
  // tell a reset from a value that was never touched.
  window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(2);
  window->SetNews(QStringLiteral("Old news."));
  g_world.health = 0;
  g_world.debt = 999999;  // bankrupt as well: only the first check speaks
  // Over a list nothing happens.
  MoveOver(window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->viewport());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Played(), 0);

  Play<CNewGameDialog>([this](CNewGameDialog& d) {
    // The script runs while the dialog is open, so a message already recorded here must have come
    // earlier.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Your health has dropped to 0, and you have lost the game."})
        << "the message comes before the dialog";
    EXPECT_FALSE(d.Control(IDCANCEL)->isEnabled()) << "a lost game cannot be kept";
    d.SetText(IDC_NICKNAME_EDIT, QStringLiteral("bo"));
    d.Press(IDOK);
    return d.result();
  });
  MoveOver(window->Control(IDC_CASH));
  EXPECT_EQ(Played(), 1);
  // Exactly one box: the debt of 999999 must not add a bankruptcy message to the one about health.
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
  EXPECT_EQ(g_world.health, 100);
  EXPECT_EQ(window->Text(IDC_NICKNAME), QStringLiteral("Nickname : bo"));
  EXPECT_EQ(window->Text(IDC_HEALTH_TEXT), QStringLiteral("Health (100/100):"));
  EXPECT_EQ(window->Text(IDC_DEBT), QStringLiteral("Debt : $800"));
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_HEALTH_BAR)->value(), 100);
  // The new game is shown from its first location on.
  EXPECT_EQ(window->ControlAs<QComboBox>(IDC_LOCATION)->currentIndex(), 0);
  // The box and the world must agree: resetting the selection alone would leave the game at
  // another location than the one shown.
  EXPECT_EQ(g_world.currentLocation, 0);
  EXPECT_EQ(window->Text(IDC_LOCATION_NAME), QString::fromUtf8(g_world.locations[0].name));
  EXPECT_EQ(window->Text(IDC_NEWS), QStringLiteral("-"));
  EXPECT_FALSE(window->Closed());
}

// Walks the clock to either side of the limit. clock.now holds 1000 per beat, so 129000 is beat
// 129, not yet due, and 131000 is beat 131, past the 130.
TEST_F(LivingGameTest, AnIncidentFallsDueAfterItsIntervalAndIsCounted) {
  g_world.locations[g_world.currentLocation].crimeRating = 2;  // due after more than 130 beats
  const int solved = g_world.incidentsSolved;
  // Beats that are no multiple of 5 draw nothing for the economy.
  clock.now = 129000;
  MoveOver(window->Control(IDC_CASH));
  EXPECT_EQ(Played(), 0);
  EXPECT_EQ(g_world.incidentCount, 0);

  clock.now = 131000;
  // Intro 4; a fight (2 dealt, 2 taken, the opponent stays); then the
  // player runs and gets away.
  random.draws = {4, 5, 5, 0, 1};
  Play<CIncidentDialog>([this](CIncidentDialog& d) {
    EXPECT_EQ(d.Text(IDC_INCIDENT_INTRO), QStringLiteral("A mob guy stopped you..."));
    EXPECT_EQ(g_world.incidentCount, 0) << "counted when the dialog has closed";
    d.Press(IDC_INCIDENT_FIGHT);
    // Result 0 means that the dialog has not finished: one fight leaves the opponent standing, and
    // the same dialog takes the next press.
    EXPECT_EQ(d.result(), 0) << "the encounter goes on";
    d.Press(IDC_INCIDENT_RUN);
    return d.result();
  });
  MoveOver(window->Control(IDC_CASH));
  EXPECT_EQ(Played(), 1);
  // All five draws are used up, so the encounter took no fewer than planned.
  EXPECT_TRUE(random.draws.empty());
  EXPECT_EQ(g_world.incidentCount, 1);
  // Running away counts as solved, just as the incident itself is counted.
  EXPECT_EQ(g_world.incidentsSolved, solved + 1);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"You ran away succesfully!"});
  EXPECT_EQ(window->Text(IDC_HEALTH_TEXT), QStringLiteral("Health (98/100):")) << "the status is refreshed";
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_HEALTH_BAR)->value(), 98);

  // The next one is measured from the end of this one.
  MoveOver(window->Control(IDC_CASH));
  // Beat 259 less beat 131 is 128, still within the 130. Measured from the start of the game the
  // incident would be overdue, so a dialog here would mean that the interval was not restarted.
  clock.now = 259000;  // 128 beats later
  MoveOver(window.get());
  EXPECT_EQ(Played(), 1);
  EXPECT_EQ(g_world.incidentCount, 1);
}

// Uses one unit from the middle line, once with units left over and once with the last one, and
// follows the change through world, labels, bar and lists.
TEST_F(LivingGameTest, UsingAHealthItemRaisesHealthAndSelectsTheSameLine) {
  const struct {
    int units;
    QStringList lineAfter;  // inventory line 1 afterwards
    int lines;
  } cases[] = {
      {3, {QStringLiteral("XMax NRG"), QStringLiteral("2"), QStringLiteral("13")}, 3},
      {1, {QStringLiteral("Rope"), QStringLiteral("1"), QStringLiteral("9")}, 2},  // the last unit: its line goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    ui.boxes.clear();
    g_world.health = 50;
    SetItem(g_world.inventory[0], "Lamp Oil", 1, 5, 0, 0, "Oil.");
    SetItem(g_world.inventory[1], "XMax NRG", c.units, 13, 0, 0, "Cans.");
    SetItem(g_world.inventory[2], "Rope", 1, 9, 0, 0, "Rope.");
    g_world.inventoryCount = 3;
    // The 2 are the single units of Lamp Oil and Rope. With 3 cans that makes 5 carried, and 4
    // after one is used, which is the c.units + 1 checked below.
    g_world.unitsCarried = c.units + 2;
    window->RefreshInventory();
    // The row is chosen in the price list alone; Use has to find the item whichever of the three
    // lists was clicked.
    window->ControlAs<QListWidget>(IDC_INV_PRICE)->setCurrentRow(1);

    window->Press(IDC_USE);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "You have used one [XMax NRG] and gained +2% health");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(g_world.health, 52);
    EXPECT_EQ(window->Text(IDC_HEALTH_TEXT), QStringLiteral("Health (52/100):"));
    EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_HEALTH_BAR)->value(), 52);
    EXPECT_EQ(window->Text(IDC_UNITS_TEXT), QStringLiteral("Inventory (%1/15):").arg(c.units + 1));
    EXPECT_EQ(Lines(*window, IDC_INV_NAMES).size(), c.lines);
    EXPECT_EQ(InventoryLine(1), c.lineAfter);
    EXPECT_EQ(InventoryRows(), (std::vector<int>{1, 1, 1}));
  }

  // Not a health item: refused, nothing changes.
  ui.boxes.clear();
  // Goes on from the last case: Lamp Oil and Rope are left, and health is at 52.
  window->ControlAs<QListWidget>(IDC_INV_NAMES)->setCurrentRow(0);
  window->Press(IDC_USE);
  ASSERT_EQ(ui.boxes.size(), 1u);
  // rfind with position 0 matches only at the very start, so this checks how the message begins
  // and leaves the rest open.
  EXPECT_EQ(ui.boxes[0].text.rfind("You can't use this item.", 0), 0u) << ui.boxes[0].text;
  EXPECT_EQ(g_world.health, 52);
  EXPECT_EQ(InventoryLine(0), (QStringList{QStringLiteral("Lamp Oil"), QStringLiteral("1"), QStringLiteral("5")}));
}

// One powerup as both tests below need it: its controls, its price, its flag in the world and the
// exact wording of its two messages.
struct PowerupRow {
  const char* name;
  int buyButton, infoButton, label;
  int price;
  // A pointer to the member, read as g_world.*row.owned, lets one loop check a different flag for
  // each row. The flag is 0 or 1.
  int Player::*owned;
  const char* question;
  const char* explanation;
};
const PowerupRow kPowerups[] = {
    {"X2005 Athletic Wear", IDC_BUY_ATHLETIC, IDC_INFO_ATHLETIC, IDC_ATHLETIC_LABEL, 500, &Player::hasAthleticWear,
     "Purchase : X2005 Athletic Wear for $500?",
     "Buy the X2005 Athletic Wear to obtain a higher body performance.\nIt can help you run faster, thanks to the "
     "material it's made from."},
    {"Kevlar Suit", IDC_BUY_KEVLAR, IDC_INFO_KEVLAR, IDC_KEVLAR_LABEL, 1500, &Player::hasKevlarSuit,
     "Purchase : Kevlar Suit for $1500?",
     "The Kevlar suit, protects your body against damage from all kinds of weapons.\nIt can reduce damage in a "
     "fight, by 50%."},
    {"Y34 Military Wear", IDC_BUY_MILITARY, IDC_INFO_MILITARY, IDC_MILITARY_LABEL, 4000, &Player::hasMilitaryWear,
     "Purchase : Y34 Military Wear for $4000?",
     "The Y34 Military Wear, protects your body against damage, and\nhelps you inflict higher damage in fights."},
};

TEST_F(LivingGameTest, ABoughtPowerupShowsAtTheNextRunOfTheWatch) {
  // Enough for all three: 500, 1500 and 4000 make 6000, so cash goes 7000, 6500, 5000, 1000 and no
  // purchase fails for lack of money.
  g_world.cash = 7000;
  window->RefreshStatus();
  for (const PowerupRow& row : kPowerups) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(window->Control(row.label)->isEnabled());
    EXPECT_TRUE(window->Control(row.buyButton)->isEnabled());
    const int cash = g_world.cash;
    // Kept as shown before the purchase, to prove afterwards that the label still has the old
    // amount although the cash has changed.
    const QString cashText = window->Text(IDC_CASH);

    ui.boxes.clear();
    ui.answers = {PromptAnswer::No};
    window->Press(row.buyButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, row.question);
    EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Question);
    EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(g_world.*row.owned, 0);
    EXPECT_EQ(g_world.cash, cash);

    ui.answers = {PromptAnswer::Yes};
    window->Press(row.buyButton);
    // The boxes were not cleared after the No, so 2 means one question per press and no further
    // message after the purchase.
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(g_world.*row.owned, 1);
    EXPECT_EQ(g_world.cash, cash - row.price);
    // The handler refreshes nothing ...
    EXPECT_EQ(window->Text(IDC_CASH), cashText);
    EXPECT_TRUE(window->Control(row.buyButton)->isEnabled());
    // ... the next movement over the window does.
    MoveOver(window->Control(IDC_CASH));
    EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $%1").arg(cash - row.price));
    EXPECT_TRUE(window->Control(row.label)->isEnabled());
    EXPECT_FALSE(window->Control(row.buyButton)->isEnabled());
  }

  // Lost in an encounter: buyable again at the next run.
  g_world.hasKevlarSuit = 0;
  MoveOver(window.get());
  EXPECT_FALSE(window->Control(IDC_KEVLAR_LABEL)->isEnabled());
  EXPECT_TRUE(window->Control(IDC_BUY_KEVLAR)->isEnabled());
  // Only the lost suit is on offer again; the athletic wear is still owned and its button stays
  // off.
  EXPECT_FALSE(window->Control(IDC_BUY_ATHLETIC)->isEnabled());
}

TEST_F(LivingGameTest, TheQuestionMarksExplainAndChangeNothing) {
  // Taken before the first press and compared after the last. No movement is sent in between and
  // the clock stands still, so a difference could only come from the buttons.
  const std::string before = ui_testing::Snapshot(g_world, clock.now);
  for (const PowerupRow& row : kPowerups) {
    SCOPED_TRACE(row.name);
    ui.boxes.clear();
    window->Press(row.infoButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, row.explanation);
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(ui.boxes[0].ShownCaption(), "Tarnwick");
    // No button set was asked for, which the recorder keeps as an empty optional.
    EXPECT_FALSE(ui.boxes[0].buttons.has_value()) << "OK only";
  }
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
}

}  // namespace
