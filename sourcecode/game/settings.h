// The player's settings, kept in "Tarnwick.ini": two comment lines and then
// five numbers (the ini_* globals declared in gameworld.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* kSettingsFile = "Tarnwick.ini";
// A comment line is read up to this many characters at a time.
inline constexpr std::size_t kSettingsCommentChars = 1023;

// The numbers the file holds.
inline constexpr int kSettingsCount = 5;

struct Settings {
  int sidp = 0;
  int warning = 1;
  int autoSaveProfile = 0;
  int volume = 100;
  int updateCheck = 0;
};

// Reads settings text: values that are missing or unreadable keep what
// `settings` held before. Returns how many of the five numbers were read.
int ParseSettings(std::string_view text, Settings& settings);
// The file's exact content for these settings.
std::string FormatSettings(const Settings& settings);

// Reads "Tarnwick.ini" into the ini_* globals. What the file does not give
// keeps its first-run value (merging off, warnings on, no automatic save,
// volume 100, no update check).
void LoadSettings();
// Replaces "Tarnwick.ini" with the ini_* globals. False when it could not be
// written, with `why` (may be null) saying why; the old file is then left as
// it was, unless the disk failed to flush the folder after the new file was
// renamed into place (`inPlace`, may be null, says so).
bool SaveSettings(std::string* why = nullptr, bool* inPlace = nullptr);
