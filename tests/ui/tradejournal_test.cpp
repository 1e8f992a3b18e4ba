// The trade journal window over a scripted game (manual clock, scripted
// draws, the real trading rules), its live refresh, the export, the menu
// entry, and the inventory's best-seen tooltip.
#include <QAreaSeries>
#include <QChart>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>

#include <set>

#include "economy.h"
#include "inventoryhint.h"
#include "journal.h"
#include "items.h"
#include "trading.h"
#include "translation.h"
#include "tradejournalwindow.h"
#include "ui_support.h"

namespace {

// Columns of the ledger table: time, location, kind, item, units, price,
// cash, bank, ...
constexpr int LedgerTableColumnCash = 6;
constexpr int LedgerTableColumnBank = 7;

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

ItemRecord Item(const char* name, int price, int minPrice, int maxPrice) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  r.quantity = 50;
  r.price = price;
  r.minPrice = minPrice;
  r.maxPrice = maxPrice;
  return r;
}

QStringList RowTexts(const QAbstractItemModel* m, int row) {
  QStringList out;
  for (int c = 0; c < m->columnCount(); ++c) out << m->index(row, c).data().toString();
  return out;
}
QStringList RowTexts(const QTableWidget* t, int row) {
  QStringList out;
  for (int c = 0; c < t->columnCount(); ++c) out << (t->item(row, c) ? t->item(row, c)->text() : QString());
  return out;
}
QList<QPointF> Points(QAbstractSeries* s) { return static_cast<QLineSeries*>(s)->points(); }

// Three places; the player starts in the docks with no interest running. The
// game: arrive (1 s), buy 3 Rope at $100 (2 s), a price beat raises Rope by
// $4 everywhere (10 s), sell 2 at the market for $134 (11 s) and 1 in the
// heights for $94 (12 s), back in the docks (13 s).
class TradeJournalTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    w = std::make_unique<GameWorld>();
    w->locationCount = 3;
    Place(0, "Saltmarsh Docks", {Item("Rope", 100, 50, 150), Item("Tar", 20, 10, 40), Item("Xetonine", 60, 30, 90)});
    Place(1, "Fishmarket Row", {Item("Rope", 130, 80, 200), Item("Silk", 300, 200, 400)});
    Place(2, "Crown Heights", {Item("Rope", 90, 60, 170), Item("Silk", 280, 200, 400)});
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    w->health = 100;
    w->originSerial = 1;
    w->journal = &journal;
    ini_Warning = 0;
  }
  void Place(int i, const char* name, std::initializer_list<ItemRecord> items) {
    Location& l = w->locations[i];
    tarnwick::CopyText(l.name, name);
    for (const ItemRecord& r : items) l.items[l.itemCount++] = r;
  }
  // A tick at game second `second`; at a price beat every price moves by
  // `step(item name)` ($ draw 5 leaves it, 9 adds 4), and a rate beat keeps the rates.
  // A new location is arrived at first, as the main window records it when
  // the player travels.
  void TickAt(int second, std::function<int(const std::string&)> draw = nullptr) {
    clock.now = second * 1000;
    journal.Arrive(*w, w->GameTime(clock.now));
    if (second % 10 == 0)
      for (int l = 0; l < w->locationCount; ++l)
        for (int j = 0; j < w->locations[l].itemCount; ++j)
          random.draws.push_back(draw ? static_cast<std::uint32_t>(draw(w->locations[l].items[j].name)) : 5);
    if (second % 5 == 0) random.draws.push_back(2);
    EconomyTick(*w, clock.now, random, markers, view);
  }
  void Buy(int row, int n) {
    ASSERT_TRUE(BuyCommand(*w, row, ui));
    ASSERT_TRUE(ConfirmBuy(*w, std::to_string(n), ui));
  }
  void Sell(int line, int n) {
    ASSERT_TRUE(SellCommand(*w, line, ui));
    ASSERT_TRUE(ConfirmSell(*w, std::to_string(n), ui));
  }
  void PlayTheGame() {
    TickAt(1);
    clock.now = 2000;
    Buy(0, 3);
    TickAt(10, [](const std::string& item) { return item == "Rope" ? 9 : 5; });
    w->currentLocation = 1;
    TickAt(11);
    Sell(0, 2);
    w->currentLocation = 2;
    TickAt(12);
    Sell(0, 1);
    w->currentLocation = 0;
    TickAt(13);
    ASSERT_TRUE(random.draws.empty());
    ui.boxes.clear();  // what the trades told
  }
  std::unique_ptr<TradeJournalWindow> Open() { return std::make_unique<TradeJournalWindow>(journal, *w); }

  std::unique_ptr<GameWorld> w;
  Journal journal;
  EconomyMarkers markers;
  EconomyView view;
};

