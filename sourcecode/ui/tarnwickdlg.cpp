#include "tarnwickdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QUrl>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <random>

#include "gameworld.h"
#include "aboutdlg.h"
#include "artwork.h"
#include "bankaccountdialog.h"
#include "buildconfig.h"
#include "incidentdialog.h"
#include "halloffamewindow.h"
#include "inventoryhint.h"
#include "journal.h"
#include "items.h"
#include "keys.h"
#include "playlist.h"
#include "record.h"
#include "sound.h"
#include "updatecheck.h"
#include "buyitemdialog.h"
#include "loadgamedialog.h"
#include "log.h"
#include "messagebox.h"
#include "newgamedialog.h"
#include "resource.h"
#include "sellitemdialog1.h"
#include "settings.h"
#include "settingsdialog.h"
#include "statisticsdialog.h"
#include "standing.h"
#include "templatecontrols.h"
#include "tradejournalwindow.h"
#include "textutil.h"
#include "trading.h"
#include "translate.h"
#include "translation.h"
#include "windowplacement.h"

static CLog g_log;

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
std::string S(const QString& s) { return s.toStdString(); }
const int kMarketLists[] = {IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE};
const int kInventoryLists[] = {IDC_INV_NAMES, IDC_INV_QTY, IDC_INV_PRICE};
constexpr int kIconSize = 64;
}  // namespace

const char* const kDayLabelTip = QT_TRANSLATE_NOOP(
    "CTarnwickDlg",
    "The night's clock: day and beat. One day is one real hour.\n"
    "The city moves when your mouse does: keep it moving\n"
    "over this window and the clock runs, prices drift and\n"
    "the streets stir. Leave it still and the window stands\n"
    "still, but the hours do not wait for you.");

CTarnwickDlg::CTarnwickDlg() : TemplateDialog(IDD_TARNWICK_DIALOG, BuildWhenNeeded{}) {
  setObjectName(QStringLiteral("TarnwickMainWindow"));
  // One size: the window system scales it for the title bar and the task
  // switcher (the desktop entry's icon theme has every size).
  // Every window of the game carries it, its message boxes too.
  QApplication::setWindowIcon(QIcon(artwork::Picture(IDR_MAINFRAME, QSize(kIconSize, kIconSize), 1.0)));
  setWindowIcon(QApplication::windowIcon());

  Bind(IDC_BUY, [this] { OnBuyItem(); });
  Bind(IDC_SELL, [this] { OnSellItem(); });
  Bind(IDC_PAUSE, [this] { OnPause(); });
  Bind(IDC_USE, [this] { OnUseItem(); });
  for (int id : {IDC_BUY_ATHLETIC, IDC_BUY_KEVLAR, IDC_BUY_MILITARY}) Bind(id, [this, id] { OnBuyPowerup(id); });
  for (int id : {IDC_INFO_ATHLETIC, IDC_INFO_KEVLAR, IDC_INFO_MILITARY}) Bind(id, [this, id] { OnPowerupInfo(id); });
  Bind(IDC_PLAY, [this] { OnPlay(); });
  Bind(IDC_STOP, [this] { OnStop(); });
  Bind(IDC_NEXT_TRACK, [this] { OnNextTrack(); });
  // Mouse movements over the window's own surface reach it without a button
  // pressed; the event-loop hook routes them to the game watch.
  setMouseTracking(true);
  // The close request goes to the Exit command (closeEvent); Escape and
  // Enter do nothing here (keyPressEvent).
  Bind(IDOK, [] {});
  Bind(IDCANCEL, [] {});
  // The controls are made after the first dialog (OnBuilt), when the window
  // is first refreshed.
}

void CTarnwickDlg::OnBuilt() {
  // Every time the mouse lets go of the slider, thumb or track; the keyboard
  // alone changes nothing until then.
  connect(ControlAs<TemplateSlider>(IDC_VOLUME_SLIDER), &TemplateSlider::mouseReleased, this,
          [this] { OnVolumeReleased(); });
  Control(IDC_DAY)->setToolTip(tr(kDayLabelTip));
  connect(ControlAs<QComboBox>(IDC_LOCATION), &QComboBox::currentIndexChanged, this, [this] { RefreshMarketplace(); });
  for (int id : kMarketLists)
    connect(ControlAs<QListWidget>(id), &QListWidget::currentRowChanged, this, [this, id] { OnMarketSelection(id); });
  for (int id : kInventoryLists)
    connect(ControlAs<QListWidget>(id), &QListWidget::currentRowChanged, this,
            [this, id] { OnInventorySelection(id); });
  // The rows' tooltips name the best price seen elsewhere, worked out on demand.
  new InventoryTipFilter(this, {ControlAs<QListWidget>(IDC_INV_NAMES), ControlAs<QListWidget>(IDC_INV_QTY),
                                ControlAs<QListWidget>(IDC_INV_PRICE)});
  ControlAs<QProgressBar>(IDC_CRIME_BAR)->setRange(0, 13);
  ControlAs<QProgressBar>(IDC_HEALTH_BAR)->setRange(0, 100);
  ControlAs<QProgressBar>(IDC_BANKRUPTCY_BAR)->setRange(0, 100);
  ControlAs<QProgressBar>(IDC_UNITS_BAR)->setRange(0, kMaxUnitsCarried);
  // Every command has a key of its own as well (keys.cpp).
  InstallMainWindowKeys(*this);
}

