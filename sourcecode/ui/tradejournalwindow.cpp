#include "tradejournalwindow.h"

#include <QAbstractTableModel>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "economy.h"
#include "fileio.h"
#include "gameworld.h"
#include "journal.h"
#include "services.h"
#include "translate.h"
#include "windowplacement.h"

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What the item column shows: a powerup by the name the rest of the game
// gives it in the player's language, goods by their names from the data
// files (the journal's files keep the English names).
QString ItemName(const Ledger& ledger, const LedgerEvent& e) {
  const std::string name(ledger.Name(e.item));
  return e.kind == LedgerKind::Powerup ? QString::fromUtf8(tarnwick::Tr("Rules", name.c_str())) : Q(name);
}

QString Money(std::int64_t v) {
  const QString digits = QString::number(v < 0 ? -v : v);
  return v < 0 ? QStringLiteral("-$") + digits : QStringLiteral("$") + digits;
}

// "Day 3 @1234": the game time as the day display shows it.
QString TimeText(int gameTimeMs) {
  return TradeJournalWindow::tr("Day %1 @%2").arg(DayOfGameTime(gameTimeMs)).arg(BeatOfGameTime(gameTimeMs));
}

QString KindText(LedgerKind kind) {
  switch (kind) {
    case LedgerKind::Buy: return TradeJournalWindow::tr("Buy");
    case LedgerKind::Sell: return TradeJournalWindow::tr("Sell");
    case LedgerKind::Use: return TradeJournalWindow::tr("Use");
    case LedgerKind::Drop: return TradeJournalWindow::tr("Drop");
    case LedgerKind::Powerup: return TradeJournalWindow::tr("Powerup");
    case LedgerKind::Deposit: return TradeJournalWindow::tr("Deposit");
    case LedgerKind::Withdraw: return TradeJournalWindow::tr("Withdrawal");
    case LedgerKind::Loan: return TradeJournalWindow::tr("Loan");
    case LedgerKind::Repay: return TradeJournalWindow::tr("Repayment");
    case LedgerKind::Interest: return TradeJournalWindow::tr("Interest");
    case LedgerKind::LoanInterest: return TradeJournalWindow::tr("Loan interest");
    case LedgerKind::Fee: return TradeJournalWindow::tr("Fee");
    case LedgerKind::Bribe: return TradeJournalWindow::tr("Bribe");
    case LedgerKind::Surrender: return TradeJournalWindow::tr("Surrender");
  }
  return {};
}

bool IsInterest(LedgerKind k) { return k == LedgerKind::Interest || k == LedgerKind::LoanInterest; }

