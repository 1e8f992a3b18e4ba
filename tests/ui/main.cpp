// The window tests run in one QApplication on the offscreen platform, also
// when the test list is read at build time, with the music on a silent
// audio device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The music plays on SDL's dummy device: it decodes and advances as on a
  // sound card, on any machine and without a sound.
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  // Qt wants a private runtime folder; a bare test environment has none.
  std::filesystem::path runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QByteArray pattern = (std::filesystem::temp_directory_path() / "tarnwick-ui-runtime-XXXXXX").string().c_str();
    if (char* made = ::mkdtemp(pattern.data())) {  // mkdtemp creates it with mode 0700
      runtimeDir = made;
      qputenv("XDG_RUNTIME_DIR", pattern);
    }
  }

  // Pictures are cached per user; the tests keep theirs to themselves.
  std::filesystem::path cacheDir;
  {
    QByteArray pattern = (std::filesystem::temp_directory_path() / "tarnwick-ui-cache-XXXXXX").string().c_str();
    if (char* made = ::mkdtemp(pattern.data())) {
      cacheDir = made;
      qputenv("XDG_CACHE_HOME", pattern);
    }
  }

  int result = 0;
  {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }

  for (const std::filesystem::path& dir : {cacheDir, runtimeDir}) {
    if (dir.empty()) continue;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  return result;
}