CTarnwickDlg::~CTarnwickDlg() = default;

bool CTarnwickDlg::OnInitDialog() {
  markers_.gameLocked = 1;
  Services& services = CurrentServices();
  // The clock counts from the program's start, so it varies little from run
  // to run; the system's entropy makes every game's chance its own.
  std::random_device entropy;
  services.random->Seed(static_cast<std::uint32_t>(services.clock->NowMs()) ^ entropy());
  LoadSettings();

  // The bar ranges are set as the controls are made (OnBuilt).
  g_world.quitRequested = 0;
  {
    CNewGameDialog dialog(this);
    dialog.Run();
  }
  if (g_world.quitRequested == 1) {
    g_log.Write("\nForced exit...");
    closed_ = true;
    return false;
  }
  g_log.Write("\nInitializing game ...");
  RefreshAll();

  auto* slider = ControlAs<QSlider>(IDC_VOLUME_SLIDER);
  slider->setRange(0, 100);
  slider->setInvertedAppearance(true);  // position 0, the loudest, at the top
  slider->setInvertedControls(true);    // so Up and the wheel move the thumb up
  slider->setValue(100 - ini_Volume);
  SetText(IDC_VOLUME_TEXT, tr("Volume : %1%").arg(ini_Volume));
  directXAudio_Initialize(this);
  g_playlist.loadPlayList("tk-audio/game-playlist.txt");
  g_playlist.Play();
  g_playlist.setVolume(ini_Volume);
  EnableControl(IDC_PLAY, false);

  SetPowerupControls();
  tarnwick::net::RunUpdateCheck(*CurrentServices().prompter);
  markers_.gameLocked = 0;
  return true;
}

void CTarnwickDlg::BeforeDispatch(QEvent* event) {
  UpdateEconomy();
  if (event->type() != QEvent::KeyPress) {
    // That press is over: the next one may well be built at the same address.
    lastKeyEvent_ = nullptr;
  } else if (event != lastKeyEvent_) {
    // A key press travels from the focused control up to the window; it is
    // one press.
    lastKeyEvent_ = event;
    RefreshInventory();
  }
}

void CTarnwickDlg::UpdateEconomy() {
  if (inTick_) return;
  inTick_ = true;
  Services& services = CurrentServices();
  EconomyTick(g_world, services.clock->NowMs(), *services.random, markers_, view_);
  if (g_world.journal) g_world.journal->AfterEvents(g_world, g_world.GameTime());
  // The label changes once a second; the tick runs for nearly every event.
  if (view_.dayText[0] && view_.shownSecond != dayLabelSecond_) {
    dayLabelSecond_ = view_.shownSecond;
    SetTextIfChanged(IDC_DAY, QString::fromUtf8(view_.dayText));
  }
  if (!view_.news.empty()) SetNews(Q(view_.news.back()));  // each replaces the one before
  if (view_.pricesMoved) {
    const int selected = ControlAs<QListWidget>(IDC_MARKET_NAMES)->currentRow();
    RefreshMarketplace();
    SelectRow({IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}, selected);
  }
  UpdateChallenge();
  inTick_ = false;
}

