#include "templatecontrols.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

void TemplateSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  emit mouseReleased();
}

QString ElidedLabel::VisibleText() const {
  QString line = text();
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const Qt::Alignment align = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(align) | Qt::TextSingleLine, option.palette,
                        isEnabled(), VisibleText(), foregroundRole());
}
