// The main window's keys: the table covers every command, no two keys clash,
// none takes a key Qt's controls or the menus answer already, and each key
// runs its command the way the mouse does.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include "bankaccountdialog.h"
#include "buyitemdialog.h"
#include "keys.h"
#include "ui_support.h"

namespace {

using ui_testing::Lines;

bool HasKey(KeyTarget target, int id) {
  for (const KeyCommand& k : MainWindowKeys())
    if (k.target == target && k.id == id) return true;
  return false;
}

// Alt and the letter after each "&" of the menu bar's titles.
QList<QKeySequence> MenuMnemonics() {
  QList<QKeySequence> out;
  for (const MenuItemTemplate& item : FindMenuTemplate(IDR_MAINMENU)) {
    if (item.level != 0 || !item.text) continue;
    const QString text = QString::fromUtf8(item.text);
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < text.size())
      out << QKeySequence(QStringLiteral("Alt+") + text.at(amp + 1).toUpper(), QKeySequence::PortableText);
  }
  return out;
}

TEST(KeyTableTest, EveryCommandHasAKey) {
  for (int id : {IDC_BUY, IDC_SELL, IDC_USE, IDC_PAUSE, IDC_BUY_ATHLETIC, IDC_BUY_KEVLAR, IDC_BUY_MILITARY})
    EXPECT_TRUE(HasKey(KeyTarget::Button, id)) << "button " << id;
  for (int id : {ID_ACTIONS_BANK, ID_GAME_SAVEGAME, ID_GAME_LOADGAME, ID_GAME_NEWGAME, ID_GAME_EXIT})
    EXPECT_TRUE(HasKey(KeyTarget::Menu, id)) << "menu command " << id;
  for (int n = 0; n < 9; ++n) EXPECT_TRUE(HasKey(KeyTarget::Location, n)) << "location " << n;
}

TEST(KeyTableTest, NoTwoKeysClashAndNoneHidesAKeyInUse) {
  const QList<QKeySequence> mnemonics = MenuMnemonics();
  ASSERT_EQ(mnemonics.size(), 4) << "Game, Statistics, Actions, Help";
  QSet<QString> seen;
  for (const KeyCommand& k : MainWindowKeys()) {
    const QKeySequence key = KeySequenceOf(k);
    SCOPED_TRACE(k.keys);
    ASSERT_EQ(key.count(), 1) << "one key, not a chord";
    EXPECT_FALSE(key[0].key() == Qt::Key_unknown);
    EXPECT_FALSE(seen.contains(key.toString())) << "used twice";
    seen.insert(key.toString());
    for (const QKeySequence& reserved : ReservedKeys()) EXPECT_NE(key, reserved) << "a key of Qt's controls";
    for (const QKeySequence& mnemonic : mnemonics) EXPECT_NE(key, mnemonic) << "a menu mnemonic";
    // Without Ctrl or Alt a letter, digit or sign would be typed into the
    // lists' and the box's search; only function keys go bare.
    const Qt::KeyboardModifiers mods = key[0].keyboardModifiers();
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
      EXPECT_TRUE((key[0].key() >= Qt::Key_F1 && key[0].key() <= Qt::Key_F35) || key[0].key() == Qt::Key_Pause);
    }
  }
}

class KeysTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow<ui_testing::TestWindow>("ace");
    hook = std::make_unique<ui_testing::InstalledHook>(window.get());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    hook.reset();
    window.reset();
    UiTest::TearDown();
  }
  void Key(const char* keys) {
    const QKeySequence key(QString::fromLatin1(keys), QKeySequence::PortableText);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
  }

  std::unique_ptr<ui_testing::TestWindow> window;
  std::unique_ptr<ui_testing::InstalledHook> hook;
};

