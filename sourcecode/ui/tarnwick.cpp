// The program: the application object, the event-loop hook, the end on a
// signal and main().
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gameworld.h"
#include "journal.h"
#include "log.h"
#include "messagebox.h"
#include "record.h"
#include "services.h"
#include "download.h"
#include "eventloophook.h"
#include "fileio.h"
#include "playlist.h"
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
//
// A transfer over the network (the update check, Submit statistics) blocks
// the event loop: the handler also tells it to stop, and hands the signal on
// to the main thread when another thread caught it, so the transfer's wait
// ends at once rather than at its next timeout.
int g_signalPipe[2] = {-1, -1};
bool g_signalsInstalled = false;
pthread_t g_mainThread;

extern "C" void OnEndSignal(int signo) {
  const int saved = errno;
  tarnwick::net::RequestStop();
  if (!pthread_equal(pthread_self(), g_mainThread)) {
    pthread_kill(g_mainThread, signo);
  } else {
    const unsigned char number = static_cast<unsigned char>(signo);
    // Non-blocking: with the pipe full, the signals already queued suffice.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &number, 1);
  }
  errno = saved;
}

// Runs before the libraries' and the program's static objects are made (as
// soon as the system has loaded them), so a signal in the first moments of
// start-up ends the game as later ones do: the event loop reads it once it
// runs. It needs nothing but system calls.
void InstallEndSignals() {
  // A file-size limit makes a write fail with an error the save reports,
  // instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
  g_mainThread = pthread_self();
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the save's system calls go on undisturbed
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signo, &action, nullptr);
  g_signalsInstalled = true;
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const g_installEndSignals)() = &InstallEndSignals;

const char* SignalName(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

// Ends the game as the Exit command does, in the same order: saves it when
// the player's setting asks for saving on exit and a game is in play (not a
// lost one: that is neither saved nor deleted), shuts the audio down, waits
// for the save's last step, lets the playlist and the log write their closing
// lines and ends the process with status 0. It does not return to the event
// loop, so further signals (queued in the pipe meanwhile) change nothing.
[[noreturn]] void EndOnSignal(int signo) {
  g_log.Write("\n%s received: ending the game.", SignalName(signo));
  if (g_world.GameInPlay() && ini_AutoSaveProfile == 1) {
    const SaveResult saved = g_world.SaveProfile(g_world.nickname);
    if (!saved.ok) g_log.Write("\nThe game could not be saved: %s", saved.error.c_str());
  }
  directXAudio_Shutdown();
  WaitForSaveCleanup();
  g_playlist.Shutdown();
  tarnwick::logfile::Finish();
  std::fflush(nullptr);
  ::_exit(0);
}

// `--launch-error TEXT`: the launcher could not prepare the game folder. The
// message is shown in a window (started from a menu, nobody reads standard
// error) and nothing is written.
int ShowLaunchError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarnwick"),
                  QCoreApplication::translate("main", "Tarnwick cannot be started:\n%1").arg(text));
  box.exec();
  return 1;
}

// One game at a time in a game folder: two would save the same profiles
// over each other. A second one says so and ends before it writes anything
// (its log included): a read-only game, whose progress could never be
// saved, would only lose the player's time. The lock lives as long as the
// process; the kernel lets go when the game ends, however it ends.
bool ClaimGameFolder(tarnwick::fileio::FolderLock& lock) {
  std::string why;
  switch (lock.Take(".", 0, &why)) {
    case tarnwick::fileio::FolderLock::Result::Held:
      return true;
    case tarnwick::fileio::FolderLock::Result::Busy:
      break;
    case tarnwick::fileio::FolderLock::Result::Failed:
      // Nothing to protect against that cannot also stop the game's files.
      std::fprintf(stderr, "Tarnwick: the game folder could not be locked: %s\n", why.c_str());
      return true;
  }
  tarnwick::logfile::Disable();
  char here[4096];
  const QString folder = ::getcwd(here, sizeof here) ? QString::fromLocal8Bit(here) : QStringLiteral(".");
  const QString text = QCoreApplication::translate(
                           "main",
                           "Tarnwick is already running in this game folder:\n%1\n\n"
                           "Only one game at a time may use it, so that no two games save over each other. "
                           "Switch to the game that is running, or close it first.")
                           .arg(folder);
  std::fprintf(stderr, "Tarnwick: %s\n", text.toLocal8Bit().constData());
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarnwick"), text);
  box.exec();
  return false;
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
  const bool launchError = argc == 3 && std::strcmp(argv[1], "--launch-error") == 0;
  if (launchError) tarnwick::logfile::Disable();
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
  if (launchError) return ShowLaunchError(QString::fromLocal8Bit(argv[2]));
  tarnwick::fileio::FolderLock gameFolder;
  if (!ClaimGameFolder(gameFolder)) return 1;
  // Read in every event loop, the modal dialogs' included.
  std::unique_ptr<QSocketNotifier> notifier;
  if (g_signalsInstalled) {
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