void CTarnwickDlg::UpdateChallenge() {
  if (caption_.isEmpty()) caption_ = windowTitle();
  const GameRecord* record = g_world.record;
  const tarnwick::challenge::Start* challenge = record ? record->Challenge() : nullptr;
  // The tick runs for nearly every event: the caption is made again only
  // when what it shows changes (-2: no challenge, -1: over, else seconds left).
  const int shown = !challenge                  ? -2
                    : record->ChallengeOver()   ? -1
                                                : tarnwick::challenge::SecondsLeft(*challenge, g_world.GameTime());
  if (shown != captionShown_ || g_world.originSerial != captionOrigin_) {
    captionShown_ = shown;
    captionOrigin_ = g_world.originSerial;
    QString caption = caption_;
    if (challenge) {
      const QString date = QString::fromStdString(tarnwick::challenge::DateText(challenge->date));
      caption += QStringLiteral(" \u2014 ") +
                 (shown < 0 ? tr("daily challenge of %1: over").arg(date)
                            : tr("daily challenge of %1: %2:%3 left")
                                  .arg(date)
                                  .arg(shown / 60)
                                  .arg(shown % 60, 2, 10, QLatin1Char('0')));
    }
    if (caption != windowTitle()) setWindowTitle(caption);
  }
  // The box waits for the event that reached the end to be handled.
  if (challenge && record->ChallengeWorld() && challengeAnnounced_ != g_world.originSerial) {
    challengeAnnounced_ = g_world.originSerial;
    QTimer::singleShot(0, this, [this] { OnChallengeOver(); });
  }
}

void CTarnwickDlg::OnChallengeOver() {
  const GameRecord* record = g_world.record;
  const GameWorld* ended = record ? record->ChallengeWorld() : nullptr;
  if (!ended || closed_) return;
  const QString date = QString::fromStdString(tarnwick::challenge::DateText(record->Challenge()->date));
  const int score = GetScore(*ended);
  const int rank = GetRank(*ended);
  g_log.Write("\n[CHALLENGE] The daily challenge of %s is over: score %d.", date.toUtf8().constData(), score);
  const QString text = tr("The daily challenge of %1 is over.\n\nYour score: %2 (%3)\n\n"
                          "Submit it to the online ranking now? Your game goes on either way, as a game of "
                          "its own.")
                           .arg(date)
                           .arg(score)
                           .arg(QString::fromUtf8(tarnwick::Tr("Rules", RankName(rank))));
  if (CurrentServices().prompter->Ask(S(text), kStandardCaption, PromptIcon::Question, PromptButtons::YesNo) ==
      PromptAnswer::Yes)
    SubmitStatistics();
}

void CTarnwickDlg::SubmitStatistics() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  tarnwick::net::SubmitStatistics(g_world, tarnwick::net::Addresses().submit, *CurrentServices().prompter);
  QApplication::restoreOverrideCursor();
}

void CTarnwickDlg::SetNews(const QString& text) { SetTextIfChanged(IDC_NEWS, text); }

void CTarnwickDlg::RefreshAll() {
  auto* box = ControlAs<QComboBox>(IDC_LOCATION);
  {
    const QSignalBlocker quiet(box);
    box->clear();
    for (int i = 0; i < g_world.locationCount; ++i) box->addItem(QString::fromUtf8(g_world.locations[i].name));
    box->setCurrentIndex(0);
  }
  RefreshMarketplace();
  SetNews(QStringLiteral("-"));
  RefreshStatus();
  RefreshInventory();
}

void CTarnwickDlg::RefreshStatus() {
  const int rank = GetRank(g_world);
  const int bankruptcy = BankruptcyPercent(g_world);
  SetTextIfChanged(IDC_CASH, tr("Cash : $%1").arg(g_world.cash));
  SetTextIfChanged(IDC_BANK, tr("Bank account : $%1").arg(g_world.bankBalance));
  SetTextIfChanged(IDC_DEBT, tr("Debt : $%1").arg(g_world.debt));
  SetTextIfChanged(IDC_SCORE, tr("Score : %1 points").arg(GetScore(g_world)));
  SetTextIfChanged(IDC_RANK, tr("Rank : %1 (%2)").arg(rank + 1).arg(QString::fromUtf8(tarnwick::Tr("Rules", RankName(rank)))));
  SetTextIfChanged(IDC_UNITS_TEXT, tr("Inventory (%1/%2):").arg(g_world.unitsCarried).arg(kMaxUnitsCarried));
  ControlAs<QProgressBar>(IDC_UNITS_BAR)->setValue(qBound(0, g_world.unitsCarried, kMaxUnitsCarried));
  SetTextIfChanged(IDC_HEALTH_TEXT, tr("Health (%1/100):").arg(g_world.health));
  ControlAs<QProgressBar>(IDC_HEALTH_BAR)->setValue(qBound(0, g_world.health, 100));
  SetTextIfChanged(IDC_BANKRUPTCY_TEXT, tr("Bankruptcy (%1%):").arg(bankruptcy));
  ControlAs<QProgressBar>(IDC_BANKRUPTCY_BAR)->setValue(qBound(0, bankruptcy, 100));
  SetTextIfChanged(IDC_NICKNAME, tr("Nickname : %1").arg(QString::fromUtf8(g_world.nickname)));
}

