/*
 * Starts a new game or a daily challenge, or passes the player on to the load dialog or out of the
 * program. Both kinds of game take the nickname through TakeNickname and meet in StartGame, which
 * sets up g_world, saves the profile and ends the dialog. The challenge is fetched on a worker
 * thread between those two steps. Since starting, loading and quitting all end with IDOK, a caller
 * tells them apart by newGameStarted and quitRequested in g_world.
 */
#include "newgamedialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <future>
#include <thread>

#include "gameworld.h"
#include "loadgamedialog.h"
#include "log.h"
#include "messagebox.h"
#include "record.h"
#include "resource.h"
#include "serveraddress.h"
#include "textutil.h"

static CLog g_log;

// Both limits are 255, but in different units: 200 letters of two bytes each pass the character
// test, then fail as a folder name of 400 bytes.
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

namespace {

// Fetches the challenge on a thread of its own; the dialog's event loop
// keeps running (its buttons disabled) until the answer is there, within
// the transfer bounds.
tarnwick::net::ChallengeFetch FetchInBackground(QWidget* dialog) {
  std::packaged_task<tarnwick::net::ChallengeFetch()> task(
      [url = tarnwick::net::Addresses().challenge] { return tarnwick::net::FetchChallenge(url); });
  // The future must be taken before the task is moved into the thread.
  std::future<tarnwick::net::ChallengeFetch> answer = task.get_future();
  std::thread worker(std::move(task));
  dialog->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop wait;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
    if (answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready) wait.quit();
  });
  poll.start(20);
  // User input is held back while timers still run, so the poll can end the loop within about 20
  // ms of the answer being ready.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // The result is ready by now, so the join is short; a std::thread destroyed while joinable would
  // terminate the program.
  worker.join();
  QApplication::restoreOverrideCursor();
  dialog->setEnabled(true);
  return answer.get();
}

}  // namespace

CNewGameDialog::CNewGameDialog(QWidget* parent, bool challengeFirst) : TemplateDialog(IDD_NEWGAME, parent) {
  Bind(IDOK, [this] { OnStartNewGame(); });
  Bind(IDC_DAILY_CHALLENGE, [this] { OnDailyChallenge(); });
  fetchChallenge = [this] { return FetchInBackground(this); };
  if (challengeFirst) {
    if (auto* start = ControlAs<QPushButton>(IDOK)) start->setDefault(false);
    if (auto* challenge = ControlAs<QPushButton>(IDC_DAILY_CHALLENGE)) {
      challenge->setAutoDefault(true);
      challenge->setDefault(true);
    }
    if (auto* edit = ControlAs<QLineEdit>(IDC_NICKNAME_EDIT)) {
      edit->setText(QString::fromUtf8(g_world.nickname));
      edit->selectAll();
    }
  }
  Bind(IDCANCEL, [this] { OnCancel(); });
  Bind(IDC_LOAD_GAME, [this] { OnLoadGame(); });
  Bind(IDC_EXIT_GAME, [this] { OnExitGame(); });
  // Captures the parent and not this dialog, because OnLoadGame ends this dialog before it calls
  // the function.
  runLoadGameDialog = [parent] {
    CLoadGameDialog dialog(parent);
    dialog.Run();
  };

  if (g_world.profileDialogShown == 0) {
    g_world.profileDialogShown = 1;
    EnableControl(IDCANCEL, false);
  }
  if (g_world.CountProfiles() == 0) EnableControl(IDC_LOAD_GAME, false);
  // Cleared here so that a 1 found later in StartGame comes from a request made since this dialog
  // was built.
  g_world.quitRequested = 0;
}

bool CNewGameDialog::TakeNickname(QByteArray& nickname) {
  Prompter& prompter = *CurrentServices().prompter;
  const QString text = Text(IDC_NICKNAME_EDIT);
  if (!IsValidNickname(text)) {
    prompter.Inform(tr("Error:\nInvalid nickname entered.").toStdString());
    return false;
  }
  nickname = text.toUtf8();
  // The question is asked only when the profile exists. The nickname is already filled in when the
  // player says no, so callers must go by the return value.
  return g_world.ProfileExists(nickname.constData()) != 1 ||
         prompter.Ask(tr("A profile with this name already exists!\n\nOverwrite it?").toStdString(), kStandardCaption,
                      PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CNewGameDialog::OnStartNewGame() {
  QByteArray nickname;
  if (TakeNickname(nickname)) StartGame(nickname, nullptr);
}

void CNewGameDialog::OnDailyChallenge() {
  QByteArray nickname;
  if (!TakeNickname(nickname)) return;
  // Nothing in g_world has changed yet, so a failed fetch leaves the current game alone and the
  // dialog open for another try.
  const tarnwick::net::ChallengeFetch fetched = fetchChallenge();
  if (!fetched.ok) {
    const std::string problem = tarnwick::net::ChallengeProblem(fetched);
    g_log.Write("\n[CHALLENGE] Today's challenge could not be fetched: %s", problem.c_str());
    CurrentServices().prompter->Inform(tr("The daily challenge could not be fetched.").toStdString() + "\n\n" + problem,
                                       PromptIcon::Warning);
    return;
  }
  StartGame(nickname, &fetched.start);
}

// The order matters: the nickname is copied first because the save below uses it, the generator is
// set before NewGame so that the game's draws start from the challenge's state, and the record is
// marked only once the new game exists. A failed save is reported but does not stop the game.
void CNewGameDialog::StartGame(const QByteArray& nickname, const tarnwick::challenge::Start* challenge) {
  Prompter& prompter = *CurrentServices().prompter;
  tarnwick::CopyText(g_world.nickname, nickname.toStdString());
  // A challenge starts every player's game from the same generator state.
  if (challenge) CurrentServices().random->SetState(challenge->generator);
  g_world.NewGame();
  g_log.Write("\nCreating new game.");
  if (challenge && g_world.quitRequested != 1) {
    if (g_world.record) g_world.record->MarkChallenge(*challenge);
    g_log.Write("\n[CHALLENGE] The daily challenge of %s begins (%d seconds).",
                tarnwick::challenge::DateText(challenge->date).c_str(), challenge->seconds);
  }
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
  // The constructor may have set this to 1; back at 0, it makes the load dialog grey its Cancel
  // button.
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
