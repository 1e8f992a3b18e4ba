// Typed quantities and amounts: the boxes take digits only, and numbers
// beyond the integer range count as the largest integer, which every limit
// refuses, changing nothing.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "bankaccountdialog.h"
#include "buyitemdialog.h"
#include "trading.h"
#include "ui_support.h"

namespace {

class TypedNumberTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow();
  }
  std::unique_ptr<CTarnwickDlg> window;
};

TEST_F(TypedNumberTest, BoxesTakeDigitsOnlyWhateverIsPasted) {
  CBuyItemDialog buy;
  CBankAccountDialog bank;
  for (auto [dialog, id] : {std::pair<TemplateDialog*, int>{&buy, IDC_QUANTITY}, {&bank, IDC_BANK_AMOUNT}}) {
    auto* edit = dialog->ControlAs<QLineEdit>(id);
    edit->setText(QStringLiteral("12"));
    edit->end(false);
    for (const QString& pasted : {QStringLiteral("3abc"), QStringLiteral("-4"), QStringLiteral(" 5"), QStringLiteral("6e7")}) {
      QApplication::clipboard()->setText(pasted);
      edit->paste();
      EXPECT_EQ(edit->text(), QStringLiteral("12")) << pasted.toStdString();
    }
    QApplication::clipboard()->setText(QStringLiteral("345"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("12345"));
  }
}

TEST_F(TypedNumberTest, NumbersBeyondTheIntegerRangeCountAsTheLargestInteger) {
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(0);
  g_world.buySelection = 0;
  const std::string before = ui_testing::Snapshot(g_world, clock.now);
  for (const char* huge : {"99999999999999999999", "2147483648", "4294967297"}) {
    SCOPED_TRACE(huge);
    // Above any maximum: the buy dialog says so and stays open, also when
    // nothing at all can be bought.
    for (int cash : {g_world.cash, 0}) {
      const int keep = g_world.cash;
      g_world.cash = cash;
      ui.boxes.clear();
      CBuyItemDialog buy;
      buy.SetText(IDC_QUANTITY, QString::fromLatin1(huge));
      buy.Press(IDOK);
      ASSERT_EQ(ui.boxes.size(), 1u);
      const int max = PurchasableMaximum(g_world, g_world.locations[0].items[0]);
      EXPECT_EQ(ui.boxes[0].text, tarnwick::Format("ERROR : Invalid quantity entered \nYou can buy up to %d items", max));
      EXPECT_EQ(buy.result(), 0) << "the dialog stays open";
      g_world.cash = keep;
    }

    // Above any cash: the deposit names what can be deposited.
    ui.boxes.clear();
    CBankAccountDialog bank;
    bank.SetText(IDC_BANK_AMOUNT, QString::fromLatin1(huge));
    bank.OnDeposit();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              tarnwick::Format("Error:\nYou can't deposit more then your available cash balance.\nYou can deposit "
                               "up to $%d",
                               g_world.cash));
    EXPECT_EQ(bank.Text(IDC_BANK_AMOUNT), QString::fromLatin1(huge));  // the box keeps its text
    EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  }
}

}  // namespace
