// Pictures of every window of the game, to look at in each language and at
// each scale, and for the manual. A new game from the data folder is played
// by the rules with the real generator for three game days: every three
// minutes of play the trader moves on, sells what fetches more than it cost
// and buys five of the goods priced lowest against their range, and puts
// money in the bank now and then. Then every window is opened as the player
// opens it (commands of the main window, its buttons, the dialogs' own
// buttons) and each one, every message box on the way and every menu of the
// menu bar is saved in OUTPUT_FOLDER as NN-name.png, in the order taken.
// The trade journal's views are also saved as prices.png, ledger.png and
// networth.png.
//
//   QT_QPA_PLATFORM=offscreen [QT_SCALE_FACTOR=1.5]
//   tarnwick-window-shots DATA_FOLDER OUTPUT_FOLDER [LANGUAGE [SEED]]
//
// LANGUAGE is "en" (the default) or a translation's language ("de"). The
// script window_shots.sh takes every language at scales 1, 1.5 and 2.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "bank.h"
#include "economy.h"
#include "gameworld.h"
#include "halloffamewindow.h"
#include "journal.h"
#include "messagebox.h"
#include "resource.h"
#include "services.h"
#include "settings.h"
#include "tarnwickdlg.h"
#include "templatecontrols.h"
#include "tradejournalwindow.h"
#include "trading.h"
#include "translation.h"

namespace {

namespace fs = std::filesystem;

class PlayClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 0;
};

// The real generator, with the next draws forced where a picture needs a
// particular outcome (the kind of an encounter).
class ShotRandom final : public Random {
 public:
  void Seed(std::uint32_t seed) override { inner.Seed(seed); }
  std::uint32_t Next() override {
    if (forced.empty()) return inner.Next();
    const std::uint32_t v = forced.front();
    forced.pop_front();
    return v;
  }
  GameRandom inner;
  std::deque<std::uint32_t> forced;
};

fs::path g_out;
int g_taken = 0;

void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

// Saves `w` as NN-name.png.
void Shoot(QWidget& w, const std::string& name) {
  Settle();
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", ++g_taken);
  const fs::path file = g_out / (prefix + name + ".png");
  if (!w.grab().save(QString::fromStdString(file.string()))) std::fprintf(stderr, "could not save %s\n", file.c_str());
}

// A short name for a file from the start of a text.
std::string Slug(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (s.size() >= 32) break;
    if (std::isalnum(static_cast<unsigned char>(c))) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!s.empty() && s.back() != '-') s += '-';
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  return s;
}

// Boxes as the game shows them (messagebox.cpp), each saved while
// `shooting`; questions are answered Yes / OK.
class ShotPrompter final : public Prompter {
 public:
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override {
    Show(text, caption, icon, QMessageBox::Ok);
  }
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override {
    switch (buttons) {
      case PromptButtons::Ok: Show(text, caption, icon, QMessageBox::Ok); return PromptAnswer::Ok;
      case PromptButtons::OkCancel: Show(text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel); return PromptAnswer::Ok;
      case PromptButtons::YesNo: Show(text, caption, icon, QMessageBox::Yes | QMessageBox::No); return PromptAnswer::Yes;
    }
    return PromptAnswer::Ok;
  }
  bool shooting = false;

