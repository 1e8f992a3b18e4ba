/*
 * Fills a read-only table from a hall of fame, one row per entry in the order given, with one
 * label for an empty list and another for a notice. The constructor builds the widgets and sizes
 * the window. ShowList can be called repeatedly: each call replaces the rows, the highlight and
 * the notice together.
 */
#include "halloffamewindow.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "halloffame.h"
#include "standing.h"
#include "translate.h"

namespace {

// The header labels and the cells in ShowList are filled by position, so both must follow this
// order. kColumns stays last because it serves as the column count.
enum Column { kPlace, kNickname, kScore, kRank, kDays, kDate, kColumns };

}  // namespace

HallOfFameWindow::HallOfFameWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), table_(new QTableWidget(0, kColumns, this)), empty_(new QLabel(this)),
      notice_(new QLabel(this)) {
  setWindowTitle(tr("Hall of fame"));
  setObjectName(QStringLiteral("HallOfFameWindow"));
  table_->setHorizontalHeaderLabels(
      {tr("Place"), tr("Nickname"), tr("Score"), tr("Rank"), tr("Days"), tr("Date")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // With no focus on the table, key presses go to the window, whose keyPressEvent handles Escape.
  table_->setFocusPolicy(Qt::NoFocus);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kNickname, QHeaderView::Stretch);
  empty_->setText(tr("No game has been finished in this game folder yet."));
  notice_->setWordWrap(true);
  notice_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(empty_);
  layout->addWidget(notice_);
  // Compact rows, and room for the whole ten without scrolling.
  const int rowHeight = fontMetrics().height() + 8;
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(rowHeight);
  const QMargins margins = layout->contentsMargins();
  // The height is summed from its parts, since the table's own size hint does not follow the row
  // count. A font 16 pixels high gives rows of 24.
  resize(540, margins.top() + margins.bottom() + 2 * table_->frameWidth() +
                  table_->horizontalHeader()->sizeHint().height() + HallOfFame::kSize * rowHeight + 2);
}

void HallOfFameWindow::ShowList(const HallOfFame& fame, int highlighted, const QString& notice) {
  const auto& entries = fame.Entries();
  table_->clearContents();
  table_->setRowCount(static_cast<int>(entries.size()));
  // A row outside the table becomes -1: with three entries, 2 is kept and 3 is dropped.
  highlighted_ = highlighted >= 0 && highlighted < table_->rowCount() ? highlighted : -1;
  for (int row = 0; row < table_->rowCount(); ++row) {
    const HallOfFameEntry& e = entries[static_cast<std::size_t>(row)];
    // Ranks count from 1 and names from 0, so rank 1 takes name 0. A rank of 0 would give -1 and
    // is clamped to 0, while the cell still prints the stored number.
    const int rankIndex = qBound(0, e.rank - 1, kRankCount - 1);
    const QString cells[kColumns] = {
        QString::number(row + 1),
        QString::fromUtf8(e.nickname.data(), static_cast<qsizetype>(e.nickname.size())),
        QString::number(e.score),
        QStringLiteral("%1 (%2)").arg(e.rank).arg(QString::fromUtf8(tarnwick::Tr("Rules", RankName(rankIndex)))),
        QString::number(e.days),
        QString::fromStdString(e.date),
    };
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column != kNickname && column != kRank) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (row == highlighted_) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      // The table takes ownership of the item; clearContents deletes it on the next call.
      table_->setItem(row, column, item);
    }
  }
  table_->clearSelection();
  if (highlighted_ >= 0) {
    table_->selectRow(highlighted_);
    table_->scrollToItem(table_->item(highlighted_, kPlace));
  }
  empty_->setVisible(entries.empty());
  notice_->setText(notice);
  notice_->setVisible(!notice.isEmpty());
}

// isVisible is also false while the window itself is hidden, so a notice set before the window is
// shown reads as empty until then.
QString HallOfFameWindow::Notice() const { return notice_->isVisible() ? notice_->text() : QString(); }

void HallOfFameWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes it, as it leaves a dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