void CTarnwickDlg::SelectRow(std::initializer_list<int> lists, int row) {
  for (int id : lists) {
    auto* list = ControlAs<QListWidget>(id);
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row);
  }
}

void CTarnwickDlg::RefreshMarketplace() {
  const int loc = ControlAs<QComboBox>(IDC_LOCATION)->currentIndex();
  auto* names = ControlAs<QListWidget>(IDC_MARKET_NAMES);
  auto* quantities = ControlAs<QListWidget>(IDC_MARKET_QTY);
  auto* prices = ControlAs<QListWidget>(IDC_MARKET_PRICE);
  const QSignalBlocker q1(names), q2(quantities), q3(prices);
  const int previous = names->currentRow();
  if (loc < 0 || loc >= g_world.locationCount) {
    names->clear();
    quantities->clear();
    prices->clear();
    return;
  }

  // The location pictures are drawn when first shown.
  static const int kPictures[4] = {IDB_LOCATION0, IDB_LOCATION1, IDB_LOCATION2, IDB_LOCATION3};
  ControlAs<PictureLabel>(IDC_LOCATION_PICTURE)->SetArtwork(loc < 4 ? kPictures[loc] : 0);
  g_world.currentLocation = loc;
  // The journal: the marketplace seen on arrival (travel, a new game, a load).
  if (g_world.journal) g_world.journal->Arrive(g_world, g_world.GameTime());
  const Location& location = g_world.locations[loc];
  int s = previous;
  if (s >= location.itemCount) s = location.itemCount - 1;
  if (s < 0) s = 0;
  // Only the lines that changed are written (a price update changes few
  // names and not every price).
  const ItemRecord* items = location.items;
  ShowLines(names, location.itemCount, [items](int i) { return QString::fromUtf8(items[i].name); });
  ShowLines(quantities, location.itemCount, [items](int i) { return QString::number(items[i].quantity); });
  ShowLines(prices, location.itemCount, [items](int i) { return QString::number(items[i].price); });
  if (location.itemCount > 0) {
    for (QListWidget* list : {names, quantities, prices})
      if (list->currentRow() != s) list->setCurrentRow(s);
  }
  ControlAs<QProgressBar>(IDC_CRIME_BAR)->setValue(qBound(0, location.crimeRating, 13));
  SetTextIfChanged(IDC_CRIME_TEXT, tr("Crime rating : %1").arg(location.crimeRating));
  SetTextIfChanged(IDC_LOCATION_NAME, QString::fromUtf8(location.name));
  ShowMarketHint(s, g_world.currentLocation);
  // The inventory line's profit preview compares with this marketplace: it
  // follows every change of place (by the mouse, a key or the box's own
  // keys) and of prices at once.
  const int line = ControlAs<QListWidget>(IDC_INV_NAMES)->currentRow();
  ShowInventoryHint(line < 0 || line >= g_world.inventoryCount ? 0 : line);
}

void CTarnwickDlg::RefreshInventory() {
  auto* names = ControlAs<QListWidget>(IDC_INV_NAMES);
  auto* quantities = ControlAs<QListWidget>(IDC_INV_QTY);
  auto* prices = ControlAs<QListWidget>(IDC_INV_PRICE);
  const QSignalBlocker q1(names), q2(quantities), q3(prices);
  int s = names->currentRow();
  if (s < 0 || s >= g_world.inventoryCount) s = 0;
  // The lists end up as if emptied and refilled, but only the lines that
  // differ are written: the refresh runs on every mouse movement, and a list
  // that is rewritten repaints even when it shows the same.
  const int count = g_world.inventoryCount;
  ShowLines(names, count, [](int i) { return QString::fromUtf8(g_world.inventory[i].name); });
  ShowLines(quantities, count, [](int i) { return QString::number(g_world.inventory[i].quantity); });
  ShowLines(prices, count, [](int i) { return QString::number(g_world.inventory[i].price); });
  ShowInventoryHint(s);
  if (count > 0) {
    for (QListWidget* list : {names, quantities, prices})
      if (list->currentRow() != s) list->setCurrentRow(s);
  }
}

void CTarnwickDlg::ShowLines(QListWidget* list, int count, const std::function<QString(int)>& text) {
  while (list->count() > count) delete list->takeItem(list->count() - 1);
  for (int i = 0; i < count; ++i) {
    const QString line = text(i);
    if (i >= list->count())
      list->addItem(line);
    else if (QListWidgetItem* item = list->item(i); item->text() != line)
      item->setText(line);
  }
}

