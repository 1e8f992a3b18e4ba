// The quantity dialog of the Buy command.
#pragma once

#include "templatedialog.h"

class CBuyItemDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CBuyItemDialog(QWidget* parent = nullptr);
  void OnBuy();
};
