/*
 * Offers the largest quantity that can be sold as the starting entry, then hands whatever the
 * player typed to the sale.
 */
#include "sellitemdialog1.h"

#include "gameworld.h"
#include "resource.h"
#include "services.h"
#include "trading.h"

CSellItemDialog::CSellItemDialog(QWidget* parent) : TemplateDialog(IDD_SELLITEM, parent) {
  Bind(IDC_SELL_OK, [this] { OnSell(); });
  Bind(IDC_SELL_CANCEL, [this] { EndDialog(IDCANCEL); });
  const int units = SellDialogMaximum(g_world);
  SetText(IDC_QUANTITY_INFO, QString::fromStdString(SellDialogInfo(units)));
  SetText(IDC_QUANTITY, QString::number(units));
}

void CSellItemDialog::OnSell() {
  const QByteArray text = Text(IDC_QUANTITY).toUtf8();
  // A false result keeps the dialog open for another try; text must outlive the view into it.
  if (ConfirmSell(g_world, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                  *CurrentServices().prompter))
    EndDialog(IDOK);
}
