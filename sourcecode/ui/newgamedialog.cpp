#include "newgamedialog.h"

#include <QLineEdit>

#include "gameworld.h"
#include "loadgamedialog.h"
#include "log.h"
#include "messagebox.h"
#include "resource.h"
#include "textutil.h"

static CLog g_log;

bool IsValidNickname(const QString& text) {
  // The length rule counts characters: a letter is one however many bytes
  // it takes.
  if (text.toUcs4().size() > kMaxNicknameChars) return false;
  // The folder-name rules: one plain name, which the file systems the game
  // runs on hold in at most 255 bytes (of UTF-8 here), so a name of letters
  // outside ASCII finds its end there first.
  const QByteArray bytes = text.toUtf8();
  return tarnwick::IsPlainFolderName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                     kMaxFolderNameBytes);
}

CNewGameDialog::CNewGameDialog(QWidget* parent) : TemplateDialog(IDD_NEWGAME, parent) {
  Bind(IDOK, [this] { OnStartNewGame(); });
  Bind(IDCANCEL, [this] { OnCancel(); });
  Bind(IDC_LOAD_GAME, [this] { OnLoadGame(); });
  Bind(IDC_EXIT_GAME, [this] { OnExitGame(); });
  runLoadGameDialog = [parent] {
    CLoadGameDialog dialog(parent);
    dialog.Run();
  };

  if (g_world.profileDialogShown == 0) {
    g_world.profileDialogShown = 1;
    EnableControl(IDCANCEL, false);
  }
  if (g_world.CountProfiles() == 0) EnableControl(IDC_LOAD_GAME, false);
  g_world.quitRequested = 0;
}

void CNewGameDialog::OnStartNewGame() {
  Prompter& prompter = *CurrentServices().prompter;
  const QString text = Text(IDC_NICKNAME_EDIT);
  if (!IsValidNickname(text)) {
    prompter.Inform(tr("Error:\nInvalid nickname entered.").toStdString());
    return;
  }
  const QByteArray nickname = text.toUtf8();
  if (g_world.ProfileExists(nickname.constData()) == 1 &&
      prompter.Ask(tr("A profile with this name already exists!\n\nOverwrite it?").toStdString(), kStandardCaption, PromptIcon::Warning,
                   PromptButtons::YesNo) != PromptAnswer::Yes)
    return;
  tarnwick::CopyText(g_world.nickname, nickname.toStdString());
  g_world.NewGame();
  g_log.Write("\nCreating new game.");
  if (g_world.quitRequested != 1) {
    const SaveResult saved = g_world.SaveProfile(g_world.nickname);
    if (!saved.ok)
      prompter.Inform(tr("Your new game could not be saved:").toStdString() + "\n" + saved.error + "\n\n" +
                          tr("You can play on and try the Save Game command later.").toStdString(),
                      PromptIcon::Warning);
  }
  g_log.Write("\nNew profile saved.");
  g_world.newGameStarted = 1;
  EndDialog(IDOK);
}

void CNewGameDialog::OnCancel() { EndDialog(IDCANCEL); }

void CNewGameDialog::OnLoadGame() {
  g_world.profileDialogShown = 0;
  g_world.newGameStarted = 0;
  EndDialog(IDOK);
  runLoadGameDialog();
}

void CNewGameDialog::OnExitGame() {
  if (CurrentServices().prompter->Ask(tr("Quit Tarnwick?").toStdString(), kStandardCaption, PromptIcon::Warning,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
    return;
  g_world.quitRequested = 1;
  EndDialog(IDOK);
}
