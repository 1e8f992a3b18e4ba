// The main window: start-up, the status texts, the marketplace and
// inventory panels with their hint lines, the New Game, Save Game and Pause
// commands.
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <sys/stat.h>

#include "paintcounter.h"
#include "loadgamedialog.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using ui_testing::Lines;
using ui_testing::Row;
using ui_testing::SetItem;

const std::vector<int> kMarketLists = {IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE};
// Both lists go names, quantity, price. The watch test counts on that order when it indexes its
// results: 0 to 2 are the marketplace, 3 to 5 the inventory.
const std::vector<int> kInventoryLists = {IDC_INV_NAMES, IDC_INV_QTY, IDC_INV_PRICE};

// Holds the window for one test. It is null until the test starts one, so the helpers must not be
// called before that. As a member of the derived fixture it is destroyed before the UiTest base.
class MainWindowTest : public ui_testing::UiTest {
 protected:
  // Goes through the combo box, so the window reacts as it does to a choice by the player.
  // Choosing the index that is already current emits no change signal.
  void ChooseLocation(int loc) { window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(loc); }
  // Returns the selected rows in the order the ids are given, so one comparison shows whether the
  // lists agree and which one does not.
  std::vector<int> Rows(std::initializer_list<int> lists) const {
    std::vector<int> out;
    for (int id : lists) out.push_back(Row(*window, id));
    return out;
  }
  std::unique_ptr<CTarnwickDlg> window;
};

TEST_F(MainWindowTest, ExitInTheFirstNewGameDialogEndsTheStartUp) {
  auto w = std::make_unique<CTarnwickDlg>();
  // Answers the "Quit Tarnwick?" box that the press of the exit button raises inside OnInitDialog.
  ui.answers = {PromptAnswer::Yes};
  // The handler acts as the player while OnInitDialog has the dialog open. Played() later proves
  // that it ran, as otherwise the checks in it would be skipped without a trace.
  Play<CNewGameDialog>([](CNewGameDialog& d) {
    EXPECT_FALSE(d.Control(IDCANCEL)->isEnabled());
    d.Press(IDC_EXIT_GAME);
    return d.result();
  });
  // A false return tells the caller that there is no game to run; the window counts as closed and
  // no profile folder has been made.
  EXPECT_FALSE(w->OnInitDialog());
  EXPECT_EQ(Played(), 1);
  EXPECT_TRUE(w->Closed());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Quit Tarnwick?"});
  EXPECT_FALSE(fs::exists("profiles"));
}

// The first dialog does not wait for the main window: its controls, menu
// and pictures are made once the player has chosen, not before.
TEST_F(MainWindowTest, TheMainWindowIsMadeAfterTheFirstDialog) {
  auto w = std::make_unique<CTarnwickDlg>();
  // Starts at -1 so that a handler that never ran cannot pass for a count of 0 controls.
  qsizetype controlsDuringDialog = -1;
  Play<CNewGameDialog>([&](CNewGameDialog& d) {
    // Only direct children count, so the labels and lists inside a dialog parented to the window
    // would not be taken for the window's own.
    controlsDuringDialog = w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size() +
                           w->findChildren<QListWidget*>(Qt::FindDirectChildrenOnly).size() +
                           w->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly).size();
    d.SetText(IDC_NICKNAME_EDIT, QStringLiteral("ace"));
    d.Press(IDOK);
    return d.result();
  });
  // Fatal on failure, because the lines below read controls that exist only after a successful
  // start.
  ASSERT_TRUE(w->OnInitDialog());
  EXPECT_EQ(controlsDuringDialog, 0);
  EXPECT_EQ(w->Text(IDC_CASH), QStringLiteral("Cash : $1000"));
  EXPECT_EQ(w->ControlAs<QProgressBar>(IDC_HEALTH_BAR)->maximum(), 100);
  EXPECT_FALSE(w->Control(IDC_DAY)->toolTip().isEmpty());
  EXPECT_NE(ui_testing::MenuCommand(*w, QStringLiteral("&Save Game")), nullptr);
}