TEST_F(TradeJournalTest, ThePricesViewChartsEveryPlaceInsideThePriceBand) {
  PlayTheGame();
  auto window = Open();
  ASSERT_EQ(window->Tabs()->currentIndex(), TradeJournalWindow::PricesView);
  QStringList items;
  for (int i = 0; i < window->ItemBox()->count(); ++i) items << window->ItemBox()->itemText(i);
  EXPECT_EQ(items, (QStringList{"Rope", "Silk", "Tar", "Xetonine"}));
  EXPECT_EQ(window->ItemBox()->currentText(), "Rope");

  const QList<QAbstractSeries*> series = window->PriceChart()->series();
  ASSERT_EQ(series.size(), 4);
  // The band: the lowest minPrice and the highest maxPrice of Rope anywhere,
  // over the whole time shown.
  auto* band = qobject_cast<QAreaSeries*>(series[0]);
  ASSERT_NE(band, nullptr);
  const double start = 1000 / 60'000.0, end = 13'000 / 60'000.0;  // minutes of play
  EXPECT_EQ(band->upperSeries()->points(), (QList<QPointF>{{start, 200}, {end, 200}}));
  EXPECT_EQ(band->lowerSeries()->points(), (QList<QPointF>{{start, 50}, {end, 50}}));
  // One line per place, by name; the docks' last price holds until it was
  // last seen there (13 s).
  QStringList names;
  for (int i = 1; i < 4; ++i) names << series[i]->name();
  EXPECT_EQ(names, (QStringList{"Crown Heights", "Fishmarket Row", "Saltmarsh Docks"}));
  EXPECT_EQ(Points(series[1]), (QList<QPointF>{{12 / 60.0, 94}}));
  EXPECT_EQ(Points(series[3]), (QList<QPointF>{{1 / 60.0, 100}, {10 / 60.0, 104}, {13 / 60.0, 104}}));

  const QTableWidget* last = window->LastSeenTable();
  ASSERT_EQ(last->rowCount(), 3);
  // When the price last changed, and when the place was last seen.
  EXPECT_EQ(RowTexts(last, 0), (QStringList{"Crown Heights", "$94", "less than a minute ago", "less than a minute ago"}));
  EXPECT_EQ(RowTexts(last, 2),
            (QStringList{"Saltmarsh Docks", "$104", "less than a minute ago", "less than a minute ago"}));

  // The ages follow the game time although the journal did not change.
  const int redraws = window->Redraws();
  clock.now = 13'000 + 5 * 60'000;
  window->Refresh();
  EXPECT_EQ(window->Redraws(), redraws);
  EXPECT_EQ(last->item(0, 3)->text(), "5 minutes ago");
  EXPECT_EQ(last->item(1, 3)->text(), "5 minutes ago");  // the market, seen at 11 s

  // Each place keeps its colour whatever other places an item was seen at.
  QHash<QString, QColor> colours;
  for (QAbstractSeries* s : series.mid(1)) colours[s->name()] = static_cast<QLineSeries*>(s)->color();
  std::set<QRgb> distinct;
  for (const QColor& c : colours) distinct.insert(c.rgb());
  EXPECT_EQ(distinct.size(), 3u) << "three colours";

  window->ItemBox()->setCurrentText("Silk");
  EXPECT_EQ(window->PriceChart()->series().size(), 3);  // band and two places
  EXPECT_EQ(window->LastSeenTable()->rowCount(), 2);
  for (QAbstractSeries* s : window->PriceChart()->series().mid(1))
    EXPECT_EQ(static_cast<QLineSeries*>(s)->color(), colours.value(s->name())) << s->name().toStdString();
  auto again = Open();
  again->ItemBox()->setCurrentText("Silk");
  for (QAbstractSeries* s : again->PriceChart()->series().mid(1))
    EXPECT_EQ(static_cast<QLineSeries*>(s)->color(), colours.value(s->name())) << s->name().toStdString();
}

