// The new game dialog: a nickname and a new game, or the load game dialog,
// or the end of the program. Reports through the flags of g_world.
#pragma once

#include <cstddef>
#include <functional>

#include "challenge.h"
#include "dailychallenge.h"
#include "gameworld.h"
#include "templatedialog.h"

class CNewGameDialog : public TemplateDialog {
  Q_OBJECT
 public:
  // With `challengeFirst`, the daily challenge is the default button and the
  // nickname field holds the current game's nickname.
  explicit CNewGameDialog(QWidget* parent = nullptr, bool challengeFirst = false);

  void OnStartNewGame();
  // Today's daily challenge from the ranking server, started as a new game.
  void OnDailyChallenge();
  void OnCancel();
  void OnLoadGame();
  void OnExitGame();

  // Shows the load game dialog; tests replace it.
  std::function<void()> runLoadGameDialog;
  // Fetches today's challenge (on a thread of its own, the dialog waiting
  // without blocking the window); tests replace it.
  std::function<tarnwick::net::ChallengeFetch()> fetchChallenge;

 private:
  // The nickname typed, checked (and an existing profile's overwriting
  // confirmed); false when the player is to type again.
  bool TakeNickname(QByteArray& nickname);
  // A new game of `nickname`: a daily challenge when `challenge` is set.
  void StartGame(const QByteArray& nickname, const tarnwick::challenge::Start* challenge);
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