TEST_F(KeysTest, NoControlOfTheWindowClaimsATableKey) {
  // A control that accepts the shortcut-override event keeps the key to
  // itself, and the shortcut never fires while it has the focus.
  QList<QWidget*> focusable;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window.get())) focusable << w;
  ASSERT_GE(focusable.size(), 10);
  for (const KeyCommand& k : MainWindowKeys()) {
    const QKeySequence key = KeySequenceOf(k);
    for (QWidget* w : focusable) {
      QKeyEvent override(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
      override.ignore();
      QApplication::sendEvent(w, &override);
      EXPECT_FALSE(override.isAccepted()) << k.keys << " is taken by " << w->metaObject()->className();
    }
  }
}

TEST_F(KeysTest, MenusAndTooltipsShowTheKeysAndKeepTheirTexts) {
  const struct {
    int id;
    const char* text;
    const char* key;
  } menus[] = {{ID_GAME_LOADGAME, "&Load Game", "Ctrl+O"},
               {ID_GAME_SAVEGAME, "&Save Game", "Ctrl+S"},
               {ID_ACTIONS_BANK, "&Manage bank account", "Ctrl+M"}};
  for (const auto& m : menus) {
    QAction* action = window->MenuAction(m.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(m.text));
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(m.key)));
  }
  EXPECT_EQ(window->Text(IDC_BUY), QStringLiteral("Buy"));
  EXPECT_EQ(window->Control(IDC_BUY)->toolTip(), QStringLiteral("Buy the selected marketplace item (Ctrl+B)"));
  EXPECT_EQ(window->Control(IDC_PAUSE)->toolTip(), QStringLiteral("Pause the game (Ctrl+P, Pause)"));
  EXPECT_TRUE(window->Control(IDC_INFO_KEVLAR)->toolTip().endsWith(QStringLiteral("(Shift+F6)")));
  EXPECT_TRUE(window->Control(IDC_LOCATION)->toolTip().startsWith(QStringLiteral("Ctrl+1 … Ctrl+9")));
}

