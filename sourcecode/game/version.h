// The game's version, and the main window's caption that carries it: the
// one place where either is written.
#pragma once

#define TARNWICK_VERSION "1.0.03"

namespace tarnwick {

inline constexpr const char* kGameVersion = TARNWICK_VERSION;
inline constexpr const char* kMainWindowCaption = "Tarnwick " TARNWICK_VERSION " (release)";

}  // namespace tarnwick
