#include "aboutdlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(IDD_ABOUTBOX, parent) {}
