// The about box: the game's name, a picture and the credits.
#pragma once

#include "templatedialog.h"

class CAboutDlg : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
