/*
 * Answers tooltip requests over the inventory lists with the best price known elsewhere. The
 * filter maps the mouse position to a row, and InventoryTip turns that row into text from g_world
 * and a journal; an empty text hides the tip.
 */
#include "inventoryhint.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QToolTip>

#include <cstring>
#include <string_view>

#include "gameworld.h"
#include "journal.h"

QString InventoryTip(const GameWorld& w, const Journal& journal, int line) {
  if (line < 0 || line >= CountWithin(w.inventoryCount, kMaxInventory)) return {};
  const ItemRecord& e = w.inventory[line];
  std::string_view here;
  if (w.currentLocation >= 0 && w.currentLocation < CountWithin(w.locationCount, kMaxLocations)) {
    const char* name = w.locations[w.currentLocation].name;
    // strnlen stops at the field size, so a name that fills its field without a terminator is not
    // read past its end.
    here = {name, ::strnlen(name, kNameSize)};
  }
  const BestSeen best =
      journal.prices.BestElsewhere(std::string_view(e.name, ::strnlen(e.name, kNameSize)), here, w.GameTime());
  return QString::fromStdString(BestSeenText(best));
}

InventoryTipFilter::InventoryTipFilter(QObject* parent, std::initializer_list<QListWidget*> lists)
    : QObject(parent) {
  // Tooltip events arrive at the viewport, and indexAt expects viewport coordinates too.
  for (QListWidget* list : lists) list->viewport()->installEventFilter(this);
}

bool InventoryTipFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* viewport = qobject_cast<QWidget*>(watched);
  auto* list = viewport ? qobject_cast<QListWidget*>(viewport->parentWidget()) : nullptr;
  if (!list) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  // Below the last item the index is invalid and its row is -1, which InventoryTip answers with an
  // empty text.
  const int row = list->indexAt(help->pos()).row();
  const QString tip = InventoryTip(g_world, g_world.journal ? *g_world.journal : g_journal, row);
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, viewport, list->visualItemRect(list->item(row)));
  }
  return true;
}
