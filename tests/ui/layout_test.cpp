// Every window keeps its layout: every text fits the control that shows it
// (the templates' texts, and the status texts the game fills in with the
// widest values they take) and every control stays inside its window. A scale factor (a screen of a
// higher resolution) scales fonts and dialog units together, so what fits
// here fits there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <QComboBox>
#include <QCoreApplication>

#include <limits>
#include <string>

#include "artwork.h"
#include "bankaccountdialog.h"
#include "economy.h"
#include "translate.h"
#include "translation.h"
#include "ui_support.h"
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
      if (!qobject_cast<PictureLabel*>(w)) {
        EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString() << " leaves the window";
      }
      const std::string cut = Cut(w);
      EXPECT_EQ(cut, "");
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

// --- The texts the game fills in ---------------------------------------------

// Every status text of the main window and the bank, filled in by the game
// with the widest values it can take, in English and German: each shows
// whole on one line, or (a name, a news line: what truly cannot fit) ends in
// "…" and shows whole in its tooltip. Run at scales 1, 1.5 and 2 (ctest
// sets QT_SCALE_FACTOR).
class StatusLayoutTest : public ui_testing::UiTest {
 protected:
  void TearDown() override {
    tarnwick::ui::UseLanguage(QStringLiteral("en"), {});
    UiTest::TearDown();
  }

  // "" when `id` shows its text whole on one line; what is cut otherwise.
  // With `mayElide`, a text cut with "…" and shown whole in the tooltip passes.
  static std::string Clipped(const TemplateDialog& d, int id, bool mayElide) {
    auto* label = d.ControlAs<ElidedLabel>(id);
    if (!label) return "control " + std::to_string(id) + " is not a one-line label";
    const std::string text = label->text().toStdString();
    if (QFontMetrics(label->font()).height() > label->contentsRect().height())
      return "\"" + text + "\": a line is higher than the control";
    if (label->VisibleText() == label->text()) return {};
    if (mayElide && label->ShownToolTip() == label->text()) return {};
    return "\"" + text + "\" shows as \"" + label->VisibleText().toStdString() + "\"";
  }

  void CheckEveryValue() {
    std::unique_ptr<CTarnwickDlg> window = StartMainWindow("ace");
    window->show();
    const auto whole = [&](int id) { EXPECT_EQ(Clipped(*window, id, false), ""); };
    for (int rating = 0; rating <= 13; ++rating) {
      g_world.locations[0].crimeRating = rating;
      window->RefreshMarketplace();
      whole(IDC_CRIME_TEXT);
    }
    for (int v : {0, 100}) {
      g_world.health = v;
      window->RefreshStatus();
      whole(IDC_HEALTH_TEXT);
    }
    g_world.unitsCarried = kMaxUnitsCarried;
    // The money: every balance at its largest, and the bankruptcy beyond 100 %.
    g_world.cash = g_world.bankBalance = std::numeric_limits<int>::max();
    g_world.debt = std::numeric_limits<int>::max();
    window->RefreshStatus();
    for (int id : {IDC_CASH, IDC_BANK, IDC_DEBT, IDC_SCORE, IDC_RANK, IDC_UNITS_TEXT}) whole(id);
    g_world.cash = g_world.bankBalance = 500, g_world.debt = 1000;
    window->RefreshStatus();
    whole(IDC_BANKRUPTCY_TEXT);  // 100 %, the most a game goes on with
    // Beyond it the game is lost at the next run of the watch.
    g_world.cash = g_world.bankBalance = 1, g_world.debt = std::numeric_limits<int>::max();
    window->RefreshStatus();
    EXPECT_EQ(Clipped(*window, IDC_BANKRUPTCY_TEXT, true), "");
    for (int score : {0, 10000, 20000, 30000, 40000}) {  // every rank with its name
      g_world.cash = score, g_world.bankBalance = 0, g_world.debt = 0;
      window->RefreshStatus();
      whole(IDC_RANK);
      whole(IDC_BANKRUPTCY_TEXT);
    }
    g_world.cash = g_world.bankBalance = g_world.debt = std::numeric_limits<int>::max();
    {
      CBankAccountDialog bank(window.get());
      for (int id : {IDC_BANK_BALANCE, IDC_BANK_DEBT, IDC_BANK_CASH, IDC_BANK_DEPOSIT_RATE, IDC_BANK_LOAN_RATE})
        EXPECT_EQ(Clipped(bank, id, false), "");
    }
    window->SetText(IDC_VOLUME_TEXT, QCoreApplication::translate("CTarnwickDlg", "Volume : %1%").arg(100));
    whole(IDC_VOLUME_TEXT);
    window->SetText(IDC_DAY, QString::asprintf(tarnwick::TrFormat("Formats", "Day %d @%d beats"),
                                               DayOfGameTime(std::numeric_limits<int>::max()), kBeatsPerDay - 1));
    whole(IDC_DAY);
    // Every place's name, the longest of them shown whole.
    for (int loc = 0; loc < g_world.locationCount; ++loc) {
      window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(loc);
      whole(IDC_LOCATION_NAME);
      whole(IDC_CHANCE);
    }
    // Names as long as the game takes: cut, and whole in the tooltip.
    const std::string longest(kNicknameSize - 1, 'W');
    tarnwick::CopyText(g_world.nickname, longest.c_str());
    window->RefreshStatus();
    EXPECT_EQ(Clipped(*window, IDC_NICKNAME, true), "");
    tarnwick::CopyText(g_world.locations[0].name, std::string(kNameSize - 1, 'W').c_str());
    window->ControlAs<QComboBox>(IDC_LOCATION)->setCurrentIndex(0);
    window->RefreshMarketplace();
    EXPECT_EQ(Clipped(*window, IDC_LOCATION_NAME, true), "");
    window->SetNews(QString(300, QLatin1Char('W')));
    EXPECT_EQ(Clipped(*window, IDC_NEWS, true), "");
  }
};

TEST_F(StatusLayoutTest, EveryStatusTextShowsWholeInEnglish) { CheckEveryValue(); }

TEST_F(StatusLayoutTest, EveryStatusTextShowsWholeInGerman) {
  ASSERT_TRUE(tarnwick::ui::UseLanguage(QStringLiteral("de"), {QStringLiteral(TARNWICK_QM_DIR)}));
  CheckEveryValue();
}

}  // namespace