void CTarnwickDlg::ShowMarketHint(int line, int loc) {
  const MarketHint hint = GetMarketHint(g_world, line, loc);
  SetTextIfChanged(IDC_MARKET_DESCRIPTION, Q(hint.description));
  Control(IDC_MARKET_DESCRIPTION)->setToolTip(Q(hint.description));  // the line may be too short for it
  SetTextIfChanged(IDC_CHANCE, Q(hint.chance));
}

void CTarnwickDlg::ShowInventoryHint(int line) {
  const QString hint = Q(GetInventoryHint(g_world, line));
  SetTextIfChanged(IDC_INV_DESCRIPTION, hint);
  QWidget* description = Control(IDC_INV_DESCRIPTION);
  if (description->toolTip() != hint) description->setToolTip(hint);
}

void CTarnwickDlg::OnMarketSelection(int listId) {
  auto* changed = ControlAs<QListWidget>(listId);
  int a = changed->currentRow();
  const int loc = ControlAs<QComboBox>(IDC_LOCATION)->currentIndex();
  if (a < 0) {
    SelectRow({IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}, 0);
    a = ControlAs<QListWidget>(IDC_MARKET_NAMES)->currentRow();
  }
  for (int id : kMarketLists)
    if (id != listId) SelectRow({id}, a);
  ShowMarketHint(a, loc);
}

void CTarnwickDlg::OnInventorySelection(int listId) {
  int a = ControlAs<QListWidget>(listId)->currentRow();
  if (a < 0) a = 0;
  for (int id : kInventoryLists)
    if (id != listId) SelectRow({id}, a);
  ShowInventoryHint(a);
}

void CTarnwickDlg::OnBuyItem() {
  Prompter& prompter = *CurrentServices().prompter;
  // A refusal before the dialog leaves the window as it is, selections too.
  if (!BuyCommand(g_world, ControlAs<QListWidget>(IDC_MARKET_NAMES)->currentRow(), prompter)) return;
  {
    CBuyItemDialog dialog(this);
    dialog.Run();
  }
  AfterTrade();
}

void CTarnwickDlg::AfterTrade() {
  // Whether the dialog bought, sold or was cancelled.
  RefreshMarketplace();
  RefreshInventory();
  RefreshStatus();
  SelectRow({IDC_INV_NAMES, IDC_INV_QTY, IDC_INV_PRICE}, 0);
}

void CTarnwickDlg::OnSellItem() {
  Prompter& prompter = *CurrentServices().prompter;
  if (!SellCommand(g_world, ControlAs<QListWidget>(IDC_INV_NAMES)->currentRow(), prompter)) return;
  {
    CSellItemDialog dialog(this);
    dialog.Run();
  }
  AfterTrade();
}

bool IsWatchSurface(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) || qobject_cast<const QGroupBox*>(widget);
}

void CTarnwickDlg::OnMouseMove() {
  Services& services = CurrentServices();
  RunGameWatch(g_world, watchMarkers_, *this, *services.prompter, *services.clock);
}

void CTarnwickDlg::UpdatePlaylist() {
  g_playlist.Update();
  const QString artist = QString::fromUtf8(g_playlist.getArtist()), track = QString::fromUtf8(g_playlist.getTrack());
  if (Text(IDC_ARTIST) != artist) {
    SetText(IDC_ARTIST, artist);
    Control(IDC_ARTIST)->setToolTip(artist);  // the caption is narrow
  }
  if (Text(IDC_TRACK) != track) {
    SetText(IDC_TRACK, track);
    Control(IDC_TRACK)->setToolTip(track);
  }
}

void CTarnwickDlg::RecordLostGame() {
  const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
  lostGamePlace_ = hallOfFame_.Record(HallOfFameEntryFor(g_world, g_world.GameTime(), today)).value_or(-1);
  // A daily challenge lost before its end ends with the loss: its score is
  // the lost game's, and it can be submitted now or never.
  GameRecord* record = g_world.record;
  if (record && record->Challenge() && !record->ChallengeOver()) {
    record->ChallengeLost(g_world);
    challengeAnnounced_ = g_world.originSerial;
    const QString date = QString::fromStdString(tarnwick::challenge::DateText(record->Challenge()->date));
    const int score = GetScore(g_world);
    g_log.Write("\n[CHALLENGE] The daily challenge of %s ended with a lost game: score %d.", date.toUtf8().constData(),
                score);
    const QString text = tr("The daily challenge of %1 ended with this lost game.\n\nYour score: %2 (%3)\n\n"
                            "Submit it to the online ranking now?")
                             .arg(date)
                             .arg(score)
                             .arg(QString::fromUtf8(tarnwick::Tr("Rules", RankName(GetRank(g_world)))));
    if (CurrentServices().prompter->Ask(S(text), kStandardCaption, PromptIcon::Question, PromptButtons::YesNo) ==
        PromptAnswer::Yes)
      SubmitStatistics();
  }
}

