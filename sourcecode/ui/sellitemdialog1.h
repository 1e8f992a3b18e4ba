// The quantity dialog of the Sell command. Its buttons are 3 (Sell!) and
// 4 (Cancel).
#pragma once

#include "templatedialog.h"

class CSellItemDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CSellItemDialog(QWidget* parent = nullptr);
  void OnSell();
};