// What an interest row sums: the interest of up to ten minutes of play from
// its time on (the row grows until they are over).
QString InterestText(int fromMs) {
  return TradeJournalWindow::tr("interest, %1 minutes from @%2")
      .arg(Ledger::kInterestWindowMs / 60'000)
      .arg(BeatOfGameTime(fromMs));
}

bool HasCost(LedgerKind k) { return k == LedgerKind::Sell || k == LedgerKind::Use || k == LedgerKind::Drop; }

// The x axis: minutes of play for a short game, game days (counted from 0,
// as the day display does) for a longer one.
struct TimeScale {
  bool days = false;
  double X(int gameTimeMs) const { return days ? gameTimeMs / 3'600'000.0 : gameTimeMs / 60'000.0; }
  QString Title() const { return days ? TradeJournalWindow::tr("Day") : TradeJournalWindow::tr("Minutes of play"); }
};
TimeScale ScaleFor(int lastMs) { return {lastMs >= 2 * 3'600'000}; }

// At most about 2 x kBuckets points: of every bucket of consecutive points
// its first, lowest, highest and last survive (in order), so every step and
// spike of the line stays visible.
constexpr int kBuckets = 600;
QList<QPointF> Decimated(const QList<QPointF>& points) {
  if (points.size() <= 4 * kBuckets) return points;
  QList<QPointF> out;
  out.reserve(4 * kBuckets + 2);
  const qsizetype per = (points.size() + kBuckets - 1) / kBuckets;
  for (qsizetype b = 0; b < points.size(); b += per) {
    const qsizetype e = std::min(points.size(), b + per);
    qsizetype lo = b, hi = b;
    for (qsizetype i = b; i < e; ++i) {
      if (points[i].y() < points[lo].y()) lo = i;
      if (points[i].y() > points[hi].y()) hi = i;
    }
    qsizetype keep[4] = {b, std::min(lo, hi), std::max(lo, hi), e - 1};
    for (int k = 0; k < 4; ++k)
      if (k == 0 || keep[k] != keep[k - 1]) out.push_back(points[keep[k]]);
  }
  return out;
}

void ClearChart(QChart* chart) {
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
}

// Sets the ranges of a chart's two axes, with x ticks on round values (1, 2
// or 5 times a power of ten, at most 8 of them).
void SetRanges(QChart* chart, double x0, double x1, double y0, double y1, const QString& xTitle) {
  auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
  auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
  if (!x || !y) return;
  if (x1 <= x0) x1 = x0 + 1;
  if (y1 <= y0) y1 = y0 + 1;
  double step = std::pow(10.0, std::floor(std::log10((x1 - x0) / 8)));
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if ((x1 - x0) / (step * f) <= 8) {
      step *= f;
      break;
    }
  x->setTickInterval(step);
  x->setRange(x0, x1);
  x->setTitleText(xTitle);
  y->setRange(y0, y1);
  y->applyNiceNumbers();
}

void AttachAxes(QChart* chart, double x0, double x1, double y0, double y1, const QString& xTitle,
                const QString& yTitle) {
  auto* x = new QValueAxis(chart);
  auto* y = new QValueAxis(chart);
  x->setTickType(QValueAxis::TicksDynamic);
  x->setTickAnchor(0);
  x->setLabelFormat(QStringLiteral("%g"));
  y->setLabelFormat(QStringLiteral("%d"));
  y->setTitleText(yTitle);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  SetRanges(chart, x0, x1, y0, y1, xTitle);
}

QTableWidget* NewTable(const QStringList& headers) {
  auto* t = new QTableWidget(0, static_cast<int>(headers.size()));
  t->setHorizontalHeaderLabels(headers);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setAlternatingRowColors(true);
  t->setWordWrap(false);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

QTableWidgetItem* Cell(const QString& text, bool number = false) {
  auto* item = new QTableWidgetItem(text);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// Makes every column of `view` at least as wide as what it shows in sight
// (a live update brings longer numbers); a column is never made narrower,
// so the player's own widths stay. The last column stretches anyway.
void WidenColumns(QTableView* view) {
  QHeaderView* header = view->horizontalHeader();
  const int last = header->count() - 1;
  for (int c = 0; c < last; ++c) {
    const int needed =
        std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), header->sectionSizeHint(c));
    if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
  }
}

// The width column `c` of `view` needs for what it shows in sight and its
// header.
int ColumnNeed(QTableView* view, int c) {
  return std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), view->horizontalHeader()->sectionSizeHint(c));
}

// Fits the last column, stretched to fill the table, to what it shows: the
// width it falls back to where the table is too narrow to stretch it (the
// header's default size otherwise, which may be more than it needs).
void FitLastColumn(QTableView* view) {
  QHeaderView* header = view->horizontalHeader();
  const int last = header->count() - 1;
  header->setStretchLastSection(false);
  header->resizeSection(last, ColumnNeed(view, last));
  header->setStretchLastSection(true);
}

// The width `view` needs to show every column whole: each column as it
// needs, the frame, and room for a vertical scroll bar (rows come as the
// game goes on).
int NeededWidth(QTableView* view) {
  int width = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  for (int c = 0; c < view->horizontalHeader()->count(); ++c) width += ColumnNeed(view, c);
  return width;
}

// A place's colour in the price chart: the same every time the place shows,
// whatever the other lines (from its place in the world's list of locations,
// or from its name where the world does not have it).
QColor PlaceColour(const GameWorld& world, const QString& place) {
  static const QColor kColours[] = {
      QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),  QColor(214, 39, 40),
      QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
      QColor(188, 189, 34), QColor(23, 190, 207),
  };
  constexpr int kCount = static_cast<int>(std::size(kColours));
  const QByteArray name = place.toUtf8();
  for (int i = 0; i < CountWithin(world.locationCount, kMaxLocations); ++i)
    if (name == world.locations[i].name) return kColours[i % kCount];
  return kColours[qHash(place) % kCount];
}

