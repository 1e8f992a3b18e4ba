/*
 * Hands the typed amount, as UTF-8 text, to one of four bank operations. Each of those buttons
 * goes through Perform, which gives the operation the game world, the text and the current
 * prompter. After a success the texts and button states are rebuilt from the world, so the dialog
 * keeps no figures of its own.
 */
#include "bankaccountdialog.h"

#include "bank.h"
#include "gameworld.h"
#include "resource.h"
#include "services.h"

CBankAccountDialog::CBankAccountDialog(QWidget* parent) : TemplateDialog(IDD_BANKACCOUNT, parent) {
  Bind(IDC_BANK_DEPOSIT, [this] { OnDeposit(); });
  Bind(IDC_BANK_WITHDRAW, [this] { OnWithdraw(); });
  Bind(IDC_BANK_REQUEST_LOAN, [this] { OnRequestLoan(); });
  Bind(IDC_BANK_PAY_LOAN, [this] { OnPayLoan(); });
  Bind(IDC_BANK_EXIT, [this] { EndDialog(IDCANCEL); });
  RefreshAccountTexts();
}

void CBankAccountDialog::RefreshAccountTexts() {
  const AccountTexts t = GetAccountTexts(g_world);
  SetText(IDC_BANK_BALANCE, QString::fromStdString(t.balance));
  SetText(IDC_BANK_DEBT, QString::fromStdString(t.loan));
  SetText(IDC_BANK_CASH, QString::fromStdString(t.cash));
  SetText(IDC_BANK_DEPOSIT_RATE, QString::fromStdString(t.depositRate));
  SetText(IDC_BANK_LOAN_RATE, QString::fromStdString(t.loanRate));
  EnableControl(IDC_BANK_PAY_LOAN, t.payLoanEnabled);
  EnableControl(IDC_BANK_WITHDRAW, t.withdrawEnabled);
}

void CBankAccountDialog::OnDeposit() { Perform(&Deposit); }
void CBankAccountDialog::OnWithdraw() { Perform(&Withdraw); }
void CBankAccountDialog::OnRequestLoan() { Perform(&RequestLoan); }
void CBankAccountDialog::OnPayLoan() { Perform(&PayLoan); }

void CBankAccountDialog::Perform(Operation operation) {
  const QByteArray amount = Text(IDC_BANK_AMOUNT).toUtf8();
  // The view points into `amount`, which must outlive the call. A false result also skips the
  // refresh, so an operation that changed the world must return true for the new figures to show.
  if (!operation(g_world, std::string_view(amount.constData(), static_cast<std::size_t>(amount.size())),
                 *CurrentServices().prompter))
    return;  // refused: the amount box keeps its text
  RefreshAccountTexts();
  SetText(IDC_BANK_AMOUNT, QString());
}
