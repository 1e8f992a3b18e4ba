#include "eventloophook.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>

#include "messagebox.h"
#include "tarnwickdlg.h"

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Events that come through the event loop (input, painting, timers, window
// changes), as opposed to the bookkeeping events widgets send each other.
bool IsDispatched(QEvent::Type type) {
  if (IsInput(type)) return true;
  switch (type) {
    case QEvent::Paint:
    case QEvent::Timer:
    case QEvent::UpdateRequest:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::MetaCall:
      return true;
    default:
      return false;
  }
}

// The innermost widget of `window` under point `p` (window coordinates), the
// window itself over its bare background, nullptr outside it: the widget the
// window system hands a movement to when nothing holds the mouse.
QWidget* WidgetUnder(QWidget* window, QPoint p) {
  if (!window->rect().contains(p)) return nullptr;
  QWidget* child = window->childAt(p);
  return child ? child : window;
}

}  // namespace

EventLoopHook::EventLoopHook(CTarnwickDlg* window) : window_(window) {}

bool EventLoopHook::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType() || !IsDispatched(event->type())) return false;
  // A message box runs a loop of its own in which the game stands still.
  if (MessageBoxRunning() || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return false;
  QWidget* top = static_cast<QWidget*>(watched)->window();
  if (top == window_) {
    window_->BeforeDispatch(event);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)
      OnMouseEvent(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
  }
  else if (qobject_cast<QDialog*>(top) && !IsInput(event->type()))
    window_->UpdateEconomy();  // a dialog over the main window: all but its input
  return false;
}


void EventLoopHook::OnMouseEvent(QWidget* receiver, QMouseEvent* event) {
  QWidget* under = WidgetUnder(window_, receiver->mapTo(window_, event->position().toPoint()));
  const bool overSurface = under == window_ || IsWatchSurface(under);
  if (event->type() == QEvent::MouseButtonPress) {
    // The first button down. Qt hands the following movements to the widget
    // pressed until every button is up. A control pressed keeps them to
    // itself; the window's surface does not hold the mouse, so movements over
    // it still count.
    if (event->buttons() == event->button() && receiver == under) {
      pressed_ = under;
      pressedOnSurface_ = overSurface;
    }
    return;
  }
  // An event travels from its receiver up through the parents that leave it
  // unhandled; a movement counts once, at its first receiver: the widget under
  // the pointer, or with a button held the widget pressed.
  if (!overSurface) return;
  if (event->buttons() == Qt::NoButton) {
    if (receiver != under) return;
  } else if (!pressedOnSurface_ || receiver != pressed_) {
    return;
  }
  // Labels, frames and pictures do not pass movements on to the window: the
  // game watch runs from here for all of the surface.
  window_->OnMouseMove();
}