// Keeps the scroll positions of a view across a refill.
class KeptScroll {
 public:
  explicit KeptScroll(QAbstractScrollArea* a)
      : area_(a), x_(a->horizontalScrollBar()->value()), y_(a->verticalScrollBar()->value()) {}
  ~KeptScroll() {
    area_->horizontalScrollBar()->setValue(x_);
    area_->verticalScrollBar()->setValue(y_);
  }
  KeptScroll(const KeptScroll&) = delete;
  KeptScroll& operator=(const KeptScroll&) = delete;

 private:
  QAbstractScrollArea* area_;
  int x_, y_;
};

}  // namespace

// The ledger's events, one row each, oldest first. Qt::UserRole holds the
// value a column sorts by.
class LedgerTableModel : public QAbstractTableModel {
 public:
  enum Column { Time, Location, Kind, Item, Units, Price, Cash, Bank, Debt, Cost, Profit, ColumnCount };

  explicit LedgerTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(events_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case Time: return TradeJournalWindow::tr("Time");
      case Location: return TradeJournalWindow::tr("Location");
      case Kind: return TradeJournalWindow::tr("Kind");
      case Item: return TradeJournalWindow::tr("Item");
      case Units: return TradeJournalWindow::tr("Units");
      case Price: return TradeJournalWindow::tr("Price");
      case Cash: return TradeJournalWindow::tr("Cash");
      case Bank: return TradeJournalWindow::tr("Bank");
      case Debt: return TradeJournalWindow::tr("Debt");
      case Cost: return TradeJournalWindow::tr("Cost");
      case Profit: return TradeJournalWindow::tr("Profit");
      default: return {};
    }
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LedgerEvent& e = events_[static_cast<std::size_t>(index.row())];
    const int c = index.column();
    if (role == Qt::TextAlignmentRole)
      return c >= Units ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::UserRole) {
      switch (c) {
        case Time: return QVariant::fromValue<qlonglong>(qlonglong{e.timeMs} * kMaxEvents + index.row());
        case Location: return Q(ledger_->Name(e.location));
        case Kind: return KindText(e.kind);
        case Item: return ItemName(*ledger_, e);
        case Units: return e.quantity;
        case Price: return e.price;
        case Cash: return QVariant::fromValue<qlonglong>(e.cash);
        case Bank: return QVariant::fromValue<qlonglong>(e.bank);
        case Debt: return QVariant::fromValue<qlonglong>(e.debt);
        case Cost: return QVariant::fromValue<qlonglong>(e.cost);
        case Profit: return QVariant::fromValue<qlonglong>(e.profit);
        default: return {};
      }
    }
    if (role != Qt::DisplayRole) return {};
    switch (c) {
      case Time: return TimeText(e.timeMs);
      case Location: return Q(ledger_->Name(e.location));
      case Kind: return KindText(e.kind);
      case Item: return IsInterest(e.kind) ? InterestText(e.timeMs) : ItemName(*ledger_, e);
      case Units: return e.quantity ? QString::number(e.quantity) : QString();
      case Price: return e.price ? Money(e.price) : QString();
      case Cash: return e.cash ? Money(e.cash) : QString();
      case Bank: return e.bank ? Money(e.bank) : QString();
      case Debt: return e.debt ? Money(e.debt) : QString();
      case Cost: return HasCost(e.kind) ? Money(e.cost) : QString();
      case Profit: return HasCost(e.kind) ? Money(e.profit) : QString();
      default: return {};
    }
  }

  // Takes the ledger's events: rows that changed are reported as changed and
  // new rows as inserted, so the view keeps its sort, selection and scroll;
  // when old events were dropped from the front, the model is reset.
  void Update(const Ledger& ledger) {
    ledger_ = &ledger;
    const std::vector<LedgerEvent>& now = ledger.Events();
    const std::size_t common = std::min(now.size(), events_.size());
    bool prefix = now.size() >= events_.size();
    // An event dropped from the front shows as the first rows all differing.
    if (prefix && common > 0 && !Same(events_.front(), now.front())) prefix = false;
    if (!prefix) {
      beginResetModel();
      events_ = now;
      endResetModel();
      return;
    }
    for (std::size_t i = 0; i < common; ++i) {
      if (Same(events_[i], now[i])) continue;
      events_[i] = now[i];
      const int row = static_cast<int>(i);
      emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    if (now.size() > common) {
      beginInsertRows({}, static_cast<int>(common), static_cast<int>(now.size()) - 1);
      events_.insert(events_.end(), now.begin() + static_cast<std::ptrdiff_t>(common), now.end());
      endInsertRows();
    }
  }

 private:
  static constexpr qlonglong kMaxEvents = static_cast<qlonglong>(Ledger::kMaxEvents);
  static bool Same(const LedgerEvent& a, const LedgerEvent& b) {
    return a.timeMs == b.timeMs && a.kind == b.kind && a.location == b.location && a.item == b.item &&
           a.quantity == b.quantity && a.price == b.price && a.paid == b.paid && a.cash == b.cash &&
           a.bank == b.bank && a.debt == b.debt && a.cost == b.cost && a.profit == b.profit;
  }

  const Ledger* ledger_ = nullptr;
  std::vector<LedgerEvent> events_;
};

