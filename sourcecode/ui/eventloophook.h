// The event-loop hook: the economy ticks before every event of the main
// window and its controls is dispatched, and for the events of dialogs over
// it that are not their own keyboard and mouse input. Never while a message
// box runs its loop.
#pragma once

#include <QObject>

class CTarnwickDlg;

class EventLoopHook : public QObject {
  Q_OBJECT
 public:
  explicit EventLoopHook(CTarnwickDlg* window);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CTarnwickDlg* window_;
};
