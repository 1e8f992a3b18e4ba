// The settings dialog: four of the settings, saved on OK.
#pragma once

#include "templatedialog.h"

class CSettingsDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CSettingsDialog(QWidget* parent = nullptr);
  void OnOK();
};
