/*
 * Moves the five player settings between the ini_* globals and a small text file. Loading starts
 * from a Settings object with first-run values, lets the parser overwrite what the text supplies,
 * then copies all five fields to the globals, so a missing or damaged file still leaves them
 * defined. Saving formats a snapshot of the globals and hands it to an atomic write. The file
 * holds bare numbers, so parser and formatter must list the fields in the same order.
 */
#include "settings.h"

#include "fileio.h"
#include "gameworld.h"
#include "log.h"
#include "textreader.h"
#include "textutil.h"

static CLog g_log;

int ParseSettings(std::string_view text, Settings& settings) {
  tarnwick::TextReader in(text);
  // Two comment lines, each read into a line buffer of 1024 characters: a
  // longer comment takes up more than one of the two reads.
  in.SkipLineUpTo(kSettingsCommentChars);
  in.SkipLineUpTo(kSettingsCommentChars);
  int* const fields[] = {&settings.sidp, &settings.warning, &settings.autoSaveProfile, &settings.volume,
                         &settings.updateCheck};
  int read = 0;
  for (int* field : fields) {
    int value = 0;
    // Position is the only thing that identifies a number, so the first unreadable one ends the
    // loop: "1 0 x 50 1" sets two fields and returns 2.
    if (!in.ReadInt(value)) break;
    *field = value;
    ++read;
  }
  // Applied even when the text gave no volume, so the caller's own value also ends up within 0 to
  // 100.
  if (settings.volume < 0) settings.volume = 0;
  if (settings.volume > 100) settings.volume = 100;
  return read;
}

std::string FormatSettings(const Settings& s) {
  return tarnwick::Format("// Tarnwick settings file\r\n// Do not manually edit!\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n",
                          s.sidp, s.warning, s.autoSaveProfile, s.volume, s.updateCheck);
}

void LoadSettings() {
  g_log.Write("\nLoading settings.");
  Settings s;  // first-run values
  std::string text, why;
  const auto status = tarnwick::fileio::ReadFile(kSettingsFile, text, 64 * 1024, &why);
  if (status == tarnwick::fileio::ReadStatus::Ok) {
    const int read = ParseSettings(text, s);
    if (read < kSettingsCount)
      g_log.Write("\nSettings file \"%s\" damaged: %d of its %d numbers could be read; the others keep their "
                  "first-run values",
                  kSettingsFile, read, kSettingsCount);
  } else if (status != tarnwick::fileio::ReadStatus::Missing)
    g_log.Write("\nSettings not read: %s", why.c_str());
  ini_SIDP = s.sidp;
  g_log.Write("\n ini_SIDP=%d", ini_SIDP);
  ini_Warning = s.warning;
  g_log.Write("\n ini_Warning=%d", ini_Warning);
  ini_AutoSaveProfile = s.autoSaveProfile;
  g_log.Write("\n ini_AutoSaveProfile=%d", ini_AutoSaveProfile);
  ini_Volume = s.volume;
  ini_UpdateCheck = s.updateCheck;
  g_log.Write("\nFinished loading settings.");
}

bool SaveSettings(std::string* why, bool* inPlace) {
  g_log.Write("\nSaving settings.");
  if (inPlace) *inPlace = false;
  // Aggregate initialisation: the globals must follow the member order of Settings.
  const Settings s{ini_SIDP, ini_Warning, ini_AutoSaveProfile, ini_Volume, ini_UpdateCheck};
  std::string reason;
  bool ok = tarnwick::fileio::WriteFileAtomic(kSettingsFile, FormatSettings(s), &reason);
  if (ok && !tarnwick::fileio::SyncDir(".", &reason)) {
    ok = false;
    if (inPlace) *inPlace = true;
  }
  if (ok)
    g_log.Write("\nFinished saving settings.");
  else
    g_log.Write("\nSaving settings failed: %s", reason.c_str());
  if (why) *why = reason;
  return ok;
}
