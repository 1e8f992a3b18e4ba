// The program: the application object, the event-loop hook, the end on a
// signal and main().
#include <QApplication>
#include <QSocketNotifier>
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>

#include "gameworld.h"
#include "journal.h"
#include "log.h"
#include "messagebox.h"
#include "record.h"
#include "services.h"
#include "eventloophook.h"
#include "sound.h"
#include "tarnwickdlg.h"
#include "translation.h"
#include "worldfiles.h"
#include "templatecontrols.h"

// Constructed before everything else of this file, destroyed after it.
static CLog g_log;

namespace {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, kill) end
// the game as the Exit command does, without asking anything: nobody may be
// there to answer. The handler only writes the signal's number into a pipe;
// the event loop reads it and does the work.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signo) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signo);
  // Non-blocking: with the pipe full, the signals already queued suffice.
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &number, 1);
  errno = saved;
}

bool InstallEndSignals() {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the save's system calls go on undisturbed
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signo, &action, nullptr);
  return true;
}

const char* SignalName(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// Whether a game is being played that the Exit command would save: a new
// game or a loaded profile that was not refused.
bool GameInPlay() {
  return g_world.originSerial > 0 && g_world.nickname[0] != '\0' && g_world.quitRequested == 0;
}

// Saves the game when the player's setting asks for saving on exit, shuts
// the audio down, closes the log with its closing line and ends the process
// with status 0. It does not return to the event loop, so further signals
// (queued in the pipe meanwhile) change nothing.
[[noreturn]] void EndOnSignal(int signo) {
  g_log.Write("\n%s received: ending the game.", SignalName(signo));
  if (GameInPlay() && ini_AutoSaveProfile == 1) {
    const SaveResult saved = g_world.SaveProfile(g_world.nickname);
    if (!saved.ok) g_log.Write("\nThe game could not be saved: %s", saved.error.c_str());
  }
  WaitForSaveCleanup();
  directXAudio_Shutdown();
  tarnwick::logfile::Finish();
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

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
  // The audio library would otherwise take SIGINT and SIGTERM for itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool signalsHandled = InstallEndSignals();
  QApplication application(argc, argv);
  // Qt takes the user's locale for the C library too; the game's files and
  // log write and read numbers with a decimal point whatever the language.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  // Lets docks and task bars match the window to the menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
  QApplication::setStyle(MakeGameStyle());  // Fusion
  // What is shown speaks the player's language (English without a
  // translation); the files on disk stay English.
  tarnwick::ui::UseSystemLanguage();
  // Read in every event loop, the modal dialogs' included.
  std::unique_ptr<QSocketNotifier> notifier;
  if (signalsHandled) {
    notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
      unsigned char number = 0;
      if (::read(g_signalPipe[0], &number, 1) == 1) EndOnSignal(number);
    });
  }
  MessageBoxPrompter prompter;
  ScopedServices services(nullptr, nullptr, &prompter);
  // The rules record the game into the journal and the game record from the
  // first game on.
  g_world.journal = &g_journal;
  g_world.record = &g_record;
  // The player goes on while the disk frees what a save replaced.
  SetSaveCleanupInBackground(true);
  CTarnwickApp app;
  const int status = app.InitInstance();
  WaitForSaveCleanup();
  return status;
}
