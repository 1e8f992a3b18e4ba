// Controls of the dialog templates that need more than the plain Qt widget.
#pragma once

#include <QLabel>
#include <QSlider>

// A slider that tells when the mouse lets go of it, whether the player
// dragged the thumb or clicked the track; moves made with the keyboard or the
// wheel alone are not announced.
class TemplateSlider : public QSlider {
  Q_OBJECT
 public:
  using QSlider::QSlider;

 signals:
  // After the slider has taken the release into account: value() is where
  // the mouse left it.
  void mouseReleased();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A one-line text label that cuts the end of a text too long for it with
// "…". text() stays the whole text, and a cut text shows whole in the
// label's tooltip when it has none of its own.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  // What the label shows: the text, or its start followed by "…".
  QString VisibleText() const;
  // The tooltip the label shows: its own, or the whole text when it is cut.
  QString ShownToolTip() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class QStyle;
// The game's style: Fusion, with the overflow buttons of menu bars and tool
// bars given their icons when first drawn instead of when built. A menu bar
// builds that button (and asks the desktop's icon theme for its icon, which
// loads the icon and image plugins) even where its menus always fit, as in
// the main window; deferred, the first dialog appears without that work.
QStyle* MakeGameStyle();
