#include "windowplacement.h"

#include <QEvent>
#include <QHash>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace windowplacement {

namespace {

constexpr int kGap = 8;  // between the main window and one beside it

// The place and size of each window as it was last closed, by object name.
QHash<QString, QRect>& Kept() {
  static QHash<QString, QRect> kept;
  return kept;
}

// Notes the place and size of the window it belongs to whenever it closes,
// and gives the keyboard back to the main window then (a desktop without a
// window manager would leave it nowhere).
class PlaceKeeper final : public QObject {
 public:
  explicit PlaceKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
      if (!window->isMinimized() && window->isVisible()) Kept().insert(window->objectName(), window->geometry());
    }
    if (event->type() == QEvent::Close && window->isActiveWindow())
      if (QWidget* main = window->parentWidget() ? window->parentWidget()->window() : nullptr; main && main->isVisible())
        main->activateWindow();
    return QObject::eventFilter(watched, event);
  }
};

qint64 Area(const QRect& r) { return r.isEmpty() ? 0 : qint64{r.width()} * r.height(); }

}  // namespace

QRect Within(const QRect& frame, const QRect& screen) {
  if (!screen.isValid()) return frame;
  QRect r(frame.topLeft(), frame.size().boundedTo(screen.size()));
  r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() - r.height() + 1));
  return r;
}

QRect Beside(const QRect& main, QSize size, const QRect& screen) {
  const QRect candidates[] = {
      {QPoint(main.right() + 1 + kGap, main.top()), size},             // right
      {QPoint(main.left() - kGap - size.width(), main.top()), size},   // left
      {QPoint(main.left(), main.bottom() + 1 + kGap), size},           // below
      {QPoint(main.left(), main.top() - kGap - size.height()), size},  // above
  };
  QRect best;
  qint64 bestCovered = -1;
  for (const QRect& candidate : candidates) {
    const QRect placed = Within(candidate, screen);
    const qint64 covered = Area(placed.intersected(main));
    if (bestCovered < 0 || covered < bestCovered) {
      best = placed;
      bestCovered = covered;
    }
    if (covered == 0) break;
  }
  return best;
}

void Present(QWidget* window, const QWidget* main) {
  if (!window->property("placeKept").toBool()) {
    new PlaceKeeper(window);
    window->setProperty("placeKept", true);
  }
  if (!window->isVisible()) {
    QScreen* screen = main && main->screen() ? main->screen() : window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // The window system's frame around a window, as around the main window
    // (the new window has none yet). move() places the frame.
    QMargins frame;
    if (main) {
      const QRect outer = main->frameGeometry(), inner = main->geometry();
      frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
    }
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    QRect placed;
    if (auto kept = Kept().constFind(window->objectName()); kept != Kept().constEnd())
      placed = Within(kept->marginsAdded(frame), room);
    else if (main)
      placed = Beside(main->frameGeometry(), window->size() + decoration, room);
    if (placed.isValid()) {
      window->resize(placed.size() - decoration);
      window->move(placed.topLeft());
    }
  }
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

void ForgetPlaces() { Kept().clear(); }

}  // namespace windowplacement
