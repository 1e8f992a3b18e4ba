// The new game dialog: a nickname and a new game, or the load game dialog,
// or the end of the program. Reports through the flags of g_world.
#pragma once

#include <cstddef>
#include <functional>

#include "gameworld.h"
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

// The longest nickname, in characters.
inline constexpr qsizetype kMaxNicknameChars = 255;
// The longest name of one folder, in bytes, on the file systems the game
// runs on (and what the nickname field holds).
inline constexpr std::size_t kMaxFolderNameBytes = kNicknameSize - 1;

// A nickname the game accepts: at most 255 characters, and one plain folder
// name (no separators, no "." or "..", no control characters, none of
// : * ? " < > |, no device name, at most 255 bytes).
bool IsValidNickname(const QString& text);
