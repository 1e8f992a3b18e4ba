// Start-up floor A: a Qt 6 Widgets program that shows one dialog and quits
// as soon as it is shown. Nothing a Qt game could start faster than this.
#include <QApplication>
#include <QDialog>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Floor"));
  dialog.resize(400, 200);
  dialog.show();
  QTimer::singleShot(0, &application, &QApplication::quit);
  return application.exec();
}