TEST_F(MainWindowTest, ANewGameShowsTheStartingStatus) {
  window = StartMainWindow("Dock Rat");
  // One row per control. The checks go on after a mismatch, and the id in the message tells which
  // row failed.
  const struct {
    int id;
    const char* text;
  } texts[] = {
      {IDC_CASH, "Cash : $1000"},
      {IDC_BANK, "Bank account : $1000"},
      {IDC_DEBT, "Debt : $800"},
      {IDC_SCORE, "Score : 1200 points"},
      {IDC_RANK, "Rank : 1 (punk dealer)"},
      {IDC_HEALTH_TEXT, "Health (100/100):"},
      {IDC_BANKRUPTCY_TEXT, "Bankruptcy (40%):"},
      {IDC_UNITS_TEXT, "Inventory (0/15):"},
      {IDC_NICKNAME, "Nickname : Dock Rat"},
      {IDC_NEWS, "-"},
      {IDC_LOCATION_NAME, "Saltmarsh Docks"},
      {IDC_INV_DESCRIPTION, "Click on an item to select it..."},
  };
  for (const auto& t : texts) EXPECT_EQ(window->Text(t.id).toStdString(), t.text) << "control " << t.id;
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_HEALTH_BAR)->value(), 100);
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_BANKRUPTCY_BAR)->value(), 40);
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_UNITS_BAR)->value(), 0);

  auto* box = window->ControlAs<QComboBox>(IDC_LOCATION);
  ASSERT_EQ(box->count(), 8);
  EXPECT_EQ(box->itemText(7), QStringLiteral("Lighthouse Point"));
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(g_world.currentLocation, 0);
  EXPECT_EQ(Lines(*window, IDC_MARKET_NAMES).size(), g_world.locations[0].itemCount);
  EXPECT_EQ(Lines(*window, IDC_INV_NAMES), QStringList{});
  EXPECT_EQ(window->Markers().gameLocked, 0);
  // Starting a game already writes the profile; no Save Game command was given here.
  EXPECT_TRUE(fs::is_regular_file("profiles/Dock Rat/player.txt"));
}

