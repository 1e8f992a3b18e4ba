// The event-loop hook: the economy ticks before every event of the main
// window and its controls is dispatched, and for the events of dialogs over
// it that are not their own keyboard and mouse input. Never while a message
// box runs its loop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class CTarnwickDlg;
class QMouseEvent;

class EventLoopHook : public QObject {
  Q_OBJECT
 public:
  explicit EventLoopHook(CTarnwickDlg* window);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Presses and movements of the main window: the game watch.
  void OnMouseEvent(QWidget* receiver, QMouseEvent* event);

  CTarnwickDlg* window_;
  QPointer<QWidget> pressed_;      // where the last first button went down
  bool pressedOnSurface_ = false;  // ... and whether that is the window's surface
};