void CTarnwickDlg::ShowHallOfFame(int highlighted) {
  if (!hallOfFameWindow_) hallOfFameWindow_ = new HallOfFameWindow(this);
  const std::string problem = hallOfFame_.TakeProblem();
  const QString notice =
      problem.empty() ? QString()
                      : QCoreApplication::translate("CTarnwickDlg", "The hall of fame's file could not be used as it is:\n%1.")
                            .arg(QString::fromStdString(problem));
  hallOfFameWindow_->ShowList(hallOfFame_.List(), highlighted, notice);
  // Beside the main window, where the new game dialog (centred on it) does
  // not hide it either.
  windowplacement::Present(hallOfFameWindow_, this);
}

void CTarnwickDlg::ShowNewGameDialog() {
  // After a lost game the hall of fame appears beside the dialog.
  if (lostGamePlace_) {
    const int place = *lostGamePlace_;
    lostGamePlace_.reset();
    ShowHallOfFame(place);
  }
  CNewGameDialog dialog(this);
  dialog.Run();
}

void CTarnwickDlg::ShowIncidentDialog() {
  CIncidentDialog dialog(this);
  dialog.Run();
}

void CTarnwickDlg::OnUseItem() {
  const int row = ControlAs<QListWidget>(IDC_INV_NAMES)->currentRow();
  if (!UseItem(g_world, row, *CurrentServices().prompter)) return;
  RefreshInventory();
  RefreshStatus();
  SelectRow({IDC_INV_NAMES, IDC_INV_QTY, IDC_INV_PRICE}, row);
}

namespace {
Powerup PowerupOf(int buttonId) {
  switch (buttonId) {
    case IDC_BUY_KEVLAR:
    case IDC_INFO_KEVLAR:
      return Powerup::KevlarSuit;
    case IDC_BUY_MILITARY:
    case IDC_INFO_MILITARY:
      return Powerup::MilitaryWear;
    default:
      return Powerup::AthleticWear;
  }
}
}  // namespace

// The game watch shows the new cash and the powerup controls at its next run.
void CTarnwickDlg::OnBuyPowerup(int buttonId) { BuyPowerup(g_world, PowerupOf(buttonId), *CurrentServices().prompter); }

void CTarnwickDlg::OnPowerupInfo(int buttonId) { ShowPowerupInfo(PowerupOf(buttonId), *CurrentServices().prompter); }

void CTarnwickDlg::OnManageBankAccount() {
  {
    CBankAccountDialog dialog(this);
    dialog.Run();
  }
  RefreshStatus();
}

void CTarnwickDlg::OnPlay() {
  g_playlist.Play();
  EnableControl(IDC_STOP, true);
  EnableControl(IDC_NEXT_TRACK, true);
  EnableControl(IDC_PLAY, false);
}

void CTarnwickDlg::OnStop() {
  g_playlist.Stop();
  EnableControl(IDC_STOP, false);
  EnableControl(IDC_NEXT_TRACK, false);
  EnableControl(IDC_PLAY, true);
}

void CTarnwickDlg::OnNextTrack() { g_playlist.nextTrack(); }

void CTarnwickDlg::OnVolumeReleased() {
  ini_Volume = 100 - ControlAs<QSlider>(IDC_VOLUME_SLIDER)->value();
  g_playlist.setVolume(ini_Volume);
  SetText(IDC_VOLUME_TEXT, tr("Volume : %1%").arg(ini_Volume));
  if (!SaveSettings())
    CurrentServices().prompter->Inform(S(tr("The settings could not be saved to \"Tarnwick.ini\".")), PromptIcon::Warning);
}

void CTarnwickDlg::OnPause() {
  Clock& clock = *CurrentServices().clock;
  const int t0 = clock.NowMs();
  CurrentServices().prompter->Inform(S(tr("Game is paused.\nPress OK to continue...")), PromptIcon::Information);
  g_world.startClock = tarnwick::WrapAdd(g_world.startClock, tarnwick::WrapSub(clock.NowMs(), t0));
}

void CTarnwickDlg::AfterNewOrigin() {
  RefreshAll();
  SetPowerupControls();
}

void CTarnwickDlg::OnNewGame() { RunNewGameDialog(S(tr("Start new game?\n(Current game will not be saved)")), false); }

