/*
 * Lets the player pick a saved profile to load or delete. FillList reads the profiles into the
 * list when the dialog is built and again after a deletion, keeping profileListCount in step.
 * Loading and deleting both take the name from SelectedName, which returns the bytes stored with
 * the row and not the text shown. Load results go to g_world and loadedModified, and the dialog
 * then ends.
 */
#include "loadgamedialog.h"

#include <QCoreApplication>
#include <QListWidget>

#include "gameworld.h"
#include "messagebox.h"
#include "resource.h"
#include "worldfiles.h"

CLoadGameDialog::CLoadGameDialog(QWidget* parent) : TemplateDialog(IDD_LOADGAME, parent) {
  Bind(IDOK, [this] { OnLoadSelected(); });
  Bind(IDCANCEL, [this] { OnCancel(); });
  Bind(IDC_DELETE_PROFILE, [this] { OnDeleteSelected(); });
  FillList();
}

void CLoadGameDialog::FillList() {
  auto* list = ControlAs<QListWidget>(IDC_PROFILE_LIST);
  list->clear();
  // The row shows the name as text; the folder's name itself, byte for byte
  // (it need not be valid UTF-8), travels with the row.
  for (const std::string& name : ListProfiles()) {
    auto* item = new QListWidgetItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), list);
    item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  profileListCount = list->count();
  if (profileListCount == 0) {
    CurrentServices().prompter->Inform(tr("You can't load a profile, \nsince there are no saved profiles.").toStdString(),
                                       PromptIcon::Information);
    // With no profiles there is nothing to choose, so the dialog ends before a row is selected or
    // Cancel is touched.
    EndDialog(IDOK);
    return;
  }
  // The new game dialog uses the same flag: whichever dialog finds it at 0 sets it and greys its
  // own Cancel, so the player must choose something.
  if (g_world.profileDialogShown == 0) {
    g_world.profileDialogShown = 1;
    EnableControl(IDCANCEL, false);
  }
  list->setCurrentRow(0);
}

QByteArray CLoadGameDialog::SelectedName() const {
  QListWidgetItem* item = ControlAs<QListWidget>(IDC_PROFILE_LIST)->currentItem();
  return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

void CLoadGameDialog::OnLoadSelected() {
  const QByteArray name = SelectedName();
  if (name.isEmpty()) return;  // nothing chosen yet
  const LoadResult loaded = g_world.LoadProfile(name.constData());
  loadedModified = loaded.modified;
  // A refused profile has had its message; a damaged journal gets one of its
  // own, once, and the game goes on with what of it could be read.
  if (g_world.quitRequested == 0 && !loaded.journalProblem.empty())
    CurrentServices().prompter->Inform(
        QCoreApplication::translate("CLoadGameDialog",
                                    "The trade journal of the profile \"%1\" could not be read completely:\n%2.\n\n"
                                    "The game goes on with what could be read; the next save writes the journal anew.")
            .arg(QString::fromUtf8(name), QString::fromStdString(loaded.journalProblem))
            .toStdString(),
        PromptIcon::Warning);
  EndDialog(IDOK);
}

void CLoadGameDialog::OnDeleteSelected() {
  Prompter& prompter = *CurrentServices().prompter;
  // The last profile can't be deleted: with two in the list one deletion goes through, FillList
  // sets the count to 1, and the next attempt stops here.
  if (profileListCount < 2) {
    prompter.Inform(tr("You can't delete this profile.\nAt least one profile must be present").toStdString());
    return;
  }
  if (prompter.Ask(tr("Delete selected profile?").toStdString(), kStandardCaption, PromptIcon::Question, PromptButtons::YesNo) !=
      PromptAnswer::Yes)
    return;
  const DeleteResult deleted = g_world.DeleteProfile(SelectedName().constData());
  if (deleted.removed)
    prompter.Inform(tr("Profile deleted.").toStdString(), PromptIcon::Information);
  else
    prompter.Inform(deleted.message, PromptIcon::Warning);
  // Runs after a failed deletion too, so the list shows what ListProfiles finds now.
  FillList();
}

void CLoadGameDialog::OnCancel() { EndDialog(IDCANCEL); }
