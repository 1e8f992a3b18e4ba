// The test programs live in other folders than the game: they load the
// network module from where the build made it.
#include "download.h"

namespace {
const bool kModuleSet = [] {
  tarnwick::net::SetNetworkModulePath(TARNWICK_NETWORK_MODULE);
  return true;
}();
}  // namespace
