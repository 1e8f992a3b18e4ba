// The incident dialog driven through its buttons and keys, the bank account
// dialog, and the settings, statistics and about dialogs of the menus.
#include <QCheckBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "aboutdlg.h"
#include "bankaccountdialog.h"
#include "incidentdialog.h"
#include "settingsdialog.h"
#include "statisticsdialog.h"
#include "ui_support.h"

#include <array>
#include <ostream>

namespace {

using testing_support::ReadBytes;
using ui_testing::Lines;
using ui_testing::MenuCommand;
using ui_testing::Row;

// --- Incident dialog -----------------------------------------------------------

class IncidentDialogTest : public ui_testing::UiTest {
 protected:
  // Health starts at 100 so that the damage in a test can be read straight off the result: 5 taken
  // leaves 95. The tests change g_world before they build a dialog, since the dialog reads it on
  // opening.
  void SetUp() override {
    UiTest::SetUp();
    g_world.locationCount = 1;
    g_world.currentLocation = 0;
    g_world.locations[0].crimeRating = 5;
    g_world.health = 100;
    g_world.cash = 1000;
  }
  // Reads the bar itself rather than the text beside it, so that the two can be checked
  // separately.
  static int Bar(const CIncidentDialog& d, int id) { return d.ControlAs<QProgressBar>(id)->value(); }
};

TEST_F(IncidentDialogTest, OpensWithTheDrawnIntroAndBothHealths) {
  const char* const intros[] = {"A thug approaches you...", "A police agent has stopped you...",
                                "A junkie stops you...", "A dealer is approaching you...", "A mob guy stopped you..."};
  // Different from the opponent's 100, so texts or bars that were swapped would show.
  g_world.health = 73;
  for (int draw = 0; draw < 5; ++draw) {
    SCOPED_TRACE(draw);
    // The constructor takes this draw, so it must be queued before the dialog exists. The added 5
    // makes the reduction to the range matter: for draw 2 the queue holds 7, and 7 modulo 5 is 2,
    // the junkie.
    random.draws = {static_cast<std::uint32_t>(draw + 5)};  // R(5) of draw + 5 is draw
    CIncidentDialog d;
    EXPECT_TRUE(random.draws.empty());
    EXPECT_EQ(d.Text(IDC_INCIDENT_INTRO).toStdString(), intros[draw]);
    EXPECT_EQ(d.Text(IDC_INCIDENT_HEALTH_TEXT), QStringLiteral("Your health (73/100):"));
    EXPECT_EQ(d.Text(IDC_INCIDENT_OPPONENT_TEXT), QStringLiteral("Opponent health (100/100):"));
    for (int bar : {IDC_INCIDENT_HEALTH_BAR, IDC_INCIDENT_OPPONENT_BAR}) {
      EXPECT_EQ(d.ControlAs<QProgressBar>(bar)->minimum(), 0);
      EXPECT_EQ(d.ControlAs<QProgressBar>(bar)->maximum(), 100);
    }
    EXPECT_EQ(Bar(d, IDC_INCIDENT_HEALTH_BAR), 73);
    EXPECT_EQ(Bar(d, IDC_INCIDENT_OPPONENT_BAR), 100);
    EXPECT_EQ(Lines(d, IDC_INCIDENT_EVENTS), QStringList{});
  }
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(IncidentDialogTest, RunningAwayTellsSoAndEndsTheEncounter) {
  // Draws are used from the front: the first goes to the intro when the dialog is built, the
  // second to the press of Run.
  random.draws = {0, 1};  // a thug; R(6) = 1 gets away
  CIncidentDialog d;
  QSignalSpy finished(&d, &QDialog::finished);
  QStringList listBehindTheBox;
  // Copies the list at the moment the box appears. A check after Press returns could not tell
  // whether the line was added before the box or after it.
  ui.onInform = [&](const std::string&) { listBehindTheBox = Lines(d, IDC_INCIDENT_EVENTS); };

  d.Press(IDC_INCIDENT_RUN);
  const QStringList lines{QStringLiteral("You choose to run. You get away")};
  EXPECT_EQ(Lines(d, IDC_INCIDENT_EVENTS), lines);
  EXPECT_EQ(listBehindTheBox, lines) << "the box is read with the newest line in view";
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "You ran away succesfully!");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
  ASSERT_EQ(finished.count(), 1);
  // The first argument of the finished signal is the dialog's result code.
  EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDOK});
  EXPECT_EQ(g_world.incidentsSolved, 1);
  EXPECT_EQ(g_world.health, 100);
  EXPECT_EQ(g_world.incidentCount, 0) << "the window counts the incident, not the dialog";
}