void CTarnwickDlg::OnDailyChallenge() {
  RunNewGameDialog(S(tr("Start today's daily challenge as a new game?\n(Current game will not be saved)")), true);
}

void CTarnwickDlg::RunNewGameDialog(const std::string& question, bool challengeFirst) {
  if (CurrentServices().prompter->Ask(question, kStandardCaption, PromptIcon::Question, PromptButtons::OkCancel) !=
      PromptAnswer::Ok)
    return;
  markers_.gameLocked = 1;
  g_world.quitRequested = 0;
  g_world.newGameStarted = 0;
  const int origin = g_world.originSerial;
  {
    CNewGameDialog dialog(this, challengeFirst);
    dialog.Run();
  }
  if (g_world.quitRequested == 1) {
    markers_.gameLocked = 0;
    CloseWindow();
    return;
  }
  if (g_world.newGameStarted == 1) g_world.newGameStarted = 0;
  if (g_world.originSerial != origin) AfterNewOrigin();  // a new game, or a profile loaded through the dialog
  markers_.gameLocked = 0;
}

void CTarnwickDlg::OnLoadGame() {
  if (CurrentServices().prompter->Ask(S(tr("Abbandon current game and load a different one?\n(Current game will not be saved)")),
                                      kStandardCaption, PromptIcon::Question,
                                      PromptButtons::OkCancel) != PromptAnswer::Ok)
    return;
  markers_.gameLocked = 1;
  const int origin = g_world.originSerial;
  bool modified = false;
  {
    CLoadGameDialog dialog(this);
    dialog.Run();
    modified = dialog.loadedModified;
  }
  if (g_world.quitRequested == 1) {
    // Only a profile proven modified is deleted; one that could not be read
    // stays exactly as it is.
    if (modified) {
      g_world.DeleteProfile(g_world.nickname);
      g_log.Write("\nKilled : [%s]", g_world.nickname);
    } else {
      g_log.Write("\nProfile kept: [%s] could not be read", g_world.nickname);
    }
    g_log.Write("\nForced exit...");
    CloseWindow();
  } else if (g_world.originSerial != origin) {
    AfterNewOrigin();
  }
  markers_.gameLocked = 0;
}

void CTarnwickDlg::OnSaveGame() {
  g_log.Write("\nSaving game for (%s) ... ", g_world.nickname);
  const SaveResult saved = g_world.SaveProfile(g_world.nickname);
  if (saved.ok)
    CurrentServices().prompter->Inform(S(tr("Game saved for : %1").arg(QString::fromUtf8(g_world.nickname))),
                                       PromptIcon::Information);
  else
    CurrentServices().prompter->Inform(
        S(tr("The game could not be saved:")) + "\n" + saved.error +
            (saved.committed ? std::string() : "\n\n" + S(tr("Your last saved game is unchanged."))),
        PromptIcon::Warning);
  g_log.Write("done.");
}

