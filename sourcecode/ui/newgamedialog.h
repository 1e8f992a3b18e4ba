// The new game dialog: a nickname and a new game, or the load game dialog,
// or the end of the program. Reports through the flags of g_world.
#pragma once

#include <functional>

#include "templatedialog.h"

class CNewGameDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CNewGameDialog(QWidget* parent = nullptr);

  void OnStartNewGame();
  void OnCancel();
  void OnLoadGame();
  void OnExitGame();

  // Shows the load game dialog; tests replace it.
  std::function<void()> runLoadGameDialog;
};

// A nickname the game accepts: one plain folder name of at most 255 bytes.
bool IsValidNickname(const QString& text);
