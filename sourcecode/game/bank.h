// The bank account: deposits, withdrawals, loans within the loan limit and
// repayments, behind the buttons of the bank account dialog. The dialog reads
// its amount box, calls one of these and, when it returns true, refreshes its
// texts (GetAccountTexts) and empties the amount box; after a refusal (false)
// the box keeps its text. Every message box goes through the Prompter with an
// empty caption (the window layer puts the standard one).
#pragma once

#include <string>
#include <string_view>

#include "gameworld.h"

class Prompter;

// What the dialog shows: its five texts and the states of two buttons.
struct AccountTexts {
  std::string balance;      // 1038 "Available balance: $%d"
  std::string loan;         // 1037 "Loan amount: $%d"
  std::string cash;         // 1042 "Available cash: $%d"
  std::string depositRate;  // 1040 "Interest rate for deposits : %d%%"
  std::string loanRate;     // 1041 "Interest rate for loans : %d%%"
  bool payLoanEnabled;      // 1005: while there is a debt
  bool withdrawEnabled;     // 1002: while the balance is not 0
};

// The dialog's texts from the world as it is now (when it opens and after
// every successful operation).
AccountTexts GetAccountTexts(const GameWorld& w);

// Each reads the typed amount with ParseTypedNumber (an empty box is 0 and
// refused as invalid; an amount beyond the int range counts as the largest
// int, so it meets the operation's own limit). True when the operation was
// booked; a refusal shows its box and changes nothing.

// Cash into the account, at most the cash in hand.
bool Deposit(GameWorld& w, std::string_view amountText, Prompter& p);
// Account into cash, at most the balance.
bool Withdraw(GameWorld& w, std::string_view amountText, Prompter& p);
// A loan paid into the account. The loan limit is
// 2 * ((cash + bankBalance) / 2 - debt); below 1 every request is refused, a
// request above it is cut down to it (with a box saying so).
bool RequestLoan(GameWorld& w, std::string_view amountText, Prompter& p);
// Pays the debt from the account (never from cash); paying more than the
// debt pays the whole debt and no more.
bool PayLoan(GameWorld& w, std::string_view amountText, Prompter& p);
