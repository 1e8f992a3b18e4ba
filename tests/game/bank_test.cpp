/*
 * Checks the bank's rules by running deposits, withdrawals, loans and repayments on small worlds
 * and comparing three things after each: the returned success flag, the cash, balance and debt
 * left behind, and the message boxes shown. Most tests are tables of cases, where a case gets its
 * own world and its own recording prompter, so no money or boxes carry over from one to the next.
 * The expected box texts are built by helpers near the top, and the same helpers compare boxes and
 * money throughout. A refused operation must leave the money untouched and still tell the player
 * why.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "bank.h"
#include "gameworld.h"
#include "support.h"

namespace {

using testing_support::RecordingPrompter;

using Operation = std::function<bool(GameWorld&, std::string_view, Prompter&)>;

// What a box must show; captions are left out because ExpectBoxes wants an empty one every time.
struct Box {
  std::string text;
  PromptIcon icon;
};

// Compares number, order and content of the boxes recorded so far. The size check is an ASSERT
// because the loop indexes both lists; on a mismatch it leaves only this helper, and the calling
// test goes on.
void ExpectBoxes(const RecordingPrompter& p, const std::vector<Box>& expected, const std::string& where) {
  ASSERT_EQ(p.boxes.size(), expected.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.boxes[i].text, expected[i].text) << where << ", box " << i;
    EXPECT_EQ(p.boxes[i].icon, expected[i].icon) << where << ", box " << i;
    EXPECT_EQ(p.boxes[i].caption, "") << where << ", box " << i;
  }
}

// The order matters: the tables fill this by position, so {1000, 50, 7} is 1000 cash, 50 in the
// account and 7 owed.
struct Money {
  int cash, balance, debt;
};

// A world with just the money and the two interest rates set; everything else keeps its default.
// The rates are fixed here so that a test that cares about them, such as the one for the dialog's
// texts, sets its own.
GameWorld World(Money m) {
  GameWorld w;
  w.cash = m.cash;
  w.bankBalance = m.balance;
  w.debt = m.debt;
  w.depositRate = 2;
  w.loanRate = 5;
  return w;
}

void ExpectMoney(const GameWorld& w, Money m, const std::string& where) {
  EXPECT_EQ(w.cash, m.cash) << where;
  EXPECT_EQ(w.bankBalance, m.balance) << where;
  EXPECT_EQ(w.debt, m.debt) << where;
}

// These texts are compared character for character, spelling included, so a change of wording in
// the game has to be made here as well.
const std::string kInvalid = "Error:\nInvalid amound entered.";
const std::string kNoLoan =
    "Warning:\nYour total debt, can't be more the half your available money (cash + bank account).\nYou can't "
    "request a loan at this time.";
const std::string kCongratulations =
    "Congratulations!\nYou have received your requested loan.\n\nWarning : If your debt amount will equal your "
    "total available money,\nyou will go bankrupt and loose the game.\n\nYou can track this in the bankruptcy "
    "indicator, on the main screen.";
const std::string kNoDebts = "You don't have any debts to pay off.";

// Unlike the withdrawal text below, this one ends right after the number, without a full stop.
std::string DepositCap(int cash) {
  return "Error:\nYou can't deposit more then your available cash balance.\nYou can deposit up to $" +
         std::to_string(cash);
}
std::string WithdrawCap(int balance) {
  return "Error:\nYou can't withdraw more then your available account balance.\nYou can withdraw up to $" +
         std::to_string(balance) + ".\n\nTip: If you need more money, you can request a loan.";
}
std::string PartialLoan(int limit) {
  return "Warning:\nYour total debt, can't be more the half your available money (cash + bank account).\nA loan "
         "of only $" +
         std::to_string(limit) + " was granted to you.";
}
// The figure named is the account balance, not the debt, even when the debt is the smaller of the
// two.
std::string PayCap(int balance) {
  return "Error:\nYou don't have enough money in your bank account.\nYou can pay off, up to $" +
         std::to_string(balance) + " from your loan.";
}

// --- the dialog's texts ----------------------------------------------------

TEST(BankTexts, ShowTheWorldAndEnableButtonsByDebtAndBalance) {
  // Three different amounts, and rates other than those World sets, so that a text reading the
  // wrong field would show.
  GameWorld w = World({1234, 567, 89});
  w.depositRate = 3;
  w.loanRate = 7;
  AccountTexts t = GetAccountTexts(w);
  EXPECT_EQ(t.balance, "Available balance: $567");
  EXPECT_EQ(t.loan, "Loan amount: $89");
  EXPECT_EQ(t.cash, "Available cash: $1234");
  EXPECT_EQ(t.depositRate, "Interest rate for deposits : 3%");
  EXPECT_EQ(t.loanRate, "Interest rate for loans : 7%");
  EXPECT_TRUE(t.payLoanEnabled);
  EXPECT_TRUE(t.withdrawEnabled);

  // Both buttons depend on a value above zero: there is nothing to pay without debt and nothing to
  // withdraw from an empty account.
  w.debt = 0;
  w.bankBalance = 0;
  t = GetAccountTexts(w);
  EXPECT_FALSE(t.payLoanEnabled);
  EXPECT_FALSE(t.withdrawEnabled);
}

// --- amounts that are no amount ---------------------------------------------

TEST(BankAmounts, EveryOperationRefusesAmountsBelowOne) {
  // The four functions share one signature, so a single loop can put them all through the same bad
  // amounts.
  const struct {
    const char* name;
    Operation op;
  } operations[] = {{"deposit", Deposit}, {"withdraw", Withdraw}, {"loan", RequestLoan}, {"pay", PayLoan}};
  // The last two lie below the int range. They must still count as less than one: -2147483649
  // wrapped to 32 bits would become 2147483647, a large valid amount.
  const char* amounts[] = {"", "0", "-5", "abc", "-2147483649", "-99999999999999999999"};
  for (const auto& o : operations) {
    for (const char* a : amounts) {
      const std::string where = std::string(o.name) + " '" + a + "'";
      // The debt must not be zero here, since PayLoan reports a missing debt before it looks at
      // the amount and would show another box.
      GameWorld w = World({1000, 1000, 100});
      RecordingPrompter p;
      EXPECT_FALSE(o.op(w, a, p)) << where;
      ExpectBoxes(p, {{kInvalid, PromptIcon::None}}, where);
      ExpectMoney(w, {1000, 1000, 100}, where);
    }
  }
}

// --- deposit and withdraw -----------------------------------------------------

TEST(BankDepositWithdraw, LimitsAndBookings) {
  // Limits are inclusive: 1000 of 1000 may be deposited, 1001 may not. Cash already at INT_MAX
  // stays there, yet the account still loses the 400 withdrawn.
  const struct {
    const char* name;
    Operation op;
    Money before;
    const char* amount;
    bool ok;
    Money after;
    Box box;
  } cases[] = {
      {"deposit all cash", Deposit, {1000, 50, 0}, "1000", true, {0, 1050, 0},
       {"You have succesfully deposited $1000 to your bank account.", PromptIcon::Information}},
      {"deposit some", Deposit, {1000, 50, 7}, "  250", true, {750, 300, 7},
       {"You have succesfully deposited $250 to your bank account.", PromptIcon::Information}},
      {"deposit above cash", Deposit, {1000, 50, 0}, "1001", false, {1000, 50, 0},
       {DepositCap(1000), PromptIcon::None}},
      {"deposit with no cash", Deposit, {0, 50, 0}, "1", false, {0, 50, 0}, {DepositCap(0), PromptIcon::None}},
      {"withdraw whole balance", Withdraw, {10, 400, 0}, "400", true, {410, 0, 0},
       {"You have succesfully withdrawn $400 from your bank account.", PromptIcon::Information}},
      {"withdraw above balance", Withdraw, {10, 400, 0}, "401", false, {10, 400, 0},
       {WithdrawCap(400), PromptIcon::None}},
      {"withdraw into full cash", Withdraw, {INT_MAX, 400, 0}, "400", true, {INT_MAX, 0, 0},
       {"You have succesfully withdrawn $400 from your bank account.", PromptIcon::Information}},
      // Beyond the int range counts as the largest int: above any cash or balance.
      {"deposit beyond the int range", Deposit, {1000, 50, 0}, "99999999999", false, {1000, 50, 0},
       {DepositCap(1000), PromptIcon::None}},
      {"withdraw beyond the int range", Withdraw, {10, 400, 0}, "2147483648", false, {10, 400, 0},
       {WithdrawCap(400), PromptIcon::None}},
  };
  for (const auto& c : cases) {
    GameWorld w = World(c.before);
    RecordingPrompter p;
    EXPECT_EQ(c.op(w, c.amount, p), c.ok) << c.name;
    ExpectMoney(w, c.after, c.name);
    ExpectBoxes(p, {c.box}, c.name);
  }
}

TEST(BankDepositWithdraw, WithdrawingTheWholeBalanceDisablesWithdraw) {
  GameWorld w = World({0, 300, 0});
  RecordingPrompter p;
  ASSERT_TRUE(Withdraw(w, "300", p));
  EXPECT_FALSE(GetAccountTexts(w).withdrawEnabled);
  EXPECT_EQ(GetAccountTexts(w).cash, "Available cash: $300");
}

// --- loans ---------------------------------------------------------------------

TEST(BankLoan, LoanLimitGrantsCutsAndRefusals) {
  // The limit is twice the gap between half the money and the debt. With {1000, 1000, 800}, half
  // is 1000, the gap 200 and the limit 400. Doubling is right because a loan raises the balance
  // too, so half the money grows by half the loan. Halving comes first and drops the remainder:
  // 1001 gives 500, hence 1000.
  const struct {
    const char* name;
    Money before;
    const char* amount;
    int granted;  // -1: refused
    bool cut;     // the partial-grant box comes first
  } cases[] = {
      {"starting money, within the limit", {1000, 1000, 800}, "400", 400, false},
      {"starting money, below the limit", {1000, 1000, 800}, "150", 150, false},
      {"starting money, above the limit", {1000, 1000, 800}, "5000", 400, true},
      {"limit one above the request", {1000, 1000, 800}, "401", 400, true},
      {"odd money truncates", {1001, 0, 0}, "5000", 1000, true},
      {"smallest limit", {3, 0, 0}, "9", 2, true},
      {"debt at half the money", {1000, 1000, 1000}, "1", -1, false},
      {"debt above half the money", {1000, 1000, 1001}, "1", -1, false},
      {"limit truncated to zero", {1, 0, 0}, "1", -1, false},
      {"nothing at all", {0, 0, 0}, "1", -1, false},
      // (-1) / 2 is 0 when truncating toward zero (a floor would make it -1 and the limit 18).
      {"truncation toward zero", {-1, 0, -10}, "100", 20, true},
      {"limit beyond the int range", {INT_MAX, INT_MAX, 0}, "2147483647", INT_MAX, false},
      {"request beyond the int range", {1000, 1000, 800}, "99999999999", 400, true},
  };
  for (const auto& c : cases) {
    GameWorld w = World(c.before);
    RecordingPrompter p;
    const bool ok = RequestLoan(w, c.amount, p);
    // A limit of zero or less is a refusal with one box and no change, not a grant of nothing.
    if (c.granted < 0) {
      EXPECT_FALSE(ok) << c.name;
      ExpectMoney(w, c.before, c.name);
      ExpectBoxes(p, {{kNoLoan, PromptIcon::Information}}, c.name);
      continue;
    }
    EXPECT_TRUE(ok) << c.name;
    // Paid into the account, never into cash; a full account stays full.
    const auto plus = [&](int v) { return static_cast<int>(std::min<long long>(INT_MAX, 1LL * v + c.granted)); };
    // For a request of 5000 on {1000, 1000, 800}, 400 is granted: cash stays 1000, the balance
    // becomes 1400 and the debt 1200.
    ExpectMoney(w, {c.before.cash, plus(c.before.balance), plus(c.before.debt)}, c.name);
    std::vector<Box> boxes;
    if (c.cut) boxes.push_back({PartialLoan(c.granted), PromptIcon::Information});
    boxes.push_back({kCongratulations, PromptIcon::Information});
    ExpectBoxes(p, boxes, c.name);
  }
}

TEST(BankLoan, AfterTheFullLoanEveryFurtherRequestIsRefused) {
  // Taking the full 400 brings the debt to exactly half the money, (1000 + 1400) / 2 = 1200, so
  // the limit is then zero and even a request for 1 fails.
  GameWorld w = World({1000, 1000, 800});
  RecordingPrompter p;
  ASSERT_TRUE(RequestLoan(w, "400", p));
  ExpectMoney(w, {1000, 1400, 1200}, "after the loan");
  // The prompter still holds the box of the granted loan; without clearing it the count below
  // would be two.
  p.boxes.clear();
  EXPECT_FALSE(RequestLoan(w, "1", p));
  ExpectBoxes(p, {{kNoLoan, PromptIcon::Information}}, "second request");
}

// --- paying the loan ---------------------------------------------------------------

TEST(BankPayLoan, PaysFromTheAccountUpToTheDebt) {
  // The amount entered is checked against the balance before it is cut to the debt. So 500 against
  // a balance of 400 is refused although the debt of 300 could be paid, while 500 against a
  // balance of 1000 pays just the 300 owed.
  const struct {
    const char* name;
    Money before;
    const char* amount;
    bool ok;
    Money after;
    Box box;
  } cases[] = {
      {"more than the debt pays the debt", {5, 1000, 300}, "500", true, {5, 700, 0},
       {"You have succesfully paid off $300 from your loan.", PromptIcon::Information}},
      {"part of the debt", {5, 1000, 300}, "120", true, {5, 880, 180},
       {"You have succesfully paid off $120 from your loan.", PromptIcon::Information}},
      {"the whole balance", {5, 400, 900}, "400", true, {5, 0, 500},
       {"You have succesfully paid off $400 from your loan.", PromptIcon::Information}},
      {"more than the balance, small debt", {5000, 400, 300}, "500", false, {5000, 400, 300},
       {PayCap(400), PromptIcon::None}},
      {"no debt is looked at before the amount", {5, 400, 0}, "abc", false, {5, 400, 0},
       {kNoDebts, PromptIcon::None}},
      {"no debt, valid amount", {5, 400, 0}, "100", false, {5, 400, 0}, {kNoDebts, PromptIcon::None}},
      {"beyond the int range", {5000, 400, 300}, "99999999999", false, {5000, 400, 300},
       {PayCap(400), PromptIcon::None}},
  };
  for (const auto& c : cases) {
    GameWorld w = World(c.before);
    RecordingPrompter p;
    EXPECT_EQ(PayLoan(w, c.amount, p), c.ok) << c.name;
    ExpectMoney(w, c.after, c.name);
    ExpectBoxes(p, {c.box}, c.name);
  }
}

TEST(BankPayLoan, PayingTheWholeDebtDisablesPayLoan) {
  // The balance stays at 700 after the payment, so it is the cleared debt alone that disables the
  // button.
  GameWorld w = World({0, 1000, 300});
  RecordingPrompter p;
  ASSERT_TRUE(PayLoan(w, "300", p));
  EXPECT_FALSE(GetAccountTexts(w).payLoanEnabled);
  EXPECT_EQ(GetAccountTexts(w).loan, "Loan amount: $0");
}

}  // namespace