TradeJournalWindow::TradeJournalWindow(const Journal& journal, const GameWorld& world, QWidget* parent)
    : QWidget(parent, Qt::Window), journal_(journal), world_(world) {
  setObjectName(QStringLiteral("TradeJournalWindow"));
  setWindowTitle(tr("Trade journal"));
  resize(900, 640);

  tabs_ = new QTabWidget(this);
  auto* prices = new QWidget;
  auto* ledger = new QWidget;
  auto* worth = new QWidget;
  BuildPricesView(prices);
  BuildLedgerView(ledger);
  BuildWorthView(worth);
  tabs_->addTab(prices, tr("Prices"));
  tabs_->addTab(ledger, tr("Ledger"));
  tabs_->addTab(worth, tr("Net worth"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);

  // Only the visible view is drawn; another is drawn when it is shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int view) { RefreshView(view); });
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_->start();
  Refresh();
}

TradeJournalWindow::~TradeJournalWindow() = default;

void TradeJournalWindow::BuildPricesView(QWidget* page) {
  itemBox_ = new QComboBox;
  itemBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* top = new QHBoxLayout;
  auto* label = new QLabel(tr("&Item:"));
  label->setBuddy(itemBox_);
  top->addWidget(label);
  top->addWidget(itemBox_);
  top->addStretch(1);

  priceChart_ = new QChart;
  priceChart_->legend()->setAlignment(Qt::AlignBottom);
  priceChartView_ = new QChartView(priceChart_);
  priceChartView_->setRenderHint(QPainter::Antialiasing);
  priceChartView_->setMinimumHeight(240);

  lastSeen_ = NewTable({tr("Location"), tr("Last price"), tr("Changed"), tr("Seen")});

  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(priceChartView_);
  split->addWidget(lastSeen_);
  split->setSizes({3000, 1000});

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top);
  layout->addWidget(split, 1);

  connect(itemBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (itemBox_->currentText() != shownItem_) RefreshPrices();
  });
}