TEST_F(MainWindowTest, ChangingLocationCarriesTheLineNumberOverAndChangesNothingElse) {
  window = StartMainWindow();
  // A marketplace of 12 entries, then one of 5.
  g_world.locations[0].itemCount = 12;
  // Row 7 exists among 12 lines but not among 5, so the switch has to bring it down to the last
  // line, row 4.
  g_world.locations[1].itemCount = 5;
  // The new counts are only in g_world so far; without this refresh the list might not have a row
  // 7 to select.
  window->RefreshAll();
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(7);
  ASSERT_EQ(Rows({IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}), (std::vector<int>{7, 7, 7}));
  // Taken at location 0 after the counts were edited, so only what the two location changes do can
  // make a difference.
  const std::string before = ui_testing::Snapshot(g_world, clock.now);

  ChooseLocation(1);
  EXPECT_EQ(g_world.currentLocation, 1);
  EXPECT_EQ(Lines(*window, IDC_MARKET_NAMES).size(), 5);
  EXPECT_EQ(Lines(*window, IDC_MARKET_QTY).size(), 5);
  EXPECT_EQ(Lines(*window, IDC_MARKET_PRICE).size(), 5);
  EXPECT_EQ(Rows({IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}), (std::vector<int>{4, 4, 4}));
  const ItemRecord& last = g_world.locations[1].items[4];
  EXPECT_EQ(Lines(*window, IDC_MARKET_NAMES).at(4), QString::fromUtf8(last.name));
  EXPECT_EQ(Lines(*window, IDC_MARKET_PRICE).at(4), QString::number(last.price));
  EXPECT_EQ(window->Text(IDC_MARKET_DESCRIPTION), QString::fromUtf8(last.description));
  EXPECT_EQ(window->Text(IDC_LOCATION_NAME), QString::fromUtf8(g_world.locations[1].name));
  EXPECT_EQ(window->Text(IDC_CRIME_TEXT), QStringLiteral("Crime rating : %1").arg(g_world.locations[1].crimeRating));
  EXPECT_EQ(window->ControlAs<QProgressBar>(IDC_CRIME_BAR)->value(), g_world.locations[1].crimeRating);

  // Back again: the line number carries over, not the item.
  ChooseLocation(0);
  // The row stays 4 although 12 lines are back: the earlier 7 is not remembered.
  EXPECT_EQ(Rows({IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}), (std::vector<int>{4, 4, 4}));

  // Travelling costs no money, no time and no stock.
  g_world.currentLocation = 0;
  // The assignment above takes the location itself out of the comparison, which leaves money,
  // stock and time.
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $1000"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MainWindowTest, TheListsOfAPanelStayOnOneLine) {
  window = StartMainWindow();
  for (int i = 0; i < 3; ++i) {
    ItemRecord& e = g_world.inventory[i];
    e = g_world.locations[0].items[i];
    e.quantity = 1;
  }
  g_world.inventoryCount = 3;
  // The total is kept apart from the lines, so the test has to set it to match: 3 lines of 1 unit.
  g_world.unitsCarried = 3;
  window->RefreshInventory();

  for (const std::vector<int>& panel : {kMarketLists, kInventoryLists}) {
    for (int changed : panel) {
      SCOPED_TRACE(changed);
      // Each list ends on row 1 and the next begins with row 2, so every call is a real change.
      // Setting a row that is already current would signal nothing and test nothing.
      for (int row : {2, 1}) {
        window->ControlAs<QListWidget>(changed)->setCurrentRow(row);
        for (int id : panel) EXPECT_EQ(Row(*window, id), row) << "list " << id;
        // Compares the contents of the vectors, to pick the hint line that belongs to the panel
        // under test.
        if (panel == kMarketLists) {
          EXPECT_EQ(window->Text(IDC_MARKET_DESCRIPTION), QString::fromUtf8(g_world.locations[0].items[row].description));
        } else {
          // The same price as paid: the positive form with 0.
          EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION), QStringLiteral("[You can sell for +$0 profit.]"));
        }
      }
    }
  }
}

