// The program: the application object, the event-loop hook and main().
#include <QApplication>
#include <clocale>

#include "gameworld.h"
#include "log.h"
#include "messagebox.h"
#include "services.h"
#include "eventloophook.h"
#include "tarnwickdlg.h"

// Constructed before everything else of this file, destroyed after it.
static CLog g_log;

class CTarnwickApp {
 public:
  int InitInstance() {
    CTarnwickDlg window;
    EventLoopHook hook(&window);
    qApp->installEventFilter(&hook);
    if (window.OnInitDialog()) window.exec();
    qApp->removeEventFilter(&hook);
    return 0;
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Qt takes the user's locale for the C library too; the game's files and
  // log write and read numbers with a decimal point whatever the language.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  QApplication::setStyle(QStringLiteral("Fusion"));
  MessageBoxPrompter prompter;
  ScopedServices services(nullptr, nullptr, &prompter);
  CTarnwickApp app;
  return app.InitInstance();
}
