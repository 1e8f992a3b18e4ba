// The statistics dialog: the player's trading and incident record.
#pragma once

#include "templatedialog.h"

class CStatisticsDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CStatisticsDialog(QWidget* parent = nullptr);
};