void TradeJournalWindow::BuildLedgerView(QWidget* page) {
  ledgerModel_ = new LedgerTableModel(this);
  ledgerSorted_ = new QSortFilterProxyModel(this);
  ledgerSorted_->setSourceModel(ledgerModel_);
  ledgerSorted_->setSortRole(Qt::UserRole);
  ledgerSorted_->setDynamicSortFilter(true);
  ledgerView_ = new QTableView;
  ledgerView_->setModel(ledgerSorted_);
  ledgerView_->setSortingEnabled(true);
  ledgerView_->sortByColumn(LedgerTableModel::Time, Qt::AscendingOrder);
  ledgerView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ledgerView_->setAlternatingRowColors(true);
  ledgerView_->setWordWrap(false);
  ledgerView_->horizontalHeader()->setResizeContentsPrecision(0);  // fit columns to the rows in sight
  ledgerView_->verticalHeader()->hide();
  ledgerView_->verticalHeader()->setDefaultSectionSize(ledgerView_->fontMetrics().height() + 6);
  ledgerView_->horizontalHeader()->setStretchLastSection(true);

  itemTotals_ = NewTable({tr("Item"), tr("Bought"), tr("Sold"), tr("Spent"), tr("Proceeds"), tr("Profit")});
  locationTotals_ = NewTable({tr("Location"), tr("Spent"), tr("Proceeds"), tr("Profit"), tr("Other cash")});
  totals_ = new QSplitter(Qt::Horizontal);
  auto* totals = totals_;
  totals->addWidget(itemTotals_);
  totals->addWidget(locationTotals_);
  totals->setSizes({5500, 4500});

  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(ledgerView_);
  split->addWidget(totals);
  split->setSizes({3000, 2000});

  totalsLabel_ = new QLabel;
  exportButton_ = new QPushButton(tr("Export to CSV..."));
  connect(exportButton_, &QPushButton::clicked, this, [this] { OnExport(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(totalsLabel_, 1);
  bottom->addWidget(exportButton_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(split, 1);
  layout->addLayout(bottom);
}

void TradeJournalWindow::BuildWorthView(QWidget* page) {
  worthChart_ = new QChart;
  worthChart_->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(worthChart_);
  view->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(view);
}

void TradeJournalWindow::Refresh() {
  RefreshView(tabs_->currentIndex());
  if (tabs_->currentIndex() == PricesView) RefreshAges();
}

void TradeJournalWindow::RefreshView(int view) {
  if (view < PricesView || view > WorthView) return;
  // What each view shows: interest grows the ledger at every beat, prices
  // and net worth change at price beats.
  const std::uint64_t revision = view == PricesView  ? journal_.prices.Revision()
                                 : view == LedgerView ? journal_.ledger.Revision()
                                                      : journal_.ledger.WorthRevision();
  if (shown_[view] == revision) return;
  shown_[view] = revision;
  ++redraws_;
  switch (view) {
    case PricesView:
      RefreshItems();
      RefreshPrices();
      break;
    case LedgerView:
      RefreshLedger();
      break;
    case WorthView:
      RefreshWorth();
      break;
  }
}

void TradeJournalWindow::RefreshItems() {
  QStringList items;
  for (const std::string& item : journal_.prices.Items()) items << Q(item);
  QStringList shown;
  for (int i = 0; i < itemBox_->count(); ++i) shown << itemBox_->itemText(i);
  if (items == shown) return;
  const QString chosen = itemBox_->currentText();
  {
    const QSignalBlocker block(itemBox_);
    itemBox_->clear();
    itemBox_->addItems(items);
    const int keep = static_cast<int>(items.indexOf(chosen));
    itemBox_->setCurrentIndex(keep >= 0 ? keep : (items.isEmpty() ? -1 : 0));
  }
}

void TradeJournalWindow::RefreshPrices() {
  const QString item = itemBox_->currentText();
  const bool sameItem = item == shownItem_ && priceChartDrawn_;
  shownItem_ = item;
  priceChartDrawn_ = true;
  const std::string name = item.toStdString();
  const std::vector<PriceSeries> history = journal_.prices.History(name);
  const std::vector<LastSeenPrice> last = journal_.prices.LastSeen(name);

  priceChart_->setTitle(item.isEmpty() ? tr("No prices seen yet") : tr("Prices of %1").arg(item));
  int lastMs = 0;
  for (const LastSeenPrice& p : last) lastMs = std::max(lastMs, p.seenMs);
  for (const PriceSeries& s : history)
    if (!s.samples.empty()) lastMs = std::max(lastMs, s.samples.back().timeMs);
  const TimeScale scale = ScaleFor(lastMs);

  double x0 = 0, x1 = scale.X(lastMs);
  bool anyPoint = false;
  int lo = 0, hi = 0;
  auto extend = [&](double x, int price) {
    if (!anyPoint) x0 = x1 = x, lo = hi = price;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    lo = std::min(lo, price);
    hi = std::max(hi, price);
    anyPoint = true;
  };
  QList<QList<QPointF>> lines;
  QStringList names;
  for (const PriceSeries& s : history) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(s.samples.size()) + 1);
    for (const PriceSample& p : s.samples) {
      points.push_back({scale.X(p.timeMs), double(p.price)});
      extend(points.back().x(), p.price);
    }
    // The last price held at least until the place was last seen.
    for (const LastSeenPrice& p : last)
      if (p.location == s.location && !s.samples.empty() && p.seenMs > s.samples.back().timeMs) {
        points.push_back({scale.X(p.seenMs), double(s.samples.back().price)});
        extend(points.back().x(), s.samples.back().price);
      }
    lines.push_back(Decimated(points));
    names << Q(s.location);
  }

  // Prices seen at one moment only (the first visit): the chart still
  // spans one unit of time, so the band has an area to show.
  if (anyPoint && x1 <= x0) x1 = x0 + 1;

  const PriceBand band = ItemPriceBand(world_, name);
  const bool withBand = band.found && anyPoint;
  if (withBand) {
    lo = std::min(lo, band.minPrice);
    hi = std::max(hi, band.maxPrice);
  }
  const QList<QPointF> upper{{x0, double(band.maxPrice)}, {x1, double(band.maxPrice)}};
  const QList<QPointF> lower{{x0, double(band.minPrice)}, {x1, double(band.minPrice)}};
  const QString bandName = tr("Possible prices ($%1 to $%2)").arg(band.minPrice).arg(band.maxPrice);
  const int margin = std::max(1, (hi - lo) / 20);

  // The same item at the same places: the lines take their new points in
  // place, which costs far less than building the chart again.
  QList<QAbstractSeries*> shown = priceChart_->series();
  bool same = sameItem && anyPoint && shown.size() == names.size() + (withBand ? 1 : 0);
  for (qsizetype i = 0; same && i < names.size(); ++i) same = shown[i + (withBand ? 1 : 0)]->name() == names[i];
  if (same && withBand) same = qobject_cast<QAreaSeries*>(shown[0]) != nullptr;
  if (same) {
    if (withBand) {
      auto* area = static_cast<QAreaSeries*>(shown[0]);
      area->upperSeries()->replace(upper);
      area->lowerSeries()->replace(lower);
      area->setName(bandName);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
      auto* line = static_cast<QLineSeries*>(shown[i + (withBand ? 1 : 0)]);
      line->replace(lines[i]);
      line->setPointsVisible(lines[i].size() <= 2);  // a line of one point shows nothing
    }
    SetRanges(priceChart_, x0, x1, std::max(0, lo - margin), hi + margin, scale.Title());
  } else {
    ClearChart(priceChart_);
    if (withBand) {
      auto* up = new QLineSeries;
      auto* down = new QLineSeries;
      up->append(upper);
      down->append(lower);
      auto* area = new QAreaSeries(up, down);
      up->setParent(area);
      down->setParent(area);
      area->setName(bandName);
      area->setColor(QColor(70, 130, 180, 40));
      area->setBorderColor(QColor(70, 130, 180, 110));
      priceChart_->addSeries(area);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
      auto* line = new QLineSeries;
      line->setName(names[i]);
      line->setColor(PlaceColour(world_, names[i]));
      line->replace(lines[i]);
      line->setPointsVisible(lines[i].size() <= 2);
      priceChart_->addSeries(line);
    }
    if (anyPoint)
      AttachAxes(priceChart_, x0, x1, std::max(0, lo - margin), hi + margin, scale.Title(), tr("Price ($)"));
  }

  {
    KeptScroll keep(lastSeen_);
    lastSeen_->setRowCount(static_cast<int>(last.size()));
    lastSeenMs_.assign(last.size(), {0, 0});
    for (std::size_t i = 0; i < last.size(); ++i) {
      const int row = static_cast<int>(i);
      lastSeen_->setItem(row, 0, Cell(Q(last[i].location)));
      lastSeen_->setItem(row, 1, Cell(Money(last[i].price), true));
      lastSeenMs_[i] = {last[i].changedMs, last[i].seenMs};
    }
    agesMinute_ = -1;
    RefreshAges();
  }
}

void TradeJournalWindow::RefreshAges() {
  const int now = world_.GameTime();
  const int minute = now / 60'000;
  if (minute == agesMinute_) return;
  agesMinute_ = minute;
  // When the price was last seen to change, and when the place was last seen.
  for (std::size_t i = 0; i < lastSeenMs_.size(); ++i) {
    lastSeen_->setItem(static_cast<int>(i), 2, Cell(Q(AgeText(now - lastSeenMs_[i].first))));
    lastSeen_->setItem(static_cast<int>(i), 3, Cell(Q(AgeText(now - lastSeenMs_[i].second))));
  }
  WidenColumns(lastSeen_);
}

void TradeJournalWindow::RefreshLedger() {
  const Ledger& ledger = journal_.ledger;
  ledgerModel_->Update(ledger);
  // Fitted to the first rows, then widened as longer numbers come.
  if (!ledgerSized_ && ledgerModel_->rowCount() > 0) {
    ledgerView_->resizeColumnsToContents();
    FitLastColumn(ledgerView_);
    ledgerSized_ = true;
  }
  WidenColumns(ledgerView_);

  const LedgerTotals totals = ledger.Totals();
  {
    KeptScroll keep(itemTotals_);
    itemTotals_->setRowCount(static_cast<int>(totals.items.size()));
    for (std::size_t i = 0; i < totals.items.size(); ++i) {
      const ItemTotals& t = totals.items[i];
      const int row = static_cast<int>(i);
      itemTotals_->setItem(row, 0, Cell(Q(t.item)));
      itemTotals_->setItem(row, 1, Cell(QString::number(t.unitsBought), true));
      itemTotals_->setItem(row, 2, Cell(QString::number(t.unitsSold), true));
      itemTotals_->setItem(row, 3, Cell(Money(t.spent), true));
      itemTotals_->setItem(row, 4, Cell(Money(t.proceeds), true));
      itemTotals_->setItem(row, 5, Cell(Money(t.profit), true));
    }
  }
  {
    KeptScroll keep(locationTotals_);
    locationTotals_->setRowCount(static_cast<int>(totals.locations.size()));
    for (std::size_t i = 0; i < totals.locations.size(); ++i) {
      const LocationTotals& t = totals.locations[i];
      const int row = static_cast<int>(i);
      locationTotals_->setItem(row, 0, Cell(Q(t.location)));
      locationTotals_->setItem(row, 1, Cell(Money(t.spent), true));
      locationTotals_->setItem(row, 2, Cell(Money(t.proceeds), true));
      locationTotals_->setItem(row, 3, Cell(Money(t.profit), true));
      locationTotals_->setItem(row, 4, Cell(Money(t.other), true));
    }
  }
  if (!totalsSized_ && !totals.items.empty()) {
    // Measured in the style and font the page is shown in.
    tabs_->widget(LedgerView)->ensurePolished();
    for (QTableWidget* table : {itemTotals_, locationTotals_}) {
      table->resizeColumnsToContents();
      FitLastColumn(table);
    }
    // The two tables share the width as their columns need it (the longer
    // words of a translation need more), the window widened where it is too
    // narrow for both (or for the ledger) and the screen has room, so that
    // neither hides a column.
    const int items = NeededWidth(itemTotals_), places = NeededWidth(locationTotals_);
    Widen(std::max(items + places + totals_->handleWidth(), NeededWidth(ledgerView_)));
    totals_->setSizes({items, places});
    totalsSized_ = true;
  }
  WidenColumns(itemTotals_);
  WidenColumns(locationTotals_);
  const KindTotals& interest = totals.kinds[static_cast<int>(LedgerKind::Interest)];
  const KindTotals& loanInterest = totals.kinds[static_cast<int>(LedgerKind::LoanInterest)];
  totalsLabel_->setText(tr("Realised profit: %1   Interest earned: %2   Loan interest: %3   Events: %4")
                            .arg(Money(totals.profit), Money(interest.bank), Money(loanInterest.debt))
                            .arg(ledger.Events().size()));
}

void TradeJournalWindow::Widen(int content) {
  // Around the tables: the window's margins, the frame of the tabs' pane and
  // the ledger page's margins (the page's own geometry may not be laid out
  // yet when it is first shown).
  const QMargins outer = layout()->contentsMargins(), inner = tabs_->widget(LedgerView)->layout()->contentsMargins();
  const int pane = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs_) + 2;
  const int missing = content + outer.left() + outer.right() + inner.left() + inner.right() + pane - width();
  if (missing <= 0 || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QRect frame = frameGeometry();
  QRect wider = frame.adjusted(0, 0, missing, 0);
  if (const QScreen* shown = screen()) wider = windowplacement::Within(wider, shown->availableGeometry());
  resize(width() + wider.width() - frame.width(), height());
  if (isVisible()) move(wider.topLeft());
}

void TradeJournalWindow::RefreshWorth() {
  const std::vector<WorthSample>& samples = journal_.ledger.Worth();
  worthChart_->setTitle(samples.empty() ? tr("No net worth sampled yet") : tr("Net worth"));
  if (samples.empty()) {
    ClearChart(worthChart_);
    return;
  }
  const TimeScale scale = ScaleFor(samples.back().timeMs);
  QList<QPointF> net, withGoods;
  net.reserve(static_cast<qsizetype>(samples.size()));
  withGoods.reserve(static_cast<qsizetype>(samples.size()));
  double lo = 0, hi = 0;
  for (const WorthSample& s : samples) {
    const double x = scale.X(s.timeMs);
    net.push_back({x, double(s.Net())});
    withGoods.push_back({x, double(s.WithGoods())});
    lo = std::min({lo, double(s.Net()), double(s.WithGoods())});
    hi = std::max({hi, double(s.Net()), double(s.WithGoods())});
  }
  const double margin = std::max(1.0, (hi - lo) / 20);
  const double y0 = lo < 0 ? lo - margin : 0, y1 = hi + margin;
  // The two lines take their new points in place once they are drawn.
  const QList<QAbstractSeries*> shown = worthChart_->series();
  if (shown.size() == 2) {
    static_cast<QLineSeries*>(shown[0])->replace(Decimated(withGoods));
    static_cast<QLineSeries*>(shown[1])->replace(Decimated(net));
    SetRanges(worthChart_, net.front().x(), net.back().x(), y0, y1, scale.Title());
    return;
  }
  ClearChart(worthChart_);
  auto* a = new QLineSeries;
  a->setName(tr("Cash + bank - debt"));
  a->replace(Decimated(net));
  auto* b = new QLineSeries;
  b->setName(tr("With the goods at the price paid"));
  b->replace(Decimated(withGoods));
  worthChart_->addSeries(b);
  worthChart_->addSeries(a);
  AttachAxes(worthChart_, net.front().x(), net.back().x(), y0, y1, scale.Title(), tr("Dollars"));
}

bool TradeJournalWindow::ExportTo(const QString& path) {
  std::string why;
  if (tarnwick::fileio::WriteFileAtomic(path.toStdString(), journal_.ledger.FormatExportCsv(), &why)) return true;
  CurrentServices().prompter->Inform(
      tr("The ledger could not be exported: %1.").arg(why.empty() ? path : Q(why)).toStdString(), PromptIcon::Warning,
      tr("Export to CSV").toStdString());
  return false;
}

void TradeJournalWindow::OnExport() {
  // Proposed in the home folder under a name of its own, well away from the
  // profile's ledger.csv, which holds more than the export.
  const QString proposed = QDir::home().filePath(QStringLiteral("tarnwick-ledger.csv"));
  const QString path = QFileDialog::getSaveFileName(this, tr("Export the ledger"), proposed, tr("CSV files (*.csv)"));
  if (!path.isEmpty()) ExportTo(path);
}

void TradeJournalWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes it, as it leaves a dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