// OnMouseMove is the watch run that brings the widgets in line with g_world. It has to leave
// unchanged lines alone, keep their item objects and cause no repaint, yet still show a real
// change at the next run.
TEST_F(MainWindowTest, AWatchRunThatChangesNothingWritesNoListAndPaintsNothing) {
  window = StartMainWindow();
  for (int i = 0; i < 3; ++i) {
    ItemRecord& e = g_world.inventory[i];
    e = g_world.locations[0].items[i];
    e.quantity = i + 1;
  }
  g_world.inventoryCount = 3;
  // The sum of the quantities 1, 2 and 3 set in the loop.
  g_world.unitsCarried = 6;
  window->RefreshInventory();
  // The two panels get different rows, 2 here and 3 in the marketplace, so a mix-up between them
  // would show.
  window->ControlAs<QListWidget>(IDC_INV_QTY)->setCurrentRow(2);
  window->ControlAs<QListWidget>(IDC_MARKET_PRICE)->setCurrentRow(3);
  window->show();
  // A window that is not exposed gets no paint events, and a count of 0 would then prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->OnMouseMove();  // the first run may still change a caption
  QTest::qWait(20);

  struct Shown {
    QStringList lines;
    int row;
    std::vector<const QListWidgetItem*> items;  // the same lines, not rewritten ones
    // Compares the item pointers too, so a list refilled with the same texts in new items does not
    // count as equal.
    bool operator==(const Shown&) const = default;
  };
  // Records the six lists, marketplace first; the indices used below follow from this order.
  auto shown = [&] {
    std::vector<Shown> out;
    for (const std::vector<int>& panel : {kMarketLists, kInventoryLists})
      for (int id : panel) {
        auto* list = window->ControlAs<QListWidget>(id);
        Shown s{Lines(*window, id), list->currentRow(), {}};
        for (int i = 0; i < list->count(); ++i) s.items.push_back(list->item(i));
        out.push_back(s);
      }
    return out;
  };
  const std::vector<Shown> before = shown();
  // Makes sure that both selections were kept by the first run; otherwise the comparisons below
  // would start from the wrong rows.
  ASSERT_EQ(before[3].row, 2);
  ASSERT_EQ(before[0].row, 3);

  // Made only after the first paints are over, so its count starts at 0 with nothing pending.
  PaintCounter counter(window.get());
  for (int run = 0; run < 3; ++run) window->OnMouseMove();
  QTest::qWait(20);  // any repaint asked for happens now
  EXPECT_EQ(counter.paints, 0);
  EXPECT_TRUE(shown() == before);

  // A change shows at the next run, on its line only, and is painted; the
  // selections stay.
  g_world.inventory[1].quantity = 7;
  window->OnMouseMove();
  QTest::qWait(20);
  EXPECT_GT(counter.paints, 0);
  const std::vector<Shown> after = shown();
  // Index 4 is the inventory quantity list. It held 1, 2, 3, and only its middle line has changed.
  EXPECT_EQ(after[4].lines, (QStringList{"1", "7", "3"}));
  // The same item objects as before: the text was changed in place, not by clearing and refilling
  // the list.
  EXPECT_EQ(after[4].items, before[4].items);
  // The position of the element in the vector tells its panel: the first three lists keep row 3,
  // the others row 2.
  for (const Shown& list : after) EXPECT_EQ(list.row, &list < &after[3] ? 3 : 2);

  // A line sold away: the lists shrink and the selection falls back as a
  // refill would leave it.
  g_world.inventoryCount = 2;
  window->OnMouseMove();
  for (int id : kInventoryLists) {
    EXPECT_EQ(window->ControlAs<QListWidget>(id)->count(), 2);
    // Row 2 went with the third line, and the selection returns to the first line, not to the last
    // one left. A change of location treats the marketplace differently and moves to the last
    // line.
    EXPECT_EQ(Row(*window, id), 0);
  }
}

// The chance is the share of the range from 100 to 300 that lies above the price. At 150 that is
// (300 - 150) / 200, or 75%. At 101 it is 99.5, shown as 100, and at 299 it is 0.5, shown as 1, so
// halves go up.
TEST_F(MainWindowTest, TheMarketHintShowsDescriptionAndChanceOfProfit) {
  window = StartMainWindow();
  const struct {
    int price;
    const char* chance;
  } cases[] = {
      {100, "Chance of making a profit on this : 100%"},
      {101, "Chance of making a profit on this : 100%"},
      {150, "Chance of making a profit on this : 75%"},
      {299, "Chance of making a profit on this : 1%"},
      {300, "Chance of making a profit on this : 0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    SetItem(g_world.locations[0].items[2], "Lamp Oil", 5, c.price, 100, 300, "Oil for the lighthouse lamps.");
    window->RefreshMarketplace();
    window->ControlAs<QListWidget>(IDC_MARKET_PRICE)->setCurrentRow(2);
    EXPECT_EQ(window->Text(IDC_CHANCE).toStdString(), c.chance);
    EXPECT_EQ(window->Text(IDC_MARKET_DESCRIPTION), QStringLiteral("Oil for the lighthouse lamps."));
    EXPECT_EQ(Lines(*window, IDC_MARKET_PRICE).at(2), QString::number(c.price));
  }
}

// The hint is the price here less the price paid: 100 - 120 gives -$20 and 100 - 70 gives +$30. An
// item that this marketplace does not trade shows its own description instead.
TEST_F(MainWindowTest, TheInventoryHintComparesWithTheCurrentMarketplace) {
  window = StartMainWindow();
  SetItem(g_world.locations[0].items[0], "Lamp Oil", 5, 100, 50, 300, "Oil for the lighthouse lamps.");
  // Stands on the same row and at the same price as the lamp oil, so a lookup by row instead of by
  // name would show +$0 in the last case.
  SetItem(g_world.locations[1].items[0], "Tin Cups", 5, 100, 50, 300, "Cups.");
  const struct {
    const char* what;
    const char* name;
    int paid;
    int location;
    const char* hint;
  } cases[] = {
      {"loss", "Lamp Oil", 120, 0, "[You can sell for -$20 profit.]"},
      {"profit", "Lamp Oil", 70, 0, "[You can sell for +$30 profit.]"},
      {"same price", "Lamp Oil", 100, 0, "[You can sell for +$0 profit.]"},
      {"not traded here", "Lamp Oil", 100, 1, "Bought from a man on the quay."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetItem(g_world.inventory[0], c.name, 2, c.paid, 0, 0, "Bought from a man on the quay.");
    g_world.inventoryCount = 1;
    g_world.unitsCarried = 2;
    // Does nothing in the first three cases, as location 0 is already chosen; the refresh after it
    // is what updates the hint.
    ChooseLocation(c.location);
    window->RefreshInventory();
    EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION).toStdString(), c.hint);
    EXPECT_EQ(Lines(*window, IDC_INV_PRICE), QStringList{QString::number(c.paid)});
  }
  g_world.inventoryCount = 0;
  g_world.unitsCarried = 0;
  window->RefreshInventory();
  EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION), QStringLiteral("Click on an item to select it..."));
  EXPECT_EQ(Lines(*window, IDC_INV_NAMES), QStringList{});
}

