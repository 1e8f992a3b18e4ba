// The main window: location, marketplace and inventory panels, the player's
// profile information, the news line, powerups, soundtrack and the menus.
#pragma once

#include <QPixmap>
#include <QPointer>

#include <optional>
#include <functional>

#include "economy.h"
#include "halloffame.h"
#include "templatedialog.h"
#include "tradejournalwindow.h"
#include "watch.h"

class QEvent;
class QUrl;
class HallOfFameWindow;
class QListWidget;

// Labels, frames and pictures: mouse movements over them run the game watch;
// over lists, buttons, the location box, the bars and the slider they do not.
bool IsWatchSurface(const QWidget* widget);

// The tooltip of the day label: time moves with the mouse.
extern const char* const kDayLabelTip;

class CTarnwickDlg : public TemplateDialog, public WatchHost {
  Q_OBJECT
 public:
  CTarnwickDlg();
  ~CTarnwickDlg() override;

  // Window initialisation: settings, pictures, the new game dialog, the
  // first refresh. False when the player chose to quit (the window is then
  // never shown).
  bool OnInitDialog();

  // The event-loop hook: runs before an event of this window or one of its
  // controls is dispatched.
  void BeforeDispatch(QEvent* event);

  void UpdateEconomy() override;
  void SetNews(const QString& text);
  void RefreshAll() override;
  void RefreshStatus() override;
  void RefreshMarketplace();
  void RefreshInventory() override;
  void ShowMarketHint(int line, int loc);
  void ShowInventoryHint(int line);
  void OnMarketSelection(int listId);
  void OnInventorySelection(int listId);

  void OnBuyItem();
  void OnSellItem();
  void OnPause();
  void OnNewGame();
  // Game > Daily challenge: the new game dialog with today's challenge as
  // its default button.
  void OnDailyChallenge();
  // The end of a challenge's game day: its score, and the offer to submit.
  void OnChallengeOver();
  void OnLoadGame();
  void OnSaveGame();
  void OnExit();

  void SetPowerupControls() override;

  // The game watch: runs once per mouse movement over the window's own
  // surface (its background, frames, pictures and labels).
  void OnMouseMove();
  void OnUseItem();
  void OnBuyPowerup(int buttonId);
  void OnPowerupInfo(int buttonId);
  void OnManageBankAccount();
  // Opens the trade journal window, or brings it back (restored, raised,
  // active) when it is open.
  void OnTradeJournal();
  TradeJournalWindow* JournalWindow() const { return journalWindow_; }
  void OnPlay();
  void OnStop();
  void OnNextTrack();
  void OnVolumeReleased();
  // The rest of the game watch's host.
  void UpdatePlaylist() override;
  void ShowNewGameDialog() override;
  void RecordLostGame() override;
  // The hall of fame window showing the list as last read or written, with
  // row `highlighted` (-1: none) marked; opened if it is not, and brought to
  // the front. What was wrong with the file is said in it, once.
  void ShowHallOfFame(int highlighted);
  HallOfFameWindow* HallOfFameView() const { return hallOfFameWindow_; }
  void ShowIncidentDialog() override;
  void CloseWindow() override;

  EconomyMarkers& Markers() { return markers_; }
  bool Closed() const { return closed_; }

 protected:
  void OnBuilt() override;
  void OnCommand(int id) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // Opens a web address or the manual with the desktop's handler.
  // The manual page to open, relative to the game folder.
  static QString ManualPage();
  void OpenAddress(const std::string& address);
  void OpenUrl(const QUrl& url);
  // The system menu (right click on the window or Alt+Space).
  void ShowSystemMenu(const QPoint& globalPos);
  // A profile was loaded or a game created while a dialog was open.
  void AfterNewOrigin();
  // The refresh after every Buy and Sell command.
  void AfterTrade();
  void SelectRow(std::initializer_list<int> lists, int row);
  // Makes `list` hold `count` lines, line i reading text(i), writing only
  // the lines that differ.
  static void ShowLines(QListWidget* list, int count, const std::function<QString(int)>& text);
  // Saves for the Exit command; false when the player would rather stay.
  bool SaveBeforeExit(bool announce);
  // The new game dialog over the window (Game > New Game and Daily challenge).
  void RunNewGameDialog(const std::string& question, bool challengeFirst);
  // The caption names a challenge game and the time it has left; its end is
  // announced once for each origin that reaches it.
  void UpdateChallenge();
  void SubmitStatistics();

  EconomyMarkers markers_;
  WatchMarkers watchMarkers_;
  EconomyView view_;
  bool inTick_ = false;
  int dayLabelSecond_ = -1;  // the game second the day label shows
  bool closed_ = false;
  const QEvent* lastKeyEvent_ = nullptr;
  HallOfFameFile hallOfFame_;
  HallOfFameWindow* hallOfFameWindow_ = nullptr;  // a child; made when first shown
  // The place of the game lost last, shown with the new game dialog that
  // follows (-1: it did not make the ten); unset when nothing is pending.
  std::optional<int> lostGamePlace_;
  QPointer<TradeJournalWindow> journalWindow_;
  QString caption_;  // the window's own caption, without a challenge's
  int captionShown_ = -2, captionOrigin_ = -1;  // what the caption shows now (UpdateChallenge)
  int challengeAnnounced_ = -1;  // the origin whose challenge end was announced
};