// Two rounds in one dialog, so the second builds on the first. The opponent goes from 100 to 95
// and, after a hit of 9, to 86; the player goes from 100 to 95 and, after a hit of 2, to 93. The
// third draw of 0 keeps the encounter going in both rounds.
TEST_F(IncidentDialogTest, FightingAddsItsLinesAndMovesTheBars) {
  random.draws = {0};
  CIncidentDialog d;
  QSignalSpy finished(&d, &QDialog::finished);
  const struct {
    std::deque<std::uint32_t> draws;  // dealt R(10), taken R(10), leave R(20)
    int health, opponent;
    QStringList newLines;
  } rounds[] = {
      {{5, 5, 0}, 95, 95,
       {QStringLiteral("You hit your opponent and he looses 5% health"),
        QStringLiteral("You are hit and loose 5% health")}},
      {{9, 2, 0}, 93, 86,
       {QStringLiteral("You hit your opponent and he looses 9% health"),
        QStringLiteral("You are hit and loose 2% health")}},
  };
  QStringList lines;
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.health);
    random.draws = r.draws;
    d.Press(IDC_INCIDENT_FIGHT);
    // An empty queue shows that the round used its three draws, so none is left to shift the
    // meaning of those in the next round.
    EXPECT_TRUE(random.draws.empty());
    // The expected list grows with the rounds, because earlier lines have to stay in the event
    // list.
    lines << r.newLines;
    EXPECT_EQ(Lines(d, IDC_INCIDENT_EVENTS), lines);
    EXPECT_EQ(Row(d, IDC_INCIDENT_EVENTS), lines.size() - 1) << "the newest line is selected";
    EXPECT_EQ(g_world.health, r.health);
    EXPECT_EQ(d.Text(IDC_INCIDENT_HEALTH_TEXT), QStringLiteral("Your health (%1/100):").arg(r.health));
    EXPECT_EQ(d.Text(IDC_INCIDENT_OPPONENT_TEXT), QStringLiteral("Opponent health (%1/100):").arg(r.opponent));
    EXPECT_EQ(Bar(d, IDC_INCIDENT_HEALTH_BAR), r.health);
    EXPECT_EQ(Bar(d, IDC_INCIDENT_OPPONENT_BAR), r.opponent);
  }
  EXPECT_EQ(finished.count(), 0) << "both still stand: the encounter goes on";
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(g_world.incidentsSolved, 0);
}

// The five ways out must each give the same refusal and leave the dialog, the world and the event
// list untouched. The single draw of 2 is used up by the intro.
TEST_F(IncidentDialogTest, CloseBoxEscapeAndEnterAreNotAnOption) {
  random.draws = {2};
  CIncidentDialog d;
  // The dialog has to be visible for closing it to mean anything, and for the isVisible check
  // after each attempt to prove that it stayed open.
  d.show();
  QSignalSpy finished(&d, &QDialog::finished);
  // Taken after the constructor and before the first attempt, so the comparison at the end covers
  // what the attempts did and not what opening did.
  const std::string world = ui_testing::Snapshot(g_world, clock.now);
  const struct {
    const char* what;
    std::function<void()> act;
  } attempts[] = {
      {"close box", [&] { d.close(); }},
      {"Escape", [&] { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"Enter", [&] { QTest::keyClick(&d, Qt::Key_Enter); }},
      {"Return on the Run button", [&] { QTest::keyClick(d.Control(IDC_INCIDENT_RUN), Qt::Key_Return); }},
      {"Escape in the event list", [&] { QTest::keyClick(d.Control(IDC_INCIDENT_EVENTS), Qt::Key_Escape); }},
  };
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.what);
    // Cleared for each attempt, so the size check below means one box per attempt and not a
    // running total.
    ui.boxes.clear();
    a.act();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "This is not an option!");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::None);
    EXPECT_FALSE(ui.boxes[0].buttons.has_value()) << "OK only";
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(finished.count(), 0);
  }
  EXPECT_EQ(Lines(d, IDC_INCIDENT_EVENTS), QStringList{});
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), world);
  EXPECT_EQ(g_world.incidentsSolved, 0);
  EXPECT_EQ(d.Text(IDC_INCIDENT_INTRO), QStringLiteral("A junkie stops you..."));
}

