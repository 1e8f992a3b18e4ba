/*
 * Shows integer settings as checkboxes and writes them back on OK; both directions walk one table,
 * so a new row covers both.
 */
#include "settingsdialog.h"

#include <QCheckBox>

#include "gameworld.h"
#include "resource.h"
#include "services.h"
#include "settings.h"

namespace {
struct Row {
  int id;
  int* setting;
};
const Row kRows[] = {{IDC_SETTINGS_SIDP, &ini_SIDP},
                     {IDC_SETTINGS_WARNING, &ini_Warning},
                     {IDC_SETTINGS_AUTOSAVE, &ini_AutoSaveProfile},
                     {IDC_SETTINGS_UPDATECHECK, &ini_UpdateCheck}};
}  // namespace

CSettingsDialog::CSettingsDialog(QWidget* parent) : TemplateDialog(IDD_SETTINGS, parent) {
  Bind(IDOK, [this] { OnOK(); });
  // Only exactly 1 shows as checked: a stored 2 appears unchecked and becomes 0 on OK.
  for (const Row& row : kRows) ControlAs<QCheckBox>(row.id)->setChecked(*row.setting == 1);
}

void CSettingsDialog::OnOK() {
  for (const Row& row : kRows) *row.setting = ControlAs<QCheckBox>(row.id)->isChecked() ? 1 : 0;
  // A failed save undoes nothing, and the dialog still closes.
  if (!SaveSettings())
    CurrentServices().prompter->Inform(
        tr("The settings could not be saved to \"Tarnwick.ini\".\nThey apply until the game ends.").toStdString(),
        PromptIcon::Warning);
  EndDialog(IDOK);
}
