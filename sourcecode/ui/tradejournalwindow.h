// The "Trade journal" window: what the journal remembers of the running game,
// in three views. Prices: one item's prices over game time, one line per
// location, inside the band of its possible prices, and the last price seen
// at every location. Ledger: the money events as a sortable table with the
// totals per item and per location, and an export to CSV. Net worth: cash +
// bank - debt, and the same with the goods at what they cost.
//
// The window is not modal and follows the game while it is open: once a
// second it compares the journal's revision with the one it shows and
// redraws the visible view only when it moved, keeping the chosen item, the
// sort order, the selection and the scroll positions.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "ledger.h"

class GameWorld;
class Journal;
class QChart;
class QChartView;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class LedgerTableModel;

class TradeJournalWindow : public QWidget {
  Q_OBJECT
 public:
  enum View { PricesView = 0, LedgerView = 1, WorthView = 2 };

  TradeJournalWindow(const Journal& journal, const GameWorld& world, QWidget* parent = nullptr);
  ~TradeJournalWindow() override;

  // Brings the views up to date with the journal when it changed (the timer
  // calls it once a second); the ages of the last seen prices follow the
  // game time.
  void Refresh();
  // Writes the ledger's events to `path` as CSV; a failure is told to the
  // player. True when the file was written.
  bool ExportTo(const QString& path);
  // Asks where to write the ledger, then exports it.
  void OnExport();

  // --- What a test reads ----------------------------------------------------------
  QTabWidget* Tabs() const { return tabs_; }
  QComboBox* ItemBox() const { return itemBox_; }
  QChart* PriceChart() const { return priceChart_; }
  QTableWidget* LastSeenTable() const { return lastSeen_; }
  QTableView* LedgerTable() const { return ledgerView_; }
  QTableWidget* ItemTotalsTable() const { return itemTotals_; }
  QTableWidget* LocationTotalsTable() const { return locationTotals_; }
  QLabel* TotalsLabel() const { return totalsLabel_; }
  QChart* WorthChart() const { return worthChart_; }
  int Redraws() const { return redraws_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildPricesView(QWidget* page);
  void BuildLedgerView(QWidget* page);
  void BuildWorthView(QWidget* page);
  void RefreshView(int view);
  void RefreshPrices();
  void RefreshItems();
  void RefreshAges();
  void RefreshLedger();
  void RefreshWorth();
  // Makes the window wide enough for `content` pixels of tables side by side
  // in the ledger view, as far as its screen has room.
  void Widen(int content);

  const Journal& journal_;
  const GameWorld& world_;
  QTabWidget* tabs_ = nullptr;
  QTimer* timer_ = nullptr;

  QComboBox* itemBox_ = nullptr;
  QChart* priceChart_ = nullptr;
  QChartView* priceChartView_ = nullptr;
  QTableWidget* lastSeen_ = nullptr;
  std::vector<std::pair<int, int>> lastSeenMs_;  // per row of lastSeen_: when changed, when seen
  int agesMinute_ = -1;          // the minute of play the ages were written for

  LedgerTableModel* ledgerModel_ = nullptr;
  QSortFilterProxyModel* ledgerSorted_ = nullptr;
  QTableView* ledgerView_ = nullptr;
  QTableWidget* itemTotals_ = nullptr;
  QTableWidget* locationTotals_ = nullptr;
  QSplitter* totals_ = nullptr;  // the two tables of totals, side by side
  QLabel* totalsLabel_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  bool ledgerSized_ = false, totalsSized_ = false;  // columns fitted to the first rows

  QChart* worthChart_ = nullptr;

  // The revision of what each view shows, as drawn (a view never drawn holds none).
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::uint64_t shown_[3] = {kNever, kNever, kNever};
  QString shownItem_;
  bool priceChartDrawn_ = false;
  int redraws_ = 0;
};