bool CTarnwickDlg::SaveBeforeExit(bool announce) {
  Prompter& prompter = *CurrentServices().prompter;
  const SaveResult saved = g_world.SaveProfile(g_world.nickname);
  if (saved.ok) {
    if (announce) prompter.Inform(S(tr("Current profile has been saved.")), PromptIcon::Information);
    return true;
  }
  return prompter.Ask(S(tr("The game could not be saved:")) + "\n" + saved.error + "\n\n" + S(tr("Exit anyway?")), kStandardCaption,
                      PromptIcon::Warning, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CTarnwickDlg::OnExit() {
  Prompter& prompter = *CurrentServices().prompter;
  if (prompter.Ask(S(tr("Exit game?")), kStandardCaption, PromptIcon::Question, PromptButtons::OkCancel) != PromptAnswer::Ok)
    return;
  if (ini_AutoSaveProfile == 1) {
    if (!SaveBeforeExit(false)) return;
  } else if (prompter.Ask(S(tr("Save current profile?")), kStandardCaption, PromptIcon::Question, PromptButtons::YesNo) ==
             PromptAnswer::Yes) {
    if (!SaveBeforeExit(true)) return;
  }
  CloseWindow();
  directXAudio_Shutdown();
}

void CTarnwickDlg::SetPowerupControls() {
  EnableControl(IDC_ATHLETIC_LABEL, g_world.hasAthleticWear == 1);
  EnableControl(IDC_BUY_ATHLETIC, g_world.hasAthleticWear != 1);
  EnableControl(IDC_KEVLAR_LABEL, g_world.hasKevlarSuit == 1);
  EnableControl(IDC_BUY_KEVLAR, g_world.hasKevlarSuit != 1);
  EnableControl(IDC_MILITARY_LABEL, g_world.hasMilitaryWear == 1);
  EnableControl(IDC_BUY_MILITARY, g_world.hasMilitaryWear != 1);
}

void CTarnwickDlg::OnCommand(int id) {
  switch (id) {
    case ID_GAME_NEWGAME:
      OnNewGame();
      break;
    case ID_GAME_CHALLENGE:
      OnDailyChallenge();
      break;
    case ID_GAME_LOADGAME:
      OnLoadGame();
      break;
    case ID_GAME_SAVEGAME:
      OnSaveGame();
      break;
    case ID_GAME_EXIT:
      OnExit();
      break;
    case ID_GAME_SETTINGS: {
      CSettingsDialog dialog(this);
      dialog.Run();
      break;
    }
    case ID_STATISTICS_VIEW: {
      CStatisticsDialog dialog(this);
      dialog.Run();
      break;
    }
    case ID_STATISTICS_HALLOFFAME:
      hallOfFame_.Load();
      ShowHallOfFame(-1);
      break;
    case ID_ACTIONS_BANK:
      OnManageBankAccount();
      break;
    case ID_STATISTICS_JOURNAL:
      OnTradeJournal();
      break;
    case ID_HELP_MANUAL:
      // The local-file form: any folder name, with blanks, "#", "?" or "%"
      // in it, makes an address that opens.
      OpenUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(ManualPage())));
      break;
    case ID_HELP_FORUMS:
      OpenAddress(tarnwick::net::Addresses().forums);
      break;
    case ID_HELP_HOMEPAGE:
      OpenAddress(tarnwick::net::Addresses().homepage);
      break;
    case ID_STATISTICS_ONLINE:
      OpenAddress(tarnwick::net::Addresses().ranking);
      break;
    case ID_STATISTICS_SUBMIT:
      SubmitStatistics();
      break;
    case ID_HELP_ABOUT:
    case IDM_ABOUTBOX: {
      CAboutDlg dialog(this);
      dialog.Run();
      break;
    }
    default:
      break;
  }
}

QString CTarnwickDlg::ManualPage() {
  // The title page in the player's language where there is one; it leads on
  // to the English manual.
  const QString language = tarnwick::ui::CurrentLanguage();
  const QString translated = QStringLiteral("manual/manual_%1.html").arg(language);
  if (language != QLatin1String("en") && QFileInfo(translated).isFile()) return translated;
  return QStringLiteral("manual/manual.html");
}

void CTarnwickDlg::OnTradeJournal() {
  if (!journalWindow_) {
    journalWindow_ = new TradeJournalWindow(g_world.journal ? *g_world.journal : g_journal, g_world, this);
    journalWindow_->setAttribute(Qt::WA_DeleteOnClose);
  }
  windowplacement::Present(journalWindow_, this);
}

void CTarnwickDlg::OpenAddress(const std::string& address) { OpenUrl(QUrl(QString::fromStdString(address))); }

void CTarnwickDlg::OpenUrl(const QUrl& url) {
  // Handed to the desktop; the player is told nothing of what it makes of
  // it. A refusal is logged, once an address in a run, so that whoever
  // looks can find why nothing opened.
  if (QDesktopServices::openUrl(url)) return;
  static QSet<QString> logged;
  const QString shown = url.toString(QUrl::FullyEncoded);
  if (logged.contains(shown)) return;
  logged.insert(shown);
  g_log.Write("\nThe desktop could not open %s (no program to open it, or it failed).", shown.toUtf8().constData());
}

void CTarnwickDlg::CloseWindow() {
  closed_ = true;
  done(IDOK);
}

void CTarnwickDlg::ShowSystemMenu(const QPoint& globalPos) {
  // The window's system menu, with the about entry the game adds to it.
  QMenu menu(this);
  menu.addAction(tr("Mi&nimize"), this, [this] { showMinimized(); });
  menu.addAction(tr("&Close\tAlt+F4"), this, [this] { close(); });
  menu.addSeparator();
  menu.addAction(tr("&About Tarnwick..."), this, [this] { OnCommand(IDM_ABOUTBOX); });
  menu.exec(globalPos);
}

void CTarnwickDlg::contextMenuEvent(QContextMenuEvent* event) { ShowSystemMenu(event->globalPos()); }

void CTarnwickDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
    ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
    return;
  }
  // Enter and Escape never close the window nor press one of its buttons.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      TemplateDialog::keyPressEvent(event);
  }
}

void CTarnwickDlg::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  event->ignore();
  OnExit();
}

void CTarnwickDlg::reject() {}
