// Prints the checksum of a new game built from a data folder: the value for
// the build setting TARNWICK_DATA_CHECKSUM after the shipped data changed.
//   tarnwick-checksum [data-folder]
#include <cstdio>
#include <memory>
#include <string>

#include "gameworld.h"
#include "worldfiles.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "data";
  auto w = std::make_unique<GameWorld>();
  std::string error;
  if (!ReadWorldFolder(folder, *w, error, nullptr)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  SetStartValues(*w, 0);
  std::printf("%d\n", ProfileChecksum(*w));
  return 0;
}