TEST_F(MainWindowTest, CancellingTheNewGameCommandKeepsTheGame) {
  window = StartMainWindow();
  // Differs from the 1000 a new game starts with, so a game begun by mistake would show in the
  // cash.
  g_world.cash = 777;
  window->RefreshStatus();
  const std::string before = ui_testing::Snapshot(g_world, clock.now);
  // Agrees to the question before the dialog. The cancelling comes later, in the dialog itself,
  // when the player has already said OK once.
  ui.answers = {PromptAnswer::Ok};
  Play<CNewGameDialog>([this](CNewGameDialog& d) {
    // The game is locked while the dialog is open; the check after OnNewGame shows that cancelling
    // releases it again.
    EXPECT_EQ(window->Markers().gameLocked, 1);
    EXPECT_TRUE(d.Control(IDCANCEL)->isEnabled());
    d.Press(IDCANCEL);
    return d.result();
  });
  window->OnNewGame();

  EXPECT_EQ(Played(), 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Start new game?\n(Current game will not be saved)");
  EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $777"));
  EXPECT_EQ(window->Markers().gameLocked, 0);
  EXPECT_FALSE(window->Closed());
}

// The clock moves from 3000 to 6000, which shows as 3 beats, so a beat is 1000 on the clock. The
// 600000 spent in the pause would add 600 beats if the clock base did not move along with it.
TEST_F(MainWindowTest, APauseMovesTheClockBaseByThePausedTime) {
  clock.now = 3000;  // beat 3: no price or rate change, so no draw
  window = StartMainWindow();
  clock.now = 6000;
  window->UpdateEconomy();
  const QString day = window->Text(IDC_DAY);
  EXPECT_EQ(day, QStringLiteral("Day 0 @3 beats"));
  const int startClock = g_world.startClock;
  const int gameTime = g_world.GameTime(clock.now);
  const std::string before = ui_testing::Snapshot(g_world, clock.now);

  // Runs while the pause box is up, so the time passes inside OnPause, as it does for a player who
  // is away.
  ui.onInform = [this](const std::string&) { clock.now += 600000; };
  window->OnPause();

  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Game is paused.\nPress OK to continue...");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
  EXPECT_EQ(g_world.startClock, startClock + 600000);
  // The clock and its base have both moved by 600000, so the game time between them is unchanged.
  EXPECT_EQ(g_world.GameTime(clock.now), gameTime);
  // The game goes on where it stood: no beat passed, no interest was paid.
  window->UpdateEconomy();
  EXPECT_EQ(window->Text(IDC_DAY), day);
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
}

TEST_F(MainWindowTest, SaveGameSaysSoOnlyWhenTheSaveWorked) {
  window = StartMainWindow("ace");
  g_world.cash = 4242;
  window->OnSaveGame();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Game saved for : ace");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
  // Read into a second world, so the 4242 comes from the saved file and not from the memory of the
  // running game.
  auto saved = std::make_unique<GameWorld>();
  saved->LoadProfile("ace");
  EXPECT_EQ(saved->cash, 4242);

  // A file where the profiles folder should be: nothing can be saved.
  fs::remove_all("profiles");
  // A plain file of that name keeps the folder from being made, and unlike file permissions it
  // does so for any user.
  WriteBytes("profiles", "in the way\n");
  // Drops the box of the first save, so index 0 below is the message of the failed one.
  ui.boxes.clear();
  window->OnSaveGame();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
  EXPECT_EQ(ui.boxes[0].text.find("Game saved for"), std::string::npos) << ui.boxes[0].text;
  EXPECT_EQ(ReadBytes("profiles"), "in the way\n");
}

// Load Game deletes a profile only when it was read and found modified; one
// that could not be read is refused and left exactly as it is. Either way
// the game ends, as its message says.
TEST_F(MainWindowTest, LoadGameDeletesOnlyAModifiedProfile) {
  const struct {
    const char* what;
    // Damages the saved profile in one way. It runs after the window has started and before the
    // listing that the result is compared with.
    std::function<void()> spoil;
    bool deleted;
  } cases[] = {
      {"a pipe for its player file",
       [] {
         // mkfifo fails on a name that is taken, so the regular file goes first. A pipe without a
         // writer would block a plain open for reading.
         fs::remove("profiles/bob/player.txt");
         ASSERT_EQ(::mkfifo("profiles/bob/player.txt", 0644), 0);
       },
       false},
      {"no location list", [] { fs::remove("profiles/bob/locations.txt"); }, false},
      {"a number changed",
       [] {
         std::string player = ReadBytes("profiles/bob/player.txt");
         // Replaces four characters with four, so the file keeps its length and only a number
         // differs. If "1000" were not found, replace would throw.
         player.replace(player.find("1000"), 4, "9000");
         WriteBytes("profiles/bob/player.txt", player);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case deletes the profile and the others leave it damaged, so each one starts from
    // an empty folder.
    fs::remove_all("profiles");
    ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("bob"));
    // The new window starts while the one from the previous case still exists; the old one is
    // destroyed by the assignment.
    window = StartMainWindow("ace");
    c.spoil();
    std::vector<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator("profiles/bob")) before.push_back(e.path().string());
    ui.boxes.clear();
    ui.answers = {PromptAnswer::Ok};
    Play<CLoadGameDialog>([](CLoadGameDialog& d) {
      // Looked up by name, because "ace", made by the start above, is a profile as well.
      const int row = static_cast<int>(Lines(d, IDC_PROFILE_LIST).indexOf(QStringLiteral("bob")));
      d.ControlAs<QListWidget>(IDC_PROFILE_LIST)->setCurrentRow(row);
      d.Press(IDOK);
      return d.result();
    });
    window->OnLoadGame();
    EXPECT_TRUE(window->Closed());
    ASSERT_EQ(ui.boxes.size(), 2u);  // the question, then why the profile was refused
    // Both sides are true or false: the "cannot be loaded" text has to appear exactly when the
    // profile is kept.
    EXPECT_EQ(ui.boxes[1].text.find("cannot be loaded") != std::string::npos, !c.deleted) << ui.boxes[1].text;
    if (c.deleted) {
      EXPECT_FALSE(fs::exists("profiles/bob"));
    } else {
      std::vector<std::string> after;
      for (const auto& e : fs::recursive_directory_iterator("profiles/bob")) after.push_back(e.path().string());
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
