// The load game dialog: the list of profiles, the empty case, deleting and
// the Cancel rule.
#include <QSignalSpy>
#include <QTest>

#include "loadgamedialog.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WriteBytes;
using ui_testing::Lines;
using ui_testing::Row;

// Runs the load game dialog against real folders below "profiles" and checks the list on screen
// and the files on disk side by side. A test first saves its profiles and sets profileDialogShown,
// then builds the dialog, because the constructor already fills the list and decides about Cancel.
// Button presses then load, delete or cancel; questions take their reply from ui.answers, and the
// boxes shown collect in ui.boxes. Tests that look for a certain profile find its row by the text
// shown, as the order of the list is not relied on.
class LoadGameDialogTest : public ui_testing::UiTest {};

// The order in which a folder's entries are read is not fixed, so lists are compared sorted. The
// parameter is a copy because sort() works in place.
QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

TEST_F(LoadGameDialogTest, ListsTheProfileFoldersOnly) {
  // A fatal failure inside a helper only leaves the helper; the macro ends this test as well, so
  // it does not go on without its profile.
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("beta"));
  WriteBytes("profiles/notes.txt", "a stray file\n");
  // A real folder, so being a folder is not enough to be listed: this one has to be left out as
  // well as the stray file.
  fs::create_directories("profiles/.staging");
  g_world.profileDialogShown = 1;

  CLoadGameDialog dialog;
  EXPECT_EQ(Sorted(Lines(dialog, IDC_PROFILE_LIST)), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
  EXPECT_EQ(dialog.profileListCount, 2);
  EXPECT_EQ(Row(dialog, IDC_PROFILE_LIST), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(LoadGameDialogTest, WithoutProfilesItInformsAndClosesWithoutBeingShown) {
  const struct {
    const char* what;
    // Prepares the disk for its case. The cases share one working folder and nothing is removed
    // between them, so the one without a profiles folder has to come first.
    std::function<void()> make;
  } cases[] = {
      {"no profiles folder", [] {}},
      {"only a stray file and the staging folder",
       [] {
         WriteBytes("profiles/notes.txt", "a stray file\n");
         fs::create_directories("profiles/.staging");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    ui.boxes.clear();
    g_world.profileDialogShown = 0;
    // Replaces any script with one that fails, so the dialog cannot appear unnoticed.
    Play<TemplateDialog>([](TemplateDialog& d) {
      ADD_FAILURE() << "the dialog was shown";
      return d.result();
    });
    CLoadGameDialog dialog;
    // Run gives IDOK although nothing was loaded, so the result alone does not tell a caller that
    // a profile is in play; the empty nickname below shows that none is.
    EXPECT_EQ(dialog.Run(), int{IDOK});
    EXPECT_EQ(Played(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "You can't load a profile, \nsince there are no saved profiles.");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(ui.boxes[0].buttons, std::nullopt);
    EXPECT_EQ(dialog.profileListCount, 0);
    // A dialog that never appeared does not count as shown, so the flag that enables Cancel stays
    // 0.
    EXPECT_EQ(g_world.profileDialogShown, 0);
    EXPECT_STREQ(g_world.nickname, "");
  }
}

TEST_F(LoadGameDialogTest, TheLastProfileCannotBeDeleted) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  CLoadGameDialog dialog;
  // No answer is prepared: the refusal has to come instead of the question, not after it, and so
  // there is one box only.
  dialog.Press(IDC_DELETE_PROFILE);

  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "You can't delete this profile.\nAt least one profile must be present");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::None);
  EXPECT_EQ(ui.boxes[0].buttons, std::nullopt);
  EXPECT_TRUE(fs::exists("profiles/alpha/player.txt"));
  EXPECT_EQ(Lines(dialog, IDC_PROFILE_LIST), QStringList{QStringLiteral("alpha")});
}

TEST_F(LoadGameDialogTest, DeletingTheSelectedProfileAsksThenRefillsTheList) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("beta"));
  CLoadGameDialog dialog;
  // Watches that neither answer closes the dialog; the count is still 0 after the delete.
  QSignalSpy finished(&dialog, &QDialog::finished);
  // Row 1, not the row 0 selected at the start, so that deleting the first profile instead of the
  // selected one would be noticed.
  dialog.ControlAs<QListWidget>(IDC_PROFILE_LIST)->setCurrentRow(1);
  // Which name stands in which row depends on the order the folders were read in, so both names
  // are taken from the list.
  const std::string chosen = Lines(dialog, IDC_PROFILE_LIST).at(1).toStdString();
  const std::string other = Lines(dialog, IDC_PROFILE_LIST).at(0).toStdString();

  ui.answers = {PromptAnswer::No};
  dialog.Press(IDC_DELETE_PROFILE);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Delete selected profile?");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Question);
  EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
  EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::YesNo);
  // After No the folder is still on disk and the count is unchanged.
  EXPECT_TRUE(fs::exists("profiles/" + chosen));
  EXPECT_EQ(dialog.profileListCount, 2);

  ui.boxes.clear();
  ui.answers = {PromptAnswer::Yes};
  dialog.Press(IDC_DELETE_PROFILE);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Delete selected profile?");
  EXPECT_EQ(ui.boxes[1].text, "Profile deleted.");
  EXPECT_EQ(ui.boxes[1].icon, PromptIcon::Information);
  EXPECT_FALSE(fs::exists("profiles/" + chosen));
  EXPECT_TRUE(fs::exists("profiles/" + other + "/player.txt"));
  EXPECT_EQ(Lines(dialog, IDC_PROFILE_LIST), QStringList{QString::fromStdString(other)});
  EXPECT_EQ(dialog.profileListCount, 1);
  // Refilling the list selects its first row again, so the next press has a profile to act on.
  EXPECT_EQ(Row(dialog, IDC_PROFILE_LIST), 0);
  EXPECT_EQ(finished.count(), 0);

  // Now only one is left.
  ui.boxes.clear();
  dialog.Press(IDC_DELETE_PROFILE);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"You can't delete this profile.\nAt least one profile must be present"});
  EXPECT_TRUE(fs::exists("profiles/" + other + "/player.txt"));
}

