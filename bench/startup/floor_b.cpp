// Start-up floor B: floor A plus the audio device opened as the game opens
// it (SDL's audio subsystem, the Ogg and MP3 decoders, 44.1 kHz stereo with
// 1024-frame chunks).
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <SDL.h>
#include <SDL_mixer.h>

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QApplication application(argc, argv);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024);
  }
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Floor"));
  dialog.resize(400, 200);
  dialog.show();
  QTimer::singleShot(0, &application, &QApplication::quit);
  const int status = application.exec();
  // Closing the device takes two buffer lengths; the measurement ends at the
  // map, long before.
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return status;
}
