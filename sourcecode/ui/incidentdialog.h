// The incident dialog: a hostile encounter the player must resolve with one
// of five actions. The close box, Enter and Escape are refused.
#pragma once

#include "incident.h"
#include "templatedialog.h"

class CIncidentDialog : public TemplateDialog {
  Q_OBJECT
 public:
  explicit CIncidentDialog(QWidget* parent = nullptr);

  void OnRun();
  void OnFight();
  void OnBribe();
  void OnDropAndRun();
  void OnSurrender();

  const incident::Encounter& Encounter() const { return encounter_; }
  // Shows the encounter's list, captions and bars.
  void ShowEncounter();

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  using Action = incident::ActionResult (*)(GameWorld&, incident::Encounter&, Random&, Prompter&);
  void Perform(Action action);

  incident::Encounter encounter_;
  int shownLines_ = 0;
};
