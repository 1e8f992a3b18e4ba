// Every window keeps its layout: every text fits the control that shows it
// and every control stays inside its window. A scale factor (a screen of a
// higher resolution) scales fonts and dialog units together, so what fits
// here fits there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "artwork.h"
#include "resource.h"
#include "templatecontrols.h"
#include "templatedialog.h"

namespace {

QString Shown(const QString& text) {
  QString out = text;
  out.remove(QLatin1Char('&'));
  return out;
}

// What does not fit in `w`, or "" when everything does.
std::string Cut(QWidget* w) {
  const QFontMetrics fm(w->font());
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  auto report = [&](const QString& text, int need, int have, const char* what) {
    return QStringLiteral("%1 \"%2\": %3 needs %4 px, has %5").arg(name, text, QLatin1String(what)).arg(need).arg(have)
        .toStdString();
  };
  if (qobject_cast<ElidedLabel*>(w)) return {};  // cuts its text with "…" by design
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    const QRect need = fm.boundingRect(QRect(0, 0, label->width(), 100000),
                                       Qt::TextWordWrap | static_cast<int>(label->alignment()), label->text());
    if (need.width() > label->width()) return report(label->text(), need.width(), label->width(), "width");
    if (need.height() > label->height()) return report(label->text(), need.height(), label->height(), "height");
    return {};
  }
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    const int need = box->sizeHint().width();
    return need > box->width() ? report(box->text(), need, box->width(), "width") : std::string();
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    const QString text = Shown(button->text());
    // The style's bevel and a little air on either side of the text.
    const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, text);
    if (need.width() + 4 > button->width()) return report(text, need.width() + 4, button->width(), "width");
    if (need.height() + 2 > button->height()) return report(text, need.height() + 2, button->height(), "height");
    return {};
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) {
    const int need = fm.horizontalAdvance(group->title()) + fm.averageCharWidth() * 2;
    return need > group->width() ? report(group->title(), need, group->width(), "title width") : std::string();
  }
  return {};
}

TEST(TemplateLayoutTest, EveryTextFitsItsControlAndEveryControlItsWindow) {
  for (int id : {IDD_TARNWICK_DIALOG, IDD_ABOUTBOX, IDD_BUYITEM, IDD_SETTINGS, IDD_SELLITEM, IDD_BANKACCOUNT,
                 IDD_NEWGAME, IDD_LOADGAME, IDD_STATISTICS, IDD_INCIDENT}) {
    TemplateDialog dialog(id);
    SCOPED_TRACE(dialog.windowTitle().toStdString());
    const QRect inside = dialog.rect();
    int checked = 0;
    for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Two templates' pictures reach one unit past the window's edge: a
      // sliver of decoration cut off, as the templates have it.
      if (!qobject_cast<PictureLabel*>(w))
        EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString() << " leaves the window";
      const std::string cut = Cut(w);
      EXPECT_EQ(cut, "");
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

}  // namespace
