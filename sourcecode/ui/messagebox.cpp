/*
 * Shows the game's prompts as modal Qt message boxes. Inform and Ask both go through Run, which
 * builds the box, waits for the answer and keeps the count that MessageBoxRunning reads. Ask then
 * turns Qt's button into a PromptAnswer.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

#include "templatedialog.h"

namespace {

// A count and not a flag, so that closing an inner box leaves an outer one still reported as
// running.
int g_boxesOpen = 0;

struct BoxOpen {
  BoxOpen() { ++g_boxesOpen; }
  ~BoxOpen() { --g_boxesOpen; }
};

QMessageBox::Icon ToIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information:
      return QMessageBox::Information;
    case PromptIcon::Warning:
      return QMessageBox::Warning;
    case PromptIcon::Question:
      return QMessageBox::Question;
    case PromptIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

int Run(const std::string& text, const std::string& caption, PromptIcon icon, QMessageBox::StandardButtons buttons) {
  // Declared first and so destroyed last: the count still includes this box while the box and the
  // keeper are being torn down.
  const BoxOpen open;
  const ActiveWindowKeeper keeper;
  QMessageBox box(ToIcon(icon), QString::fromUtf8(caption.empty() ? kStandardCaption : caption.c_str()),
                  QString::fromUtf8(text.c_str()), buttons, QApplication::activeWindow());
  // Without this Qt may take text with tags, such as a typed name, for rich text.
  box.setTextFormat(Qt::PlainText);
  return box.exec();
}

}  // namespace

bool MessageBoxRunning() { return g_boxesOpen > 0; }

void MessageBoxPrompter::Inform(const std::string& text, PromptIcon icon, const std::string& caption) {
  Run(text, caption, icon, QMessageBox::Ok);
}

PromptAnswer MessageBoxPrompter::Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                                     PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok:
      Run(text, caption, icon, QMessageBox::Ok);
      return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
      // Anything but OK, closing the box included, counts as Cancel.
      return Run(text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok ? PromptAnswer::Ok
                                                                                                 : PromptAnswer::Cancel;
    case PromptButtons::YesNo:
      return Run(text, caption, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes ? PromptAnswer::Yes
                                                                                               : PromptAnswer::No;
  }
  return PromptAnswer::Cancel;
}