TEST_F(KeysTest, ControlDigitTravelsAsChoosingInTheBoxDoes) {
  auto* box = window->ControlAs<QComboBox>(IDC_LOCATION);
  ASSERT_EQ(box->count(), 8);
  // The marketplace line number carries over, as with the mouse.
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(2);
  box->setCurrentIndex(2);  // the mouse's way, for comparison
  const QStringList byBox = Lines(*window, IDC_MARKET_NAMES);
  const int rowByBox = ui_testing::Row(*window, IDC_MARKET_PRICE);
  const QString chanceByBox = window->Text(IDC_CHANCE);
  box->setCurrentIndex(0);
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(2);

  const std::string world = ui_testing::Snapshot(g_world, clock.now);
  Key("Ctrl+3");
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_EQ(g_world.currentLocation, 2);
  EXPECT_EQ(Lines(*window, IDC_MARKET_NAMES), byBox);
  EXPECT_EQ(ui_testing::Row(*window, IDC_MARKET_PRICE), rowByBox);
  EXPECT_EQ(window->Text(IDC_CHANCE), chanceByBox);
  EXPECT_EQ(window->Text(IDC_LOCATION_NAME), QString::fromUtf8(g_world.locations[2].name));

  Key("Ctrl+8");
  EXPECT_EQ(g_world.currentLocation, 7);
  Key("Ctrl+9");  // there is no ninth location
  EXPECT_EQ(g_world.currentLocation, 7);
  EXPECT_EQ(box->currentIndex(), 7);
  g_world.currentLocation = 0;
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), world) << "travelling costs nothing";
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(KeysTest, KeysRunTheirCommands) {
  int buyDialogs = 0, bankDialogs = 0;
  TemplateDialog::modalRunner = [&](TemplateDialog& d) {
    if (dynamic_cast<CBuyItemDialog*>(&d)) ++buyDialogs;
    else if (dynamic_cast<CBankAccountDialog*>(&d)) ++bankDialogs;
    else ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
    return QDialog::Rejected;
  };
  const struct {
    const char* key;
    std::vector<std::string> boxes;  // the boxes the command shows
    int buy, bank;                   // the dialogs it opens
  } cases[] = {
      {"Ctrl+B", {}, 1, 0},
      {"Ctrl+E", {"No item selected.\nPlease select an item to sell, from your inventory"}, 0, 0},
      {"Ctrl+U",
       {"No item selected.\nPlease select an item to use, from your inventory.\n\nYou can use the following "
        "items:\nXMax NRG   +2% health\nX400 Steroids   +5% health\nXetonine   +20% health"},
       0,
       0},
      {"Ctrl+M", {}, 0, 1},
      {"F5", {"Purchase : X2005 Athletic Wear for $500?"}, 0, 0},
      {"F7", {"You don't have enough money to purchase this powerup."}, 0, 0},
      {"Ctrl+P", {"Game is paused.\nPress OK to continue..."}, 0, 0},
      {"Pause", {"Game is paused.\nPress OK to continue..."}, 0, 0},
      {"Ctrl+S", {"Game saved for : ace"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ui.boxes.clear();
    buyDialogs = bankDialogs = 0;
    ui.answers.assign(2, PromptAnswer::No);
    Key(c.key);
    EXPECT_EQ(ui.Texts(), c.boxes);
    EXPECT_EQ(buyDialogs, c.buy);
    EXPECT_EQ(bankDialogs, c.bank);
  }
}

TEST_F(KeysTest, AGreyedButtonsKeyDoesNothing) {
  g_world.hasKevlarSuit = 1;
  window->SetPowerupControls();
  ui.boxes.clear();
  Key("F6");
  EXPECT_TRUE(ui.boxes.empty()) << "the Kevlar Suit is owned: its Buy button is greyed";
  Key("Shift+F6");
  ASSERT_EQ(ui.boxes.size(), 1u) << "its \"?\" button still answers";
}

// A key of the table is a key press like any other: it ticks the economy
// and refills the inventory lists before its command, and it does not run
// the game watch, which only mouse movement runs.
TEST_F(KeysTest, AKeyTicksTheEconomyAndRefillsTheInventoryButDoesNotRunTheGameWatch) {
  ui_testing::SetItem(g_world.inventory[0], "Copper Wire", 3, 40, 10, 90, "Spools of it.");
  g_world.inventoryCount = 1;
  g_world.unitsCarried = 3;
  ASSERT_EQ(Lines(*window, IDC_INV_NAMES), QStringList{});
  window->watchRuns = 0;
  clock.now = 12000;
  Key("Ctrl+1");  // the location shown already: the key changes nothing else
  EXPECT_EQ(window->Markers().lastBeat, 12);
  EXPECT_EQ(Lines(*window, IDC_INV_NAMES), QStringList{QStringLiteral("Copper Wire")});
  EXPECT_EQ(window->watchRuns, 0);
  EXPECT_TRUE(ui.boxes.empty());

  // The same for a menu command's key, before the command runs.
  g_world.inventoryCount = 0;
  ui.answers.assign(1, PromptAnswer::No);
  Key("Ctrl+Q");
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Exit game?"});
  EXPECT_EQ(Lines(*window, IDC_INV_NAMES), QStringList{});
  EXPECT_EQ(window->watchRuns, 0);
}

}  // namespace

// One registration per key: a window shortcut or a menu item's, never both
// (Qt runs neither of two where both apply).
TEST_F(KeysTest, EveryKeyIsRegisteredOnce) {
  for (const KeyCommand& k : MainWindowKeys()) {
    const QKeySequence key = KeySequenceOf(k);
    int registrations = 0;
    for (QShortcut* s : window->findChildren<QShortcut*>())
      registrations += static_cast<int>(s->keys().count(key));
    for (QAction* a : window->MenuBar()->findChildren<QAction*>())
      registrations += static_cast<int>(a->shortcuts().count(key));
    EXPECT_EQ(registrations, 1) << k.keys;
  }
}

// Each menu opened with Alt and its letter and closed with Escape leaves the
// keyboard in the menu bar; every menu command's key still runs its command
// there (with two registrations of one key, the menu item's and the
// window's, Qt found the key ambiguous and ran neither).
TEST_F(KeysTest, MenuKeysWorkAfterAMenuWasOpenedAndClosedWithTheKeyboard) {
  QMenuBar* bar = window->MenuBar();
  ASSERT_NE(bar, nullptr);
  int bankDialogs = 0;
  TemplateDialog::modalRunner = [&](TemplateDialog& d) {
    if (dynamic_cast<CBankAccountDialog*>(&d)) ++bankDialogs;
    else ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
    return QDialog::Rejected;
  };
  const struct {
    const char* key;
    std::vector<std::string> boxes;
    int bank;
  } cases[] = {
      {"Ctrl+M", {}, 1},
      {"Ctrl+S", {"Game saved for : ace"}, 0},
      {"Ctrl+N", {"Start new game?\n(Current game will not be saved)"}, 0},
      {"Ctrl+O", {"Abbandon current game and load a different one?\n(Current game will not be saved)"}, 0},
      {"Ctrl+Q", {"Exit game?"}, 0},
      {"Ctrl+P", {"Game is paused.\nPress OK to continue..."}, 0},
  };
  for (const QKeySequence& mnemonic : MenuMnemonics()) {
    SCOPED_TRACE(mnemonic.toString().toStdString());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.key);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), mnemonic[0].key(),
                      mnemonic[0].keyboardModifiers());
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr) << "the menu did not open";
      QTest::keyClick(popup, Qt::Key_Escape);
      ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu did not close";
      ASSERT_EQ(QApplication::focusWidget(), bar) << "the keyboard is in the menu bar";
      ui.boxes.clear();
      bankDialogs = 0;
      ui.answers.assign(1, PromptAnswer::Cancel);
      Key(c.key);
      EXPECT_EQ(ui.Texts(), c.boxes);
      EXPECT_EQ(bankDialogs, c.bank);
    }
  }
}