TEST_F(LoadGameDialogTest, CancelIsOfferedOnlyWhenTheDialogWasShownBefore) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  // An unusual amount, so that the comparison at the end would show it if a profile had been
  // loaded over the running game.
  g_world.cash = 4321;
  const std::string before = ui_testing::Snapshot(g_world, clock.now);
  {
    g_world.profileDialogShown = 0;
    CLoadGameDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    EXPECT_FALSE(dialog.Control(IDCANCEL)->isEnabled());
    // Building the dialog sets the flag, so the next one offers Cancel. The button here was
    // decided by the old value, 0.
    EXPECT_EQ(g_world.profileDialogShown, 1);
    // Escape closes a QDialog by default, so greying the button is not enough: the key has to be
    // without effect too.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 0);
  }
  {
    g_world.profileDialogShown = 1;
    CLoadGameDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    EXPECT_TRUE(dialog.Control(IDCANCEL)->isEnabled());
    dialog.Press(IDCANCEL);
    ASSERT_EQ(finished.count(), 1);
    // The first argument of the first signal is the result code: callers get the IDCANCEL of the
    // button.
    EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDCANCEL});
  }
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace

namespace {

// A folder whose name is not valid UTF-8 (as a profile copied from another
// system may have) is listed, loaded and deleted under its own name, byte
// for byte; the list shows it with a replacement character.
TEST_F(LoadGameDialogTest, AFolderNameThatIsNotUtf8IsLoadedAndDeletedByItsBytes) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  // In UTF-8 the byte EB opens a sequence of three bytes; at the end of the name the other two are
  // missing, which makes it invalid.
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("Zo\xEB"));  // Latin-1, not UTF-8
  const std::string bytes = "Zo\xEB";
  // Some file systems refuse or change such a name. The test stops here then, as the rest would
  // prove nothing.
  ASSERT_TRUE(fs::is_directory("profiles/" + bytes));
  g_world.profileDialogShown = 1;
  {
    CLoadGameDialog dialog;
    const QStringList lines = Lines(dialog, IDC_PROFILE_LIST);
    // The row is found by what the list shows: the stray byte appears as U+FFFD.
    const int row = static_cast<int>(lines.indexOf(QStringLiteral("Zo\uFFFD")));
    ASSERT_GE(row, 0) << lines.join(QStringLiteral(", ")).toStdString();
    dialog.ControlAs<QListWidget>(IDC_PROFILE_LIST)->setCurrentRow(row);
    g_world.quitRequested = 0;
    dialog.Press(IDOK);
    EXPECT_EQ(g_world.quitRequested, 0);
    // The byte EB cannot be recovered from the replacement character, so a match here means that
    // the name was not taken from the shown text.
    EXPECT_EQ(std::string(g_world.nickname), bytes);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
  }
  {
    // A new dialog reads the folders again, so the delete is tried on its own and not on what the
    // load left behind.
    CLoadGameDialog dialog;
    const int row = static_cast<int>(Lines(dialog, IDC_PROFILE_LIST).indexOf(QStringLiteral("Zo\uFFFD")));
    ASSERT_GE(row, 0);
    dialog.ControlAs<QListWidget>(IDC_PROFILE_LIST)->setCurrentRow(row);
    ui.answers = {PromptAnswer::Yes};
    dialog.Press(IDC_DELETE_PROFILE);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "Profile deleted.");
    EXPECT_FALSE(fs::exists("profiles/" + bytes));
    EXPECT_EQ(Lines(dialog, IDC_PROFILE_LIST), QStringList{QStringLiteral("alpha")});
  }
}

// A delete that leaves the folder (files the game does not know) says so
// and which files, and the folder stays in the list.
TEST_F(LoadGameDialogTest, ADeleteThatLeavesTheFolderSaysSo) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("alpha"));
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("beta"));
  // One file that is not part of a profile is enough to keep the folder from being removed.
  WriteBytes("profiles/beta/.DS_Store", "finder");
  g_world.profileDialogShown = 1;
  CLoadGameDialog dialog;
  const int row = static_cast<int>(Lines(dialog, IDC_PROFILE_LIST).indexOf(QStringLiteral("beta")));
  ASSERT_GE(row, 0);
  dialog.ControlAs<QListWidget>(IDC_PROFILE_LIST)->setCurrentRow(row);
  ui.answers = {PromptAnswer::Yes};
  dialog.Press(IDC_DELETE_PROFILE);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].icon, PromptIcon::Warning);
  // Only the parts that matter are searched for, the folder and the file left in it, so the rest
  // of the wording may change.
  EXPECT_NE(ui.boxes[1].text.find("\"profiles/beta\" is still there"), std::string::npos) << ui.boxes[1].text;
  EXPECT_NE(ui.boxes[1].text.find(".DS_Store"), std::string::npos) << ui.boxes[1].text;
  // The list shows what is on disk after the attempt, not what was asked for: beta is still there
  // and can be chosen again.
  EXPECT_EQ(Sorted(Lines(dialog, IDC_PROFILE_LIST)), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
}

}  // namespace
