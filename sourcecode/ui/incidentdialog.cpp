/*
 * Plays one encounter from opening to close. The constructor opens it, and each button passes
 * encounter_ to an incident function together with the world and the random source. encounter_ is
 * the shared state: ShowEncounter draws from it before every prompt and again after the action.
 * The dialog ends when an action's result asks for it; closing by key or close box goes to
 * RefuseToClose instead.
 */
#include "incidentdialog.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>

#include "gameworld.h"
#include "resource.h"
#include "services.h"

namespace {

// Shows the encounter as it stands before each box, so the player reads
// the box with the newest lines and bars behind it.
class ShowingPrompter final : public Prompter {
 public:
  // Both references are borrowed. Perform creates the prompter on its stack for a single action,
  // so nothing may keep it afterwards.
  ShowingPrompter(CIncidentDialog& dialog, Prompter& inner) : dialog_(dialog), inner_(inner) {}
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override {
    dialog_.ShowEncounter();
    inner_.Inform(text, icon, caption);
  }
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override {
    dialog_.ShowEncounter();
    return inner_.Ask(text, caption, icon, buttons);
  }

 private:
  CIncidentDialog& dialog_;
  Prompter& inner_;
};

}  // namespace

CIncidentDialog::CIncidentDialog(QWidget* parent) : TemplateDialog(IDD_INCIDENT, parent) {
  Bind(IDC_INCIDENT_RUN, [this] { Perform(&incident::Run); });
  Bind(IDC_INCIDENT_FIGHT, [this] { Perform(&incident::Fight); });
  Bind(IDC_INCIDENT_BRIBE, [this] { Perform(&incident::Bribe); });
  Bind(IDC_INCIDENT_DROP_AND_RUN, [this] { Perform(&incident::DropAndRun); });
  Bind(IDC_INCIDENT_SURRENDER, [this] { Perform(&incident::Surrender); });
  // Must come before ShowEncounter, which reads the lines, selection and bars from encounter_.
  encounter_ = incident::Open(g_world, *CurrentServices().random);
  SetText(IDC_INCIDENT_INTRO, QString::fromStdString(encounter_.intro));
  ControlAs<QProgressBar>(IDC_INCIDENT_HEALTH_BAR)->setRange(0, 100);
  ControlAs<QProgressBar>(IDC_INCIDENT_OPPONENT_BAR)->setRange(0, 100);
  ShowEncounter();
}

void CIncidentDialog::OnRun() { Perform(&incident::Run); }
void CIncidentDialog::OnFight() { Perform(&incident::Fight); }
void CIncidentDialog::OnBribe() { Perform(&incident::Bribe); }
void CIncidentDialog::OnDropAndRun() { Perform(&incident::DropAndRun); }
void CIncidentDialog::OnSurrender() { Perform(&incident::Surrender); }

void CIncidentDialog::Perform(Action action) {
  ShowingPrompter prompter(*this, *CurrentServices().prompter);
  const incident::ActionResult result = action(g_world, encounter_, *CurrentServices().random, prompter);
  // Shows what the action added after its last box, or all of it when it opened none.
  ShowEncounter();
  if (result.close) EndDialog(IDOK);
}

void CIncidentDialog::ShowEncounter() {
  auto* list = ControlAs<QListWidget>(IDC_INCIDENT_EVENTS);
  // shownLines_ lasts between calls, so only new lines are appended: with 3 shown and 5 present,
  // indices 3 and 4 are added. This relies on the lines only growing; one altered after being
  // shown would keep its old text.
  for (; shownLines_ < static_cast<int>(encounter_.lines.size()); ++shownLines_)
    list->addItem(QString::fromStdString(encounter_.lines[static_cast<std::size_t>(shownLines_)]));
  // Set after the loop, because the selected line may have just been added. A value of -1 clears
  // the selection and has no item to scroll to.
  list->setCurrentRow(encounter_.selectedLine);
  if (encounter_.selectedLine >= 0) list->scrollToItem(list->item(encounter_.selectedLine));
  const incident::HealthDisplay& d = encounter_.display;
  SetTextIfChanged(IDC_INCIDENT_HEALTH_TEXT, QString::fromStdString(d.healthCaption));
  SetTextIfChanged(IDC_INCIDENT_OPPONENT_TEXT, QString::fromStdString(d.opponentCaption));
  // QProgressBar ignores a value outside its range and would keep the old bar, so -15 is clamped
  // to 0.
  ControlAs<QProgressBar>(IDC_INCIDENT_HEALTH_BAR)->setValue(qBound(0, d.health, 100));
  ControlAs<QProgressBar>(IDC_INCIDENT_OPPONENT_BAR)->setValue(qBound(0, d.opponentHealth, 100));
}

// The close box, Alt+F4 and Escape.
void CIncidentDialog::reject() { incident::RefuseToClose(*CurrentServices().prompter); }

// Enter and Escape stop here and do not reach the base class, so Enter cannot press a default
// button through it.
void CIncidentDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      incident::RefuseToClose(*CurrentServices().prompter);
      return;
    default:
      TemplateDialog::keyPressEvent(event);
  }
}
