// Typed quantities and amounts: the boxes take digits only, and numbers
// beyond the integer range are refused with the invalid-quantity or
// invalid-amount box, changing nothing.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "bankaccountdialog.h"
#include "buyitemdialog.h"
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
    for (const QString pasted : {QStringLiteral("3abc"), QStringLiteral("-4"), QStringLiteral(" 5"), QStringLiteral("6e7")}) {
      QApplication::clipboard()->setText(pasted);
      edit->paste();
      EXPECT_EQ(edit->text(), QStringLiteral("12")) << pasted.toStdString();
    }
    QApplication::clipboard()->setText(QStringLiteral("345"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("12345"));
  }
}

TEST_F(TypedNumberTest, NumbersBeyondTheIntegerRangeAreRefused) {
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(0);
  g_world.buySelection = 0;
  const std::string before = ui_testing::Snapshot(g_world, clock.now);
  for (const char* huge : {"99999999999999999999", "2147483648", "4294967297"}) {
    SCOPED_TRACE(huge);
    ui.boxes.clear();
    CBuyItemDialog buy;
    buy.SetText(IDC_QUANTITY, QString::fromLatin1(huge));
    buy.Press(IDOK);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("ERROR : Invalid quantity entered \nYou can buy up to ", 0), 0u) << ui.boxes[0].text;

    ui.boxes.clear();
    CBankAccountDialog bank;
    bank.SetText(IDC_BANK_AMOUNT, QString::fromLatin1(huge));
    bank.OnDeposit();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error:\nInvalid amound entered.");
    EXPECT_EQ(bank.Text(IDC_BANK_AMOUNT), QString::fromLatin1(huge));  // the box keeps its text
    EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  }
}

}  // namespace
