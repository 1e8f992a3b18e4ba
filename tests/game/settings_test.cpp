/*
 * Checks how settings text is turned into values and how those values travel between the ini_
 * globals and Tarnwick.ini. The parser is tested on strings alone, through a table of inputs.
 * Saving and loading run against a real file in the fixture's own empty working folder. Because
 * the globals are shared by the whole process, the fixture holds a guard that puts them back after
 * each test.
 */
#include <gtest/gtest.h>

#include "gameworld.h"
#include "settings.h"
#include "support.h"

namespace {

using testing_support::GameFolderTest;

// Copies the five globals when constructed and writes them back when destroyed, so a test may
// change them freely, even if an ASSERT ends it early. The indexes in the destructor must follow
// the order of the initializer list.
struct SavedSettings {
  int v[5] = {ini_SIDP, ini_Warning, ini_AutoSaveProfile, ini_Volume, ini_UpdateCheck};
  ~SavedSettings() {
    ini_SIDP = v[0];
    ini_Warning = v[1];
    ini_AutoSaveProfile = v[2];
    ini_Volume = v[3];
    ini_UpdateCheck = v[4];
  }
};

TEST(SettingsText, ReadsWhatIsThereAndKeepsTheRest) {
  struct Case {
    std::string text;
    int read;
    Settings expected;
  } cases[] = {
      {"// Tarnwick settings file\r\n// Do not manually edit!\r\n1\r\n0\r\n1\r\n37\r\n1\r\n", 5, {1, 0, 1, 37, 1}},
      {"edited comment\nanother one\n1 0 1 37 1", 5, {1, 0, 1, 37, 1}},     // LF, one line of numbers
      {"a\nb\n1\n0\n1\n37\n1\ntrailing words 99", 5, {1, 0, 1, 37, 1}},
      {"a\nb\n1\n0\n", 2, {1, 0, 0, 100, 0}},                                // short file
      {"a\nb\n1\nx\n1\n", 1, {1, 1, 0, 100, 0}},                             // unreadable from x on
      {"", 0, {0, 1, 0, 100, 0}},
      {"a\nb\n0 1 0 250 0", 5, {0, 1, 0, 100, 0}},                           // volume kept to 0..100
      {"a\nb\n0 1 0 -4 0", 5, {0, 1, 0, 0, 0}},
      {"a\nb\n99999999999 1 0 50 0", 0, {0, 1, 0, 100, 0}},                  // beyond the int range
      // Each comment line is read up to 1023 characters, the line break
      // counted: a longer one takes up both reads.
      {std::string(1022, 'c') + "\n" + std::string(1022, 'c') + "\r\n1 0 1 37 1", 5, {1, 0, 1, 37, 1}},
      {std::string(1023, 'c') + "\n1 0 1 37 1", 5, {1, 0, 1, 37, 1}},
      {std::string(1500, 'c') + "\nb\n1 0 1 37 1", 0, {0, 1, 0, 100, 0}},
      {std::string(2046, 'c') + "1 0 1 37 1", 5, {1, 0, 1, 37, 1}},
  };
  // Each row starts from a fresh Settings, so fields the text does not reach keep their defaults
  // of 0, 1, 0, 100, 0. A volume of 250 still counts as read and becomes 100, while a number too
  // big for int stops the count. With 1500 characters, the first read takes 1023 and the second
  // the other 477 with the line break, so "b" stands where a number is due and the count is 0.
  for (const Case& c : cases) {
    Settings s;
    EXPECT_EQ(ParseSettings(c.text, s), c.read) << c.text;
    EXPECT_EQ(s.sidp, c.expected.sidp) << c.text;
    EXPECT_EQ(s.warning, c.expected.warning) << c.text;
    EXPECT_EQ(s.autoSaveProfile, c.expected.autoSaveProfile) << c.text;
    EXPECT_EQ(s.volume, c.expected.volume) << c.text;
    EXPECT_EQ(s.updateCheck, c.expected.updateCheck) << c.text;
  }
}

class SettingsFile : public GameFolderTest {
  SavedSettings saved_;
};

TEST_F(SettingsFile, SaveWritesTheSevenLinesAndLoadReadsThemBack) {
  ini_SIDP = 1;
  ini_Warning = 0;
  ini_AutoSaveProfile = 1;
  ini_Volume = 37;
  ini_UpdateCheck = 0;
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(testing_support::ReadBytes("Tarnwick.ini"),
            "// Tarnwick settings file\r\n// Do not manually edit!\r\n1\r\n0\r\n1\r\n37\r\n0\r\n");
  // 9 differs from every saved value, so the checks below pass only if loading really replaces all
  // five.
  ini_SIDP = ini_Warning = ini_AutoSaveProfile = ini_Volume = ini_UpdateCheck = 9;
  LoadSettings();
  EXPECT_EQ(ini_SIDP, 1);
  EXPECT_EQ(ini_Warning, 0);
  EXPECT_EQ(ini_AutoSaveProfile, 1);
  EXPECT_EQ(ini_Volume, 37);
  EXPECT_EQ(ini_UpdateCheck, 0);
}

TEST_F(SettingsFile, MissingFileGivesFirstRunValuesAndIsNotCreated) {
  // Warning and volume start away from the expected 1 and 100, which shows that loading sets them
  // even without a file.
  ini_SIDP = ini_Warning = ini_AutoSaveProfile = ini_Volume = ini_UpdateCheck = 0;
  LoadSettings();
  EXPECT_EQ(ini_SIDP, 0);
  EXPECT_EQ(ini_Warning, 1);
  EXPECT_EQ(ini_AutoSaveProfile, 0);
  EXPECT_EQ(ini_Volume, 100);
  EXPECT_EQ(ini_UpdateCheck, 0);
  EXPECT_FALSE(std::filesystem::exists("Tarnwick.ini"));
}

TEST_F(SettingsFile, UnwritableFileReportsFailureAndKeepsTheOldOne) {
  testing_support::WriteBytes("Tarnwick.ini", "old");
  // A directory cannot be opened as a file for writing, so the save fails before it can replace
  // the old settings.
  std::filesystem::create_directory("Tarnwick.ini.tmp");  // the temporary name is taken
  EXPECT_FALSE(SaveSettings());
  EXPECT_EQ(testing_support::ReadBytes("Tarnwick.ini"), "old");
}

}  // namespace
