// The inventory's hint: hovering a row of the inventory lists shows the best
// price last seen for its item at another location, with its age ("Best
// seen: $57 at Fishmarket Row, 12 minutes ago"). The text is worked out when
// the tooltip is asked for, never while the lists are refilled.
#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>

class GameWorld;
class Journal;
class QListWidget;

// The tooltip of inventory line `line` of `w` from `journal`; empty when the
// line does not exist or its item was seen nowhere else.
QString InventoryTip(const GameWorld& w, const Journal& journal, int line);

// Shows InventoryTip for the row under the mouse of each list (the lists'
// rows are the inventory's lines) from g_world and its journal.
class InventoryTipFilter : public QObject {
 public:
  InventoryTipFilter(QObject* parent, std::initializer_list<QListWidget*> lists);
  bool eventFilter(QObject* watched, QEvent* event) override;
};
