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
  // The chosen profile was read and found modified (see LoadResult).
  bool loadedModified = false;

 private:
  void FillList();
  QByteArray SelectedName() const;
};