// --- Bank account dialog -------------------------------------------------------

// The three money texts of the bank dialog and whether Withdraw and Pay loan
// can be pressed.
struct Shown {
  // The fields follow the order of the texts and buttons in Show, which fills them by position, as
  // do the expected values in the tests. Swapping two of the strings would still compile.
  std::string balance, loan, cash;
  bool withdraw, payLoan;
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Shown. It makes a
// failed comparison print readable fields.
void PrintTo(const Shown& s, std::ostream* out) {
  *out << '{' << s.balance << " | " << s.loan << " | " << s.cash << " | Withdraw " << (s.withdraw ? "on" : "off")
       << " | Pay loan " << (s.payLoan ? "on" : "off") << '}';
}

// Reads the controls and not g_world, so a booking that changed the world without refreshing the
// dialog would be noticed.
Shown Show(const CBankAccountDialog& d) {
  return {d.Text(IDC_BANK_BALANCE).toStdString(), d.Text(IDC_BANK_DEBT).toStdString(),
          d.Text(IDC_BANK_CASH).toStdString(), d.Control(IDC_BANK_WITHDRAW)->isEnabled(),
          d.Control(IDC_BANK_PAY_LOAN)->isEnabled()};
}

class BankDialogTest : public ui_testing::UiTest {};

// Withdraw follows the balance and Pay loan follows the debt, each being on when its figure is
// above zero. Cash plays no part: with a debt of 300 and just 40 in cash, Pay loan is still on,
// and with no cash at all a balance of 5 can be withdrawn.
TEST_F(BankDialogTest, OpensWithTheAccountTextsAndTheButtonsThatApply) {
  const struct {
    int balance, debt, cash, depositRate, loanRate;
    bool withdraw, payLoan;
  } cases[] = {
      {1000, 800, 1000, 1, 4, true, true},
      {0, 0, 250, 3, 6, false, false},
      {0, 300, 40, 2, 5, false, true},
      {5, 0, 0, 1, 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "balance " << c.balance << ", debt " << c.debt);
    g_world.bankBalance = c.balance;
    g_world.debt = c.debt;
    g_world.cash = c.cash;
    g_world.depositRate = c.depositRate;
    g_world.loanRate = c.loanRate;
    // Built anew for each case after the world is set, since this test checks what the dialog
    // shows on opening.
    CBankAccountDialog d;
    EXPECT_EQ(d.Text(IDC_BANK_BALANCE), QStringLiteral("Available balance: $%1").arg(c.balance));
    EXPECT_EQ(d.Text(IDC_BANK_DEBT), QStringLiteral("Loan amount: $%1").arg(c.debt));
    EXPECT_EQ(d.Text(IDC_BANK_CASH), QStringLiteral("Available cash: $%1").arg(c.cash));
    // Only %1 is replaced here. The percent sign after it has no digit following and stays as
    // text, so a rate of 3 reads "3%".
    EXPECT_EQ(d.Text(IDC_BANK_DEPOSIT_RATE), QStringLiteral("Interest rate for deposits : %1%").arg(c.depositRate));
    EXPECT_EQ(d.Text(IDC_BANK_LOAN_RATE), QStringLiteral("Interest rate for loans : %1%").arg(c.loanRate));
    EXPECT_EQ(d.Control(IDC_BANK_WITHDRAW)->isEnabled(), c.withdraw);
    EXPECT_EQ(d.Control(IDC_BANK_PAY_LOAN)->isEnabled(), c.payLoan);
    EXPECT_EQ(d.Text(IDC_BANK_AMOUNT), QString());
  }
}

// The steps depend on their order, each starting from the figures the last one left. The loan of
// 100 is paid into the account, raising the balance from 200 to 300 with cash still at 300, and
// paying it back takes 100 from the balance, again not from cash. Withdrawing the remaining 200
// brings cash back to 500.
TEST_F(BankDialogTest, EachBookingRefreshesTheTextsAndEmptiesTheAmount) {
  g_world.cash = 500;
  g_world.depositRate = 1;
  g_world.loanRate = 4;
  CBankAccountDialog d;
  const struct {
    const char* what;
    int button;
    const char* amount;
    Shown after;
  } steps[] = {
      {"deposit", IDC_BANK_DEPOSIT, "200", {"Available balance: $200", "Loan amount: $0", "Available cash: $300", true, false}},
      {"loan", IDC_BANK_REQUEST_LOAN, "100", {"Available balance: $300", "Loan amount: $100", "Available cash: $300", true, true}},
      {"pay loan", IDC_BANK_PAY_LOAN, "100", {"Available balance: $200", "Loan amount: $0", "Available cash: $300", true, false}},
      {"withdraw all", IDC_BANK_WITHDRAW, "200", {"Available balance: $0", "Loan amount: $0", "Available cash: $500", false, false}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    d.SetText(IDC_BANK_AMOUNT, QString::fromLatin1(s.amount));
    d.Press(s.button);
    EXPECT_EQ(Show(d), s.after);
    // The field is filled again at the start of each step, so finding it empty here shows that the
    // booking cleared it.
    EXPECT_EQ(d.Text(IDC_BANK_AMOUNT), QString());
  }
  // The deposit and the withdrawal cancel out, as do the loan and its repayment, so the world must
  // end with the figures it began with.
  EXPECT_EQ(g_world.cash, 500);
  EXPECT_EQ(g_world.bankBalance, 0);
  EXPECT_EQ(g_world.debt, 0);
}

TEST_F(BankDialogTest, ADepositFromTheMenuShowsInTheWindowWhenTheDialogCloses) {
  auto window = StartMainWindow();
  ASSERT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $1000"));
  QAction* command = MenuCommand(*window, QStringLiteral("&Manage bank account"));
  ASSERT_NE(command, nullptr);
  const Shown opening{"Available balance: $1000", "Loan amount: $800", "Available cash: $1000", true, true};

  // This just hands over the script for the dialog; it runs later, inside command->trigger(). The
  // variables it captures by reference must therefore live until the trigger returns.
  Play<CBankAccountDialog>([&](CBankAccountDialog& d) {
    EXPECT_EQ(Show(d), opening);
    // Refused: the amount stays for the player to correct.
    d.SetText(IDC_BANK_AMOUNT, QStringLiteral("5000"));
    d.Press(IDC_BANK_DEPOSIT);
    // Comparing the whole list of texts also proves that the refusal brought up one box and no
    // more.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                              "Error:\nYou can't deposit more then your available cash balance.\nYou can deposit up to $1000"});
    EXPECT_EQ(d.Text(IDC_BANK_AMOUNT), QStringLiteral("5000"));
    EXPECT_EQ(Show(d), opening);

    d.SetText(IDC_BANK_AMOUNT, QStringLiteral("300"));
    d.Press(IDC_BANK_DEPOSIT);
    EXPECT_EQ(ui.boxes.back().text, "You have succesfully deposited $300 to your bank account.");
    EXPECT_EQ(ui.boxes.back().icon, PromptIcon::Information);
    // The deposit of 300 moves between two figures: the balance rises from 1000 to 1300, cash
    // falls from 1000 to 700, and the debt is untouched.
    EXPECT_EQ(Show(d), (Shown{"Available balance: $1300", "Loan amount: $800", "Available cash: $700", true, true}));
    EXPECT_EQ(d.Text(IDC_BANK_AMOUNT), QString());
    EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $1000")) << "the window waits for the dialog";
    d.Press(IDC_BANK_EXIT);
    return d.result();
  });
  command->trigger();
  // Without this count the test could pass over a command that opened no dialog, and the checks
  // inside the script would never have run.
  EXPECT_EQ(Played(), 1);
  EXPECT_EQ(g_world.cash, 700);
  EXPECT_EQ(g_world.bankBalance, 1300);
  EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $700"));
  EXPECT_EQ(window->Text(IDC_BANK), QStringLiteral("Bank account : $1300"));
  EXPECT_EQ(window->Text(IDC_DEBT), QStringLiteral("Debt : $800"));
}

// --- Settings, statistics and about ----------------------------------------------

class MenuDialogTest : public ui_testing::UiTest {
 protected:
  // The main window is made after the base class has set up, and it stays for the whole test, so
  // several commands can be run on the same window.
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow<ui_testing::TestWindow>();
  }
  // Runs the menu command with that text; the dialog it opens goes to `play`.
  template <typename D>
  void Command(const char* text, std::function<int(D&)> play) {
    QAction* command = MenuCommand(*window, QString::fromLatin1(text));
    // A failed ASSERT leaves just this helper, not the test that called it. It still keeps the
    // null command from being triggered.
    ASSERT_NE(command, nullptr) << text;
    // The script has to be in place before the trigger, because the dialog opens and finishes
    // within that call.
    Play<D>(std::move(play));
    command->trigger();
    EXPECT_EQ(Played(), 1);
  }
  // The order of the four values is shared with GetSettings, Ticks and kBoxes, so that an index
  // means the same setting in all of them. A change to one needs the same change in the others.
  void SetSettings(std::array<int, 4> v) {
    ini_SIDP = v[0];
    ini_Warning = v[1];
    ini_AutoSaveProfile = v[2];
    ini_UpdateCheck = v[3];
  }
  static std::array<int, 4> GetSettings() { return {ini_SIDP, ini_Warning, ini_AutoSaveProfile, ini_UpdateCheck}; }
  static std::array<bool, 4> Ticks(const CSettingsDialog& d) {
    std::array<bool, 4> out{};
    for (int i = 0; i < 4; ++i) out[i] = d.ControlAs<QCheckBox>(kBoxes[i])->isChecked();
    return out;
  }
  static constexpr int kBoxes[4] = {IDC_SETTINGS_SIDP, IDC_SETTINGS_WARNING, IDC_SETTINGS_AUTOSAVE,
                                     IDC_SETTINGS_UPDATECHECK};
  std::unique_ptr<ui_testing::TestWindow> window;
};

// A box is ticked for the value 1 and not for just any nonzero value: the last case has 2 and -1,
// and both open unticked. Leaving by Cancel must keep those odd values as they are, not turn them
// into 0, and must not write the settings file.
TEST_F(MenuDialogTest, SettingsOpenTickedExactlyForTheSettingsThatAreOne) {
  const struct {
    std::array<int, 4> settings;
    std::array<bool, 4> ticked;
  } cases[] = {
      {{1, 0, 0, 0}, {true, false, false, false}}, {{0, 1, 0, 0}, {false, true, false, false}},
      {{0, 0, 1, 0}, {false, false, true, false}}, {{0, 0, 0, 1}, {false, false, false, true}},
      {{2, 1, 1, -1}, {false, true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.settings));
    SetSettings(c.settings);
    Command<CSettingsDialog>("Settings", [&](CSettingsDialog& d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Game Settings"));
      EXPECT_EQ(Ticks(d), c.ticked);
      d.Press(IDCANCEL);
      return d.result();
    });
    EXPECT_EQ(GetSettings(), c.settings);
  }
  EXPECT_FALSE(std::filesystem::exists("Tarnwick.ini"));
}

TEST_F(MenuDialogTest, SettingsOkSavesTheTicksAndCancelKeepsEverything) {
  SetSettings({0, 1, 0, 0});
  // The dialog's four boxes do not include the volume, yet it is part of the saved file. A value
  // unlike 0 and 1 shows that it is carried over and where it stands.
  ini_Volume = 37;
  Command<CSettingsDialog>("Settings", [](CSettingsDialog& d) {
    for (int id : {IDC_SETTINGS_SIDP, IDC_SETTINGS_WARNING, IDC_SETTINGS_UPDATECHECK})
      d.ControlAs<QCheckBox>(id)->click();
    d.Press(IDOK);
    return d.result();
  });
  // Three of the four boxes were clicked, turning {0, 1, 0, 0} into {1, 0, 0, 1}. The autosave box
  // was left alone and keeps its 0.
  EXPECT_EQ(GetSettings(), (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(ini_Volume, 37);
  // The exact bytes fix the file format: CR LF line ends and two comment lines, then SIDP,
  // warning, autosave, volume and update check. The volume stands before the update check, so the
  // file does not follow the order of kBoxes alone.
  EXPECT_EQ(ReadBytes("Tarnwick.ini"), "// Tarnwick settings file\r\n// Do not manually edit!\r\n1\r\n0\r\n0\r\n37\r\n1\r\n");
  EXPECT_TRUE(ui.boxes.empty());

  const std::string saved = ReadBytes("Tarnwick.ini");
  const struct {
    const char* what;
    std::function<void(CSettingsDialog&)> leave;
  } ways[] = {
      {"Cancel", [](CSettingsDialog& d) { d.Press(IDCANCEL); }},
      {"Escape", [](CSettingsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](CSettingsDialog& d) { d.close(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    Command<CSettingsDialog>("Settings", [&](CSettingsDialog& d) {
      // Shown first so that Escape and the close box act on an open dialog, and so that isVisible
      // being false afterwards says something.
      d.show();
      // Flips all four boxes, so the saved {1, 0, 0, 1} becomes the reverse. If one way out stored
      // the ticks after all, each of the four settings would differ.
      for (int id : kBoxes) d.ControlAs<QCheckBox>(id)->click();
      EXPECT_EQ(Ticks(d), (std::array<bool, 4>{false, true, true, false}));
      w.leave(d);
      EXPECT_FALSE(d.isVisible());
      return d.result();
    });
    EXPECT_EQ(GetSettings(), (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(ReadBytes("Tarnwick.ini"), saved);
  }
}

// Percentages are cut, not rounded: 3 of 7 trades is 42.8, shown as 42, and 4 of 7 is 57.1, shown
// as 57, so the two need not add up to 100. A load costs 5 points, so 3 loads give -15. The
// efficiency agrees with the mean of the profit and solved percentages: (42 + 50) / 2 = 46 and
// (100 + 50) / 2 = 75. The row of zeros covers the divisions that have nothing to divide by.
TEST_F(MenuDialogTest, StatisticsShowTheRecordsFigures) {
  const struct {
    int profit, loss, sold, incidents, solved, loads;
    std::array<const char*, 8> texts;  // trades, sold, profit, loss, incidents, solved, loads, efficiency
  } cases[] = {
      {0, 0, 0, 0, 0, 0, {"0", "0", "0 (0%)", "0 (0%)", "0", "0 (0%)", "0 ( -0 score points )", "0%"}},
      {3, 4, 9, 2, 1, 3, {"7", "9", "3 (42%)", "4 (57%)", "2", "1 (50%)", "3 ( -15 score points )", "46%"}},
      {1, 0, 5, 2, 1, 0, {"1", "5", "1 (100%)", "0 (0%)", "2", "1 (50%)", "0 ( -0 score points )", "75%"}},
  };
  // In the same order as the texts of a case, since the loop below pairs them by index.
  const int ids[8] = {IDC_STAT_TRADES,    IDC_STAT_ITEMS_SOLD, IDC_STAT_PROFIT,     IDC_STAT_LOSS,
                      IDC_STAT_INCIDENTS, IDC_STAT_SOLVED,     IDC_STAT_LOAD_COUNT, IDC_STAT_EFFICIENCY};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    g_world.tradesWithProfit = c.profit;
    g_world.tradesWithLoss = c.loss;
    g_world.itemsSold = c.sold;
    g_world.incidentCount = c.incidents;
    g_world.incidentsSolved = c.solved;
    g_world.loadCount = c.loads;
    // Compared again after the dialog has closed: looking at the statistics must not change the
    // game.
    const std::string before = ui_testing::Snapshot(g_world, clock.now);
    Command<CStatisticsDialog>("&View Statistics", [&](CStatisticsDialog& d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Statistics"));
      for (int i = 0; i < 8; ++i) EXPECT_EQ(d.Text(ids[i]).toStdString(), c.texts[i]) << "value " << ids[i];
      d.Press(IDOK);
      return d.result();
    });
    EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  }
}

TEST_F(MenuDialogTest, TheAboutBoxOpensFromTheHelpMenuAndTheSystemMenu) {
  // One script serves both ways of opening the box, so both are held to the same title and the
  // same result.
  auto aboutBox = [](CAboutDlg& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("About Tarnwick"));
    d.Press(IDOK);
    EXPECT_EQ(d.result(), int{IDOK});
    return d.result();
  };
  Command<CAboutDlg>("About Tarnwick ...", aboutBox);

  Play<CAboutDlg>(aboutBox);
  // The second way passes the command id straight to the window instead of triggering a menu
  // action, so the script is registered by hand here and not through Command.
  window->OnCommand(IDM_ABOUTBOX);
  EXPECT_EQ(Played(), 1);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