 private:
  void Show(const std::string& text, const std::string& caption, PromptIcon icon, QMessageBox::StandardButtons buttons) {
    if (!shooting) return;
    const QMessageBox::Icon shown = icon == PromptIcon::Information ? QMessageBox::Information
                                    : icon == PromptIcon::Warning   ? QMessageBox::Warning
                                    : icon == PromptIcon::Question  ? QMessageBox::Question
                                                                    : QMessageBox::NoIcon;
    QMessageBox box(shown, QString::fromUtf8(caption.empty() ? kStandardCaption : caption.c_str()),
                    QString::fromUtf8(text.c_str()), buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.show();
    Shoot(box, "box-" + Slug(text));
  }
};

void Trade(GameWorld& w, Prompter& p) {
  const Location& here = w.locations[w.currentLocation];
  for (int line = w.inventoryCount - 1; line >= 0; --line) {
    const ItemRecord& held = w.inventory[line];
    for (int j = 0; j < here.itemCount; ++j)
      if (std::string(here.items[j].name) == held.name && here.items[j].price > held.price) {
        if (SellCommand(w, line, p)) ConfirmSell(w, std::to_string(held.quantity), p);
        break;
      }
  }
  int best = -1;
  double bestRatio = 2;
  for (int j = 0; j < here.itemCount; ++j) {
    const ItemRecord& m = here.items[j];
    if (m.maxPrice <= m.minPrice || m.quantity < 5) continue;
    const double ratio = double(m.price - m.minPrice) / (m.maxPrice - m.minPrice);
    if (ratio < bestRatio) bestRatio = ratio, best = j;
  }
  if (best >= 0 && bestRatio < 0.4 && BuyCommand(w, best, p)) ConfirmBuy(w, "5", p);
}

// Three game days of the trader's play on g_world.
void PlayThreeDays(PlayClock& clock, Random& random, Prompter& prompter, EconomyMarkers& markers) {
  GameWorld& world = g_world;
  EconomyView view;
  const int places = world.locationCount;
  for (int second = 1; second <= 3 * 3600; ++second) {
    clock.now = second * 1000;
    EconomyTick(world, clock.now, random, markers, view);
    if (second % 180 == 0) {
      world.currentLocation = (world.currentLocation + 1 + static_cast<int>(random.Next() % 2)) % places;
      clock.now += 1;
      EconomyTick(world, clock.now, random, markers, view);
      Trade(world, prompter);
    }
    if (second % 1200 == 0 && world.cash > 2000) Deposit(world, "1000", prompter);
  }
  std::printf("events %zu, price samples %zu, worth samples %zu, cash %d, bank %d, debt %d\n",
              g_journal.ledger.Events().size(), g_journal.prices.SampleCount(), g_journal.ledger.Worth().size(),
              world.cash, world.bankBalance, world.debt);
}

class ShotWindow : public CTarnwickDlg {
 public:
  using CTarnwickDlg::OnCommand;
};

int PlaceNamed(const char* name) {
  for (int i = 0; i < g_world.locationCount; ++i)
    if (std::string(g_world.locations[i].name) == name) return i;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_FOLDER [LANGUAGE [SEED]]\n", argv[0]);
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]);
  g_out = fs::absolute(argv[2]);
  const QString language = QString::fromLocal8Bit(argc > 3 ? argv[3] : "en");
  const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 7u;
  char work[] = "/tmp/tarnwick-shots-XXXXXX";
  if (!mkdtemp(work) || chdir(work) != 0) return 2;
  fs::copy(data, "data", fs::copy_options::recursive);
  fs::create_directories(g_out);
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setStyle(MakeGameStyle());
  if (!tarnwick::ui::UseLanguage(language, {QStringLiteral(TARNWICK_QM_DIR)})) {
    std::fprintf(stderr, "no translation for %s in %s\n", argv[3], TARNWICK_QM_DIR);
    return 2;
  }
  PlayClock clock;
  ShotRandom random;
  ShotPrompter prompter;
  ScopedServices services(&clock, &random, &prompter);
  g_world.journal = &g_journal;
  ini_Warning = 0;
  ini_UpdateCheck = 0;

  // Ten finished games, one with a nickname as long as the list shows.
  {
    std::ofstream fame("halloffame.csv");
    fame << "nickname,score,rank,days,date\n";
    const char* names[] = {"Wilhelmina-Wolkenkratzer-Wunderwald", "ace", "Bea", "Carl", "dora", "Ede", "Fritzi",
                           "Gus", "Hanne", "Ivo"};
    for (int i = 0; i < 10; ++i)
      fame << names[i] << ',' << 2147483647 / (i + 1) - i * 7 << ',' << 5 - i / 2 << ',' << 365 - i * 30
           << ",2026-0" << 1 + i % 9 << "-1" << i << '\n';
  }

  ShotWindow window;
  // Every dialog the window runs is shown, saved and played by `play` (a
  // dialog without one is closed with its result as it stands).
  std::function<void(TemplateDialog&)> play;
  TemplateDialog::modalRunner = [&](TemplateDialog& d) {
    d.show();
    Shoot(d, Slug(d.windowTitle().toStdString()));
    if (play) play(d);
    d.hide();
    return d.result();
  };
  prompter.shooting = true;
  play = [](TemplateDialog& d) {
    d.SetText(IDC_NICKNAME_EDIT, QStringLiteral("Wilhelmina"));
    d.Press(IDOK);
  };
  if (!window.OnInitDialog()) return 1;
  play = nullptr;
  prompter.shooting = false;
  random.Seed(seed);
  PlayThreeDays(clock, random, prompter, window.Markers());
  if (!g_world.SaveProfile("Wilhelmina").ok) std::fprintf(stderr, "could not save the profile\n");
  prompter.shooting = true;

  window.show();
  window.RefreshAll();
  // A tick of the window's own, as the next event brings: the day label
  // and the news line.
  clock.now += 1000;
  window.UpdateEconomy();
  auto* places = window.ControlAs<QComboBox>(IDC_LOCATION);
  for (const char* place : {"Saltmarsh Docks", "The Sluice", "Rustgate Yards", "Lighthouse Point"}) {
    places->setCurrentIndex(PlaceNamed(place));
    window.ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(0);
    Shoot(window, "main-" + Slug(place));
  }
  for (QAction* menu : window.MenuBar()->actions()) {
    if (!menu->menu()) continue;
    menu->menu()->popup(window.MenuBar()->mapToGlobal(window.MenuBar()->actionGeometry(menu).bottomLeft()));
    Shoot(*menu->menu(), "menu-" + Slug(menu->text().toStdString()));
    menu->menu()->hide();
  }

  // The trade: buy one of the first good with room made for it, sell it
  // again.
  const int carried = g_world.unitsCarried;
  g_world.unitsCarried = 0;
  window.ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(0);
  play = [](TemplateDialog& d) {
    d.SetText(IDC_QUANTITY, QStringLiteral("1"));
    d.Press(IDOK);
  };
  window.OnBuyItem();
  window.ControlAs<QListWidget>(IDC_INV_NAMES)->setCurrentRow(g_world.inventoryCount - 1);
  play = [](TemplateDialog& d) {
    d.SetText(IDC_QUANTITY, QStringLiteral("1"));
    d.Press(IDC_SELL_OK);
  };
  window.OnSellItem();
  g_world.unitsCarried = carried;
  play = nullptr;
  window.OnUseItem();
  window.ControlAs<QListWidget>(IDC_INV_NAMES)->setCurrentRow(-1);
  window.OnUseItem();
  g_world.cash += 10000;
  window.OnPowerupInfo(IDC_INFO_ATHLETIC);
  window.OnBuyPowerup(IDC_BUY_KEVLAR);
  window.SetPowerupControls();
  play = [](TemplateDialog& d) {
    d.SetText(IDC_BANK_AMOUNT, QStringLiteral("100"));
    d.Press(IDC_BANK_DEPOSIT);
    Shoot(d, "bank-after-deposit");
  };
  window.OnCommand(ID_ACTIONS_BANK);
  play = nullptr;
  window.OnCommand(ID_GAME_SETTINGS);
  window.OnCommand(ID_STATISTICS_VIEW);
  window.OnCommand(ID_HELP_ABOUT);

  // Each kind of encounter, and a fight in the last one.
  for (std::uint32_t kind = 0; kind < 5; ++kind) {
    random.forced = {kind};
    play = [kind](TemplateDialog& d) {
      if (kind == 4) {
        d.Press(IDC_INCIDENT_FIGHT);
        Shoot(d, "incident-after-fight");
        if (d.isVisible()) d.Press(IDC_INCIDENT_SURRENDER);
      }
    };
    window.ShowIncidentDialog();
  }
  play = nullptr;

  window.OnCommand(ID_STATISTICS_HALLOFFAME);
  Shoot(*window.HallOfFameView(), "hall-of-fame");

  window.OnCommand(ID_STATISTICS_JOURNAL);
  TradeJournalWindow& journal = *window.JournalWindow();
  const char* views[] = {"prices", "ledger", "networth"};
  for (int v = 0; v < 3; ++v) {
    journal.Tabs()->setCurrentIndex(v);
    if (v == TradeJournalWindow::LedgerView) journal.LedgerTable()->scrollToBottom();
    Settle();
    Shoot(journal, std::string("journal-") + views[v]);
    journal.grab().save(QString::fromStdString((g_out / (std::string(views[v]) + ".png")).string()));
  }

  // The game's own questions.
  play = [](TemplateDialog& d) { d.Press(IDCANCEL); };
  window.OnCommand(ID_GAME_LOADGAME);
  window.OnCommand(ID_GAME_NEWGAME);
  play = nullptr;
  TemplateDialog::modalRunner = nullptr;
  fs::remove_all(work);
  std::printf("%d pictures in %s\n", g_taken, g_out.c_str());
  return 0;
}
