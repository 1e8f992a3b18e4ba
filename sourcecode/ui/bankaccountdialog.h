// The bank account dialog: deposits, withdrawals, loans and paying them back.
#pragma once

#include "templatedialog.h"

#include <string_view>

class Prompter;
struct GameWorld;

class CBankAccountDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CBankAccountDialog(QWidget* parent = nullptr);

  void RefreshAccountTexts();
  void OnDeposit();
  void OnWithdraw();
  void OnRequestLoan();
  void OnPayLoan();

 private:
  using Operation = bool (*)(GameWorld&, std::string_view, Prompter&);
  void Perform(Operation operation);
};