// Right after the first arrival every price was seen at one moment: the
// band still covers a minute of the chart, and the one point shows.
TEST_F(TradeJournalTest, PricesSeenOnceStillShowTheBand) {
  TickAt(1);
  auto window = Open();
  const QList<QAbstractSeries*> series = window->PriceChart()->series();
  ASSERT_EQ(series.size(), 2);
  auto* band = qobject_cast<QAreaSeries*>(series[0]);
  ASSERT_NE(band, nullptr);
  const double seen = 1000 / 60'000.0;
  EXPECT_EQ(band->upperSeries()->points(), (QList<QPointF>{{seen, 200}, {seen + 1, 200}}));
  EXPECT_EQ(band->lowerSeries()->points(), (QList<QPointF>{{seen, 50}, {seen + 1, 50}}));
  auto* line = qobject_cast<QLineSeries*>(series[1]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->points(), (QList<QPointF>{{seen, 100}}));
  EXPECT_TRUE(line->pointsVisible());
}

TEST_F(TradeJournalTest, TheLedgerViewListsTheEventsWithTheirTotals) {
  PlayTheGame();
  auto window = Open();
  window->Tabs()->setCurrentIndex(TradeJournalWindow::LedgerView);
  const QAbstractItemModel* m = window->LedgerTable()->model();
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(RowTexts(m, 0), (QStringList{"Day 0 @2", "Saltmarsh Docks", "Buy", "Rope", "3", "$100", "-$300", "", "",
                                         "", ""}));
  EXPECT_EQ(RowTexts(m, 1), (QStringList{"Day 0 @11", "Fishmarket Row", "Sell", "Rope", "2", "$134", "$268", "", "",
                                         "$200", "$68"}));
  EXPECT_EQ(RowTexts(m, 2).last(), "-$6");

  ASSERT_EQ(window->ItemTotalsTable()->rowCount(), 1);
  EXPECT_EQ(RowTexts(window->ItemTotalsTable(), 0), (QStringList{"Rope", "3", "3", "$300", "$362", "$62"}));
  // What earned most first.
  const QTableWidget* places = window->LocationTotalsTable();
  ASSERT_EQ(places->rowCount(), 3);
  EXPECT_EQ(RowTexts(places, 0), (QStringList{"Fishmarket Row", "$0", "$268", "$68", "$0"}));
  EXPECT_EQ(places->item(2, 0)->text(), "Crown Heights");
  EXPECT_TRUE(window->TotalsLabel()->text().startsWith("Realised profit: $62"));
}