// The inventory line's profit preview compares with the marketplace where
// the player is: travelling by a key shows the new place's profit at once,
// as travelling with the mouse does.
TEST_F(KeysTest, TheProfitPreviewFollowsTravelByKey) {
  // A good traded at the first and the last place at different prices.
  const Location& first = g_world.locations[0];
  const Location& last = g_world.locations[7];
  int at = -1, there = -1;
  for (int i = 0; i < first.itemCount && at < 0; ++i)
    for (int j = 0; j < last.itemCount; ++j)
      if (std::string_view(first.items[i].name) == last.items[j].name && first.items[i].price != last.items[j].price) {
        at = i, there = j;
        break;
      }
  ASSERT_GE(at, 0) << "no good traded at both places for different prices";
  const int paid = (first.items[at].price + last.items[there].price) / 2 + 1;
  ui_testing::SetItem(g_world.inventory[0], first.items[at].name, 1, paid, 1, 99999, "A good.");
  g_world.inventoryCount = 1;
  g_world.unitsCarried = 1;
  const auto preview = [](int price, int paidPrice) {
    const int d = price - paidPrice;
    return (d >= 0 ? QStringLiteral("[You can sell for +$%1 profit.]").arg(d)
                   : QStringLiteral("[You can sell for -$%1 profit.]").arg(-d))
        .toStdString();
  };
  window->RefreshInventory();
  ASSERT_EQ(window->Text(IDC_INV_DESCRIPTION).toStdString(), preview(first.items[at].price, paid));

  Key("Ctrl+8");
  ASSERT_EQ(g_world.currentLocation, 7);
  EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION).toStdString(), preview(last.items[there].price, paid));
  EXPECT_EQ(window->Control(IDC_INV_DESCRIPTION)->toolTip().toStdString(), preview(last.items[there].price, paid));
  Key("Ctrl+1");
  EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION).toStdString(), preview(first.items[at].price, paid));
  // The box's own keys, with the keyboard in it.
  auto* box = window->ControlAs<QComboBox>(IDC_LOCATION);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_End);
  ASSERT_EQ(g_world.currentLocation, 7);
  EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION).toStdString(), preview(last.items[there].price, paid));
}
