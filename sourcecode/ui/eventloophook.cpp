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

}  // namespace

EventLoopHook::EventLoopHook(CTarnwickDlg* window) : window_(window) {}

bool EventLoopHook::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType() || !IsDispatched(event->type())) return false;
  // A message box runs a loop of its own in which the game stands still.
  if (MessageBoxRunning() || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return false;
  QWidget* top = static_cast<QWidget*>(watched)->window();
  if (top == window_) {
    window_->BeforeDispatch(event);
    // A movement over a label, frame, picture or bar is not passed on to
    // the window by those controls: it runs the game watch from here.
    if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton &&
        (watched == window_ || IsWatchSurface(static_cast<QWidget*>(watched))))
      window_->OnMouseMove();
  }
  else if (qobject_cast<QDialog*>(top) && !IsInput(event->type()))
    window_->UpdateEconomy();  // a dialog over the main window: all but its input
  return false;
}

