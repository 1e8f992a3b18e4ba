#include "aboutdlg.h"

#include <QLabel>

#include "resource.h"

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(IDD_ABOUTBOX, parent) {
  // The credits name the version, so the template's text as a whole is no
  // translatable text: its two sentences are translated in place.
  for (QLabel* label : findChildren<QLabel*>()) {
    QString text = label->text();
    if (!text.contains(QLatin1String("Soundtrack by"))) continue;
    text.replace(QLatin1String("(c) 2026 the Tarnwick developers"), tr("(c) 2026 the Tarnwick developers"));
    text.replace(QLatin1String("Soundtrack by Low Tide Syndicate:"), tr("Soundtrack by Low Tide Syndicate:"));
    label->setText(text);
  }
}
