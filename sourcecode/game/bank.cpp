/*
 * Turns amounts typed by the player into moves between cash, bank balance and debt, and formats
 * the account figures as text. The four actions share one course: read the amount, check it
 * against the money in the GameWorld, change the balances, enter the move in the journal's ledger
 * if there is one, and report through the Prompter. They return true only after money has moved; a
 * refusal shows its message and leaves the three amounts as they were.
 */
#include "bank.h"

#include <cstdint>

#include "journal.h"
#include "log.h"
#include "rules.h"
#include "services.h"
#include "textutil.h"
#include "translate.h"
#include "trading.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

namespace {

// Kept as source text and passed through Tr when shown, so the context "Rules" must be the same in
// both places.
const char* const kInvalidAmount = TK_NOOP("Rules", "Error:\nInvalid amound entered.");

// The typed amount, or 0 after the invalid-amount box (for any amount below 1).
int ReadAmount(std::string_view text, Prompter& p) {
  const int a = ParseTypedNumber(text);
  if (a <= 0) {
    p.Inform(Tr("Rules", kInvalidAmount), PromptIcon::None);
    return 0;
  }
  return a;
}

}  // namespace

// The result is filled by position, so the order here must match the fields of AccountTexts. The
// last two values are flags for a debt and a bank balance other than zero.
AccountTexts GetAccountTexts(const GameWorld& w) {
  return {tarnwick::Format(TrFormat("Formats", "Available balance: $%d"), w.bankBalance),
          tarnwick::Format(TrFormat("Formats", "Loan amount: $%d"), w.debt),
          tarnwick::Format(TrFormat("Formats", "Available cash: $%d"), w.cash),
          tarnwick::Format(TrFormat("Formats", "Interest rate for deposits : %d%%"), w.depositRate),
          tarnwick::Format(TrFormat("Formats", "Interest rate for loans : %d%%"), w.loanRate),
          w.debt != 0,
          w.bankBalance != 0};
}

bool rule::Deposit(GameWorld& w, std::string_view amountText, Prompter& p) {
  const int a = ReadAmount(amountText, p);
  // Zero means ReadAmount has already informed the player, so no second message follows. Beyond
  // this point the amount is at least 1.
  if (a == 0) return false;
  if (a > w.cash) {
    p.Inform(tarnwick::Format(TrFormat("Formats", "Error:\nYou can't deposit more then your available cash balance.\nYou can deposit "
                              "up to $%d"),
                              w.cash),
             PromptIcon::None);
    return false;
  }
  w.cash -= a;  // 0 < a <= cash
  w.bankBalance = tarnwick::SatAdd(w.bankBalance, a);
  // The last three arguments are the signed changes to cash, bank balance and debt. The entry is
  // made after the balances change, so the ledger is handed the new state.
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Deposit, w.GameTime(), -a, a, 0);
  p.Inform(tarnwick::Format(TrFormat("Formats", "You have succesfully deposited $%d to your bank account."), a), PromptIcon::Information);
  return true;
}

bool rule::Withdraw(GameWorld& w, std::string_view amountText, Prompter& p) {
  const int a = ReadAmount(amountText, p);
  if (a == 0) return false;
  if (a > w.bankBalance) {
    p.Inform(tarnwick::Format(TrFormat("Formats", "Error:\nYou can't withdraw more then your available account balance.\nYou can "
                              "withdraw up to $%d.\n\nTip: If you need more money, you can request a loan."),
                              w.bankBalance),
             PromptIcon::None);
    return false;
  }
  w.cash = tarnwick::SatAdd(w.cash, a);
  w.bankBalance -= a;  // 0 < a <= bankBalance
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Withdraw, w.GameTime(), a, -a, 0);
  p.Inform(tarnwick::Format(TrFormat("Formats", "You have succesfully withdrawn $%d from your bank account."), a),
           PromptIcon::Information);
  return true;
}

// A request above the limit is cut down to it, not refused, and the player then sees two messages.
// The loan goes to the bank balance, not to cash.
bool rule::RequestLoan(GameWorld& w, std::string_view amountText, Prompter& p) {
  int a = ReadAmount(amountText, p);
  if (a == 0) return false;
  // Worked in 64 bits: the division truncates toward zero as in 32 bits, and
  // no sum of the three amounts can overflow.
  const std::int64_t loanLimit = 2 * ((std::int64_t{w.cash} + w.bankBalance) / 2 - w.debt);
  if (loanLimit < 1) {
    p.Inform(
        Tr("Rules", "Warning:\nYour total debt, can't be more the half your available money (cash + bank account).\nYou can't "
        "request a loan at this time."),
        PromptIcon::Information);
    return false;
  }
  if (a > loanLimit) {
    a = static_cast<int>(loanLimit);  // 1 <= loanLimit < a, so it fits
    p.Inform(tarnwick::Format(TrFormat("Formats", "Warning:\nYour total debt, can't be more the half your available money (cash + bank "
                              "account).\nA loan of only $%d was granted to you."),
                              a),
             PromptIcon::Information);
  }
  w.debt = tarnwick::SatAdd(w.debt, a);
  w.bankBalance = tarnwick::SatAdd(w.bankBalance, a);
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Loan, w.GameTime(), 0, a, a);
  p.Inform(
      Tr("Rules", "Congratulations!\nYou have received your requested loan.\n\nWarning : If your debt amount will equal your "
      "total available money,\nyou will go bankrupt and loose the game.\n\nYou can track this in the bankruptcy "
      "indicator, on the main screen."),
      PromptIcon::Information);
  return true;
}

bool rule::PayLoan(GameWorld& w, std::string_view amountText, Prompter& p) {
  // The debt is looked at before the amount.
  if (w.debt == 0) {
    p.Inform(Tr("Rules", "You don't have any debts to pay off."), PromptIcon::None);
    return false;
  }
  int a = ReadAmount(amountText, p);
  if (a == 0) return false;
  // The typed amount is compared before it is capped at the debt: with bank 300 and debt 100,
  // typing 400 is refused, while 250 pays 100.
  if (a > w.bankBalance) {
    p.Inform(tarnwick::Format(TrFormat("Formats", "Error:\nYou don't have enough money in your bank account.\nYou can pay off, up to "
                              "$%d from your loan."),
                              w.bankBalance),
             PromptIcon::None);
    return false;
  }
  // The capped amount also goes into the ledger and the message, so both show what was really
  // paid.
  if (a > w.debt) a = w.debt;
  w.debt = tarnwick::ClampToInt(std::int64_t{w.debt} - a);
  w.bankBalance = tarnwick::ClampToInt(std::int64_t{w.bankBalance} - a);
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Repay, w.GameTime(), 0, -a, -a);
  p.Inform(tarnwick::Format(TrFormat("Formats", "You have succesfully paid off $%d from your loan."), a), PromptIcon::Information);
  return true;
}
