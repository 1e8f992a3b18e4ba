/*
 * Takes one snapshot of the world's statistics as texts during construction and copies it into the
 * controls.
 */
#include "statisticsdialog.h"

#include "gameworld.h"
#include "resource.h"
#include "standing.h"

CStatisticsDialog::CStatisticsDialog(QWidget* parent) : TemplateDialog(IDD_STATISTICS, parent) {
  const StatisticsTexts t = GetStatisticsTexts(g_world);
  // The rows point into t instead of copying its strings, so t must live until the loop ends.
  const std::pair<int, const std::string*> rows[] = {
      {IDC_STAT_TRADES, &t.totalTrades}, {IDC_STAT_ITEMS_SOLD, &t.itemsSold}, {IDC_STAT_PROFIT, &t.withProfit},
      {IDC_STAT_LOSS, &t.withLoss},      {IDC_STAT_INCIDENTS, &t.incidents},  {IDC_STAT_SOLVED, &t.solved},
      {IDC_STAT_LOAD_COUNT, &t.loadCount}, {IDC_STAT_EFFICIENCY, &t.efficiency}};
  for (const auto& [id, text] : rows) SetText(id, QString::fromStdString(*text));
}