// An interest row says what it sums; a live update that brings longer
// numbers widens the columns that show them.
TEST_F(TradeJournalTest, InterestRowsSayWhatTheySumAndColumnsWidenForLongerNumbers) {
  PlayTheGame();
  journal.ledger.AddInterest(LedgerKind::Interest, 146'000, 3);
  journal.ledger.AddInterest(LedgerKind::Interest, 147'000, 2);
  auto window = Open();
  window->show();
  window->Tabs()->setCurrentIndex(TradeJournalWindow::LedgerView);
  QTableView* table = window->LedgerTable();
  const QAbstractItemModel* m = table->model();
  ASSERT_EQ(m->rowCount(), 4);
  EXPECT_EQ(RowTexts(m, 3).mid(0, 4),
            (QStringList{"Day 0 @146", "", "Interest", "interest, 10 minutes from @146"}));
  EXPECT_EQ(RowTexts(m, 3).at(LedgerTableColumnBank), "$5");

  const int cashWidth = table->horizontalHeader()->sectionSize(LedgerTableColumnCash);
  w->cash = 2'000'000'000;
  journal.ledger.Money(*w, LedgerKind::Fee, 200'000, -1'999'999'999, 0, 0);
  window->Refresh();
  ASSERT_EQ(m->rowCount(), 5);
  const int needed = table->fontMetrics().horizontalAdvance(QStringLiteral("-$1999999999"));
  EXPECT_GT(table->horizontalHeader()->sectionSize(LedgerTableColumnCash), cashWidth);
  EXPECT_GE(table->horizontalHeader()->sectionSize(LedgerTableColumnCash), needed);
}

// The two tables of totals share the width as their columns need it, with
// room for a scroll bar, and the window widens for them: a list of goods
// longer than its table hides none of its columns, in English or German.
TEST_F(TradeJournalTest, TheTablesOfTotalsHideNoColumn) {
  Location& docks = w->locations[0];
  for (int i = 0; i < 12; ++i)
    docks.items[docks.itemCount++] = Item(("Tar " + std::to_string(i)).c_str(), 900 + i, 10, 990);
  w->cash = 20000;
  TickAt(1);
  clock.now = 2000;
  for (int row = 3; row < docks.itemCount; ++row) Buy(row, 1);
  ASSERT_FALSE(HasFailure());
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(tarnwick::ui::UseLanguage(QString::fromLatin1(language), {QStringLiteral(TARNWICK_QM_DIR)}));
    auto window = Open();
    window->show();
    window->Tabs()->setCurrentIndex(TradeJournalWindow::LedgerView);
    QApplication::processEvents();
    ASSERT_EQ(window->ItemTotalsTable()->rowCount(), 12);
    ASSERT_TRUE(window->ItemTotalsTable()->verticalScrollBar()->isVisible());
    for (const QTableWidget* totals : {window->ItemTotalsTable(), window->LocationTotalsTable()})
      EXPECT_EQ(totals->horizontalScrollBar()->maximum(), 0)
          << totals->horizontalHeaderItem(0)->text().toStdString() << ": a column is hidden";
  }
  tarnwick::ui::UseLanguage(QStringLiteral("en"), {});
}

// A powerup's row names it as the rest of the game does in the player's
// language; the ledger itself keeps the English name.
TEST_F(TradeJournalTest, APowerupIsNamedInThePlayersLanguage) {
  w->cash = 5000;
  ui.answers = {PromptAnswer::Yes};
  ASSERT_TRUE(BuyPowerup(*w, Powerup::KevlarSuit, ui));
  ASSERT_TRUE(tarnwick::ui::UseLanguage(QStringLiteral("de"), {QStringLiteral(TARNWICK_QM_DIR)}));
  auto window = Open();
  window->Tabs()->setCurrentIndex(TradeJournalWindow::LedgerView);
  const QAbstractItemModel* m = window->LedgerTable()->model();
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_EQ(RowTexts(m, 0).mid(2, 2), (QStringList{"Ausrüstung", "Kevlar-Anzug"}));
  tarnwick::ui::UseLanguage(QStringLiteral("en"), {});
  EXPECT_EQ(journal.ledger.Name(journal.ledger.Events().back().item), "Kevlar Suit");
}

TEST_F(TradeJournalTest, TheNetWorthViewDrawsBothCurves) {
  PlayTheGame();
  auto window = Open();
  window->Tabs()->setCurrentIndex(TradeJournalWindow::WorthView);
  ASSERT_EQ(window->WorthChart()->series().size(), 2);
  EXPECT_EQ(Points(window->WorthChart()->series()[1]).size(), 1);
  TickAt(20);  // a second sample, after the sales, drawn by the live refresh
  window->Refresh();
  const QList<QAbstractSeries*> series = window->WorthChart()->series();
  ASSERT_EQ(series.size(), 2);
  EXPECT_EQ(series[0]->name(), "With the goods at the price paid");
  EXPECT_EQ(series[1]->name(), "Cash + bank - debt");
  // At 10 s: $700 cash + $1000 bank - $800 debt, and the Rope at the $300 it cost.
  EXPECT_EQ(Points(series[1]), (QList<QPointF>{{10 / 60.0, 900}, {20 / 60.0, 1262}}));
  EXPECT_EQ(Points(series[0]), (QList<QPointF>{{10 / 60.0, 1200}, {20 / 60.0, 1262}}));
}

// A long game's curve is thinned for drawing, but no step or spike is lost.
TEST_F(TradeJournalTest, ALongCurveKeepsItsEndsAndItsExtremes) {
  for (int i = 0; i < 8000; ++i) {
    w->cash = 1000 + (i % 7) * 10;
    if (i == 3333) w->cash = 99'999;
    if (i == 6666) w->cash = -5'000;
    journal.ledger.SampleWorth(*w, i * 10'000);
  }
  auto window = Open();
  window->Tabs()->setCurrentIndex(TradeJournalWindow::WorthView);
  const QList<QPointF> net = Points(window->WorthChart()->series()[1]);
  EXPECT_LE(net.size(), 2500);
  double lo = 0, hi = 0;
  for (const QPointF& p : net) lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
  EXPECT_EQ(hi, 99'999 + 1000 - 800);
  EXPECT_EQ(lo, -5'000 + 1000 - 800);
  EXPECT_EQ(net.front().x(), 0);
  EXPECT_EQ(net.back().x(), 7999 * 10'000 / 3'600'000.0);  // game days
  EXPECT_TRUE(std::is_sorted(net.begin(), net.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
}

// The window follows the game once a second: it redraws only when the
// journal changed, and keeps the item chosen, the sort order, the selected
// event and the scroll position.
TEST_F(TradeJournalTest, TheLiveRefreshKeepsWhatThePlayerChose) {
  TickAt(1);
  auto window = Open();
  window->ItemBox()->setCurrentText("Xetonine");
  const int redraws = window->Redraws();
  window->Refresh();
  EXPECT_EQ(window->Redraws(), redraws);  // nothing changed

  clock.now = 2000;
  Buy(0, 3);
  TickAt(10, [](const std::string& item) { return item == "Xetonine" ? 9 : 5; });
  w->currentLocation = 1;
  TickAt(11);  // Silk is new, and comes before Xetonine
  window->Refresh();
  EXPECT_EQ(window->Redraws(), redraws + 1);
  EXPECT_EQ(window->ItemBox()->count(), 4);
  EXPECT_EQ(window->ItemBox()->currentText(), "Xetonine");
  ASSERT_EQ(window->PriceChart()->series().size(), 2);
  EXPECT_EQ(Points(window->PriceChart()->series()[1]).size(), 2);  // the new price at 10 s

  // The ledger sorted by profit, highest first, an event selected, scrolled
  // half-way down; then more events arrive.
  Sell(0, 2);
  for (int i = 0; i < 200; ++i) journal.ledger.Money(*w, LedgerKind::Fee, 12'000 + i, -1, 0, 0);
  window->Tabs()->setCurrentIndex(TradeJournalWindow::LedgerView);
  window->resize(800, 600);
  window->show();
  QTableView* table = window->LedgerTable();
  table->sortByColumn(10, Qt::DescendingOrder);
  ASSERT_EQ(RowTexts(table->model(), 0)[2], "Sell");
  table->selectRow(0);
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
  const int scrolled = table->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);

  w->currentLocation = 1;
  clock.now = 14'000;
  Sell(0, 1);  // a smaller profit: sorted below the first sale
  window->Refresh();
  EXPECT_EQ(table->model()->rowCount(), 203);
  EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 10);
  EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(RowTexts(table->model(), 0)[1], "Fishmarket Row");
  EXPECT_EQ(RowTexts(table->model(), 0)[4], "2");
  EXPECT_EQ(RowTexts(table->model(), 1)[4], "1");
  EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);
  EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
}

TEST_F(TradeJournalTest, TheExportWritesTheLedgerAndARefusalIsTold) {
  PlayTheGame();
  auto window = Open();
  const fs::path out = fs::current_path() / "export.csv";
  ASSERT_TRUE(window->ExportTo(QString::fromStdString(out.string())));
  const std::string csv = ReadBytes(out);
  EXPECT_EQ(csv, journal.ledger.FormatExportCsv());
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "time_ms,kind,location,item,quantity,price,paid,cash,bank,debt,cost,profit");
  EXPECT_NE(csv.find("\n11000,sell,Fishmarket Row,Rope,2,134,"), std::string::npos);
  EXPECT_TRUE(ui.boxes.empty());

  // A link where the file should go is refused and left as it is.
  WriteBytes("elsewhere.txt", "keep me");
  fs::create_symlink(fs::current_path() / "elsewhere.txt", "link.csv");
  EXPECT_FALSE(window->ExportTo(QString::fromStdString((fs::current_path() / "link.csv").string())));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
  EXPECT_EQ(ui.boxes[0].text.rfind("The ledger could not be exported: ", 0), 0u) << ui.boxes[0].text;
  EXPECT_NE(ui.boxes[0].text.find("link.csv\" is a symbolic link"), std::string::npos) << ui.boxes[0].text;
  EXPECT_TRUE(fs::is_symlink("link.csv"));
  EXPECT_EQ(ReadBytes("elsewhere.txt"), "keep me");
}

// The main window: the menu entry opens one window; the inventory's rows
// show the best price seen elsewhere when hovered.
TEST_F(TradeJournalTest, TheMenuOpensOneWindowAndTheInventoryHintsTheBestPrice) {
  auto window = StartMainWindow<ui_testing::TestWindow>();
  g_world.journal = &journal;
  QStringList statistics;
  for (QAction* a : window->MenuBar()->actions())
    if (a->text() == "&Statistics")
      for (QAction* entry : a->menu()->actions()) statistics << entry->text();
  EXPECT_EQ(statistics, (QStringList{"&View Statistics", "&Submit statistics (to the online ranking page)",
                                     "View online statistics", "&Trade journal", "&Hall of fame"}));
  window->OnCommand(ID_STATISTICS_JOURNAL);
  TradeJournalWindow* journalWindow = window->JournalWindow();
  ASSERT_NE(journalWindow, nullptr);
  EXPECT_TRUE(journalWindow->isVisible());
  EXPECT_EQ(journalWindow->windowTitle(), "Trade journal");
  window->OnCommand(ID_STATISTICS_JOURNAL);
  EXPECT_EQ(window->JournalWindow(), journalWindow);
  EXPECT_EQ(window->findChildren<TradeJournalWindow*>().size(), 1);

  // The player holds what location 1 sells, seen there 12 minutes ago; here
  // it is dearer, which does not count.
  const Location& there = g_world.locations[1];
  ui_testing::SetItem(g_world.inventory[0], there.items[0].name, 2, 10, 1, 100, "goods");
  g_world.inventoryCount = 1;
  const int now = g_world.GameTime();
  journal.prices.Observe(g_world, 1, now);
  clock.now += 12 * 60'000;
  window->RefreshInventory();
  const std::string expected = tarnwick::Format("Best seen: $%d at %s, 12 minutes ago", there.items[0].price, there.name);
  EXPECT_EQ(InventoryTip(g_world, journal, 0).toStdString(), expected);
  EXPECT_TRUE(InventoryTip(g_world, journal, 1).isEmpty());

  window->show();
  for (int id : {IDC_INV_NAMES, IDC_INV_PRICE}) {
    auto* list = window->ControlAs<QListWidget>(id);
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), expected);
    QToolTip::hideText();
  }
  g_world.journal = nullptr;
}

}  // namespace
