/*
 * Supplies the slider, the cut-to-fit label and the application style the dialogs use. The label's
 * painting and its tooltip both go through VisibleText(), so what is drawn and what counts as cut
 * agree. The style gives out icons that hold just a base style and an icon id until something
 * first asks them for a picture or a size.
 */
#include "templatecontrols.h"

#include <QHelpEvent>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

void TemplateSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  emit mouseReleased();
}

// The cut is worked out from the present font and width on each call, so it follows a resize. Line
// breaks become spaces first: "Fish\nmarket" is measured as "Fish market".
QString ElidedLabel::VisibleText() const {
  QString line = text();
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

// The comparison flattens line breaks just as VisibleText() does; otherwise a two-line text that
// fits would count as cut. The tip itself keeps the breaks.
QString ElidedLabel::ShownToolTip() const {
  if (!toolTip().isEmpty()) return toolTip();
  return VisibleText() == QString(text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) ? QString() : text();
}

bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString tip = ShownToolTip();
    auto* help = static_cast<QHelpEvent*>(event);
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, this, rect());
    }
    return true;
  }
  return QLabel::event(event);
}

// Replaces QLabel's painting, which would draw the uncut text. Just the horizontal part of the
// alignment is taken over; the line sits at the top.
void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const Qt::Alignment align = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(align) | Qt::TextSingleLine, option.palette,
                        isEnabled(), VisibleText(), foregroundRole());
}

namespace {

// An icon of the base style, asked for at its first use.
class DeferredStandardIcon final : public QIconEngine {
 public:
  DeferredStandardIcon(QStyle* base, QStyle::StandardPixmap which) : base_(base), which_(which) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new DeferredStandardIcon(base_, which_); }
  QString key() const override { return QStringLiteral("DeferredStandardIcon"); }

 private:
  // The lookup runs at most once per engine, even when it yields nothing. If the base style is
  // destroyed first, the QPointer is null and the icon stays empty.
  const QIcon& Icon() {
    if (!resolved_ && base_) icon_ = base_->standardIcon(which_);
    resolved_ = true;
    return icon_;
  }
  QPointer<QStyle> base_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool resolved_ = false;
};

class GameStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    // The deferred icon asks baseStyle() and not this proxy, which would answer with another
    // deferred icon without end. Option and widget are not kept, as they may be gone when it is
    // drawn.
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new DeferredStandardIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
  // A menu item with a key leaves the key some air at the right edge (the
  // base style puts it right against the edge of a menu no wider item
  // widens).
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The tab separates an item's label from its key. With an average character width of 7, such
    // an item grows by 14 pixels.
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        type == CT_MenuItem && item && item->text.contains(QLatin1Char('\t')))
      result.rwidth() += 2 * item->fontMetrics.averageCharWidth();
    return result;
  }
};

}  // namespace

QStyle* MakeGameStyle() { return new GameStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
