/*
 * Presets the quantity to the number BuyDialogMaximum returns, then passes whatever text the box
 * holds to ConfirmBuy; OnBuy ends the dialog with IDOK only when that returns true, otherwise it
 * stays open.
 */
#include "buyitemdialog.h"

#include "gameworld.h"
#include "resource.h"
#include "services.h"
#include "trading.h"

CBuyItemDialog::CBuyItemDialog(QWidget* parent) : TemplateDialog(IDD_BUYITEM, parent) {
  Bind(IDOK, [this] { OnBuy(); });
  const int maximum = BuyDialogMaximum(g_world);
  SetText(IDC_QUANTITY_INFO, QString::fromStdString(BuyDialogInfo(maximum)));
  SetText(IDC_QUANTITY, QString::number(maximum));
}

void CBuyItemDialog::OnBuy() {
  const QByteArray text = Text(IDC_QUANTITY).toUtf8();
  if (ConfirmBuy(g_world, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                 *CurrentServices().prompter))
    EndDialog(IDOK);
}
