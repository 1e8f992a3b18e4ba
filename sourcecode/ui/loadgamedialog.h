// The load game dialog: lists the saved profiles, loads or deletes one.
#pragma once

#include <QByteArray>

#include "templatedialog.h"

class CLoadGameDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CLoadGameDialog(QWidget* parent = nullptr);

  void OnLoadSelected();
  void OnDeleteSelected();
  void OnCancel();

  int profileListCount = 0;

 private:
  void FillList();
  QByteArray SelectedName() const;
};
