// Pictures of the trade journal window over a played game, for looking at
// the window and for the manual. A new game from the data folder is played
// by the rules with the real generator for three game days: every three
// minutes of play the trader moves on, sells what fetches more than it cost
// and buys five of the goods priced lowest against their range, and puts
// money in the bank now and then. Then the window is shown and each view is
// saved as prices.png, ledger.png and networth.png.
//
//   xvfb-run -a tarnwick-journal-shots DATA_FOLDER OUTPUT_FOLDER [SEED]
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bank.h"
#include "economy.h"
#include "gameworld.h"
#include "journal.h"
#include "services.h"
#include "settings.h"
#include "tradejournalwindow.h"
#include "trading.h"

namespace {

class PlayClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 0;
};

class QuietPrompter final : public Prompter {
 public:
  void Inform(const std::string&, PromptIcon, const std::string&) override {}
  PromptAnswer Ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override {
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_FOLDER [SEED]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path data = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 7u;
  char work[] = "/tmp/tarnwick-shots-XXXXXX";
  if (!mkdtemp(work) || chdir(work) != 0) return 2;
  fs::copy(data, "data", fs::copy_options::recursive);
  fs::create_directories(out);

  QApplication app(argc, argv);
  PlayClock clock;
  GameRandom random;
  random.Seed(seed);
  QuietPrompter prompter;
  ScopedServices services(&clock, &random, &prompter);
  ini_Warning = 0;

  static GameWorld world;
  world.NewGame();
  world.journal = &g_journal;
  EconomyMarkers markers;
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

  TradeJournalWindow window(g_journal, world);
  window.show();
  const char* names[] = {"prices.png", "ledger.png", "networth.png"};
  for (int v = 0; v < 3; ++v) {
    window.Tabs()->setCurrentIndex(v);
    if (v == TradeJournalWindow::LedgerView) window.LedgerTable()->scrollToBottom();
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    if (!window.grab().save(QString::fromStdString((out / names[v]).string()))) return 1;
  }
  fs::remove_all(work);
  return 0;
}
