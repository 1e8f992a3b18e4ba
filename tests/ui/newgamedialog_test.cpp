// The new game dialog: what it offers on opening, the nicknames it refuses,
// the overwrite question, a new game, "Load game" and "Exit game".
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "loadgamedialog.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using ui_testing::Lines;

class NewGameDialogTest : public ui_testing::UiTest {};

TEST_F(NewGameDialogTest, AtStartUpWithoutProfilesOnlyNewGameAndExitAreOffered) {
  g_world.profileDialogShown = 0;
  // Set so that the 0 expected below can only come from the constructor, which clears a quit
  // request left over from before.
  g_world.quitRequested = 1;
  CNewGameDialog dialog;
  QSignalSpy finished(&dialog, &QDialog::finished);

  EXPECT_FALSE(dialog.Control(IDCANCEL)->isEnabled());
  EXPECT_FALSE(dialog.Control(IDC_LOAD_GAME)->isEnabled());
  EXPECT_TRUE(dialog.Control(IDOK)->isEnabled());
  EXPECT_TRUE(dialog.Control(IDC_EXIT_GAME)->isEnabled());
  EXPECT_EQ(g_world.profileDialogShown, 1);
  EXPECT_EQ(g_world.quitRequested, 0);

  // With Cancel disabled, Escape does not dismiss the dialog either.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // No finished signal means that the dialog is still open; the key press was ignored, not
  // answered with a box.
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(NewGameDialogTest, DuringPlayCancelIsOfferedAndLoadGameFollowsTheProfileFolders) {
  g_world.profileDialogShown = 1;
  // A stray file and the staging folder are no profiles.
  WriteBytes("profiles/notes.txt", "not a profile\n");
  fs::create_directories("profiles/.staging");
  {
    // The buttons are set when the dialog is made, so this one goes out of scope and another is
    // built once a profile exists.
    CNewGameDialog dialog;
    EXPECT_TRUE(dialog.Control(IDCANCEL)->isEnabled());
    EXPECT_FALSE(dialog.Control(IDC_LOAD_GAME)->isEnabled());
  }
  // A fatal failure inside the helper ends only the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("ace"));
  g_world.cash = 4321;
  const std::string before = ui_testing::Snapshot(g_world, clock.now);

  CNewGameDialog dialog;
  QSignalSpy finished(&dialog, &QDialog::finished);
  EXPECT_TRUE(dialog.Control(IDC_LOAD_GAME)->isEnabled());
  EXPECT_EQ(g_world.profileDialogShown, 1);

  QTest::keyClick(&dialog, Qt::Key_Escape);  // as Cancel
  ASSERT_EQ(finished.count(), 1);
  // The first argument of the first signal is the dialog's result.
  EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDCANCEL});
  EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  EXPECT_EQ(g_world.newGameStarted, 0);
}

TEST_F(NewGameDialogTest, UnusableNicknamesAreRefusedAndTheDialogStaysOpen) {
  // Length is limited in characters and in bytes. 256 characters are one too many, 255 letters of
  // 2 bytes make 510 bytes, and 128 of them make 256, one more than a folder name can hold.
  const struct {
    const char* what;
    // The literal for the control character is split in two because "\x01c" would be read as a
    // single escape.
    QString name;
  } cases[] = {
      {"empty", QString()},
      {"256 characters", QString(256, QLatin1Char('n'))},
      {"255 characters of 2 bytes: no folder holds 510 bytes", QString(255, QChar(0xe9))},
      {"128 characters of 2 bytes", QString(128, QChar(0xe9))},
      {"slash", QStringLiteral("a/b")},
      {"backslash", QStringLiteral("a\\b")},
      {"parent folder", QStringLiteral("..")},
      {"this folder", QStringLiteral(".")},
      {"colon", QStringLiteral("x:y")},
      {"device name", QStringLiteral("CON")},
      {"control character", QStringLiteral("ab\x01" "c")},
      {"trailing dot", QStringLiteral("name.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.boxes.clear();
    CNewGameDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.SetText(IDC_NICKNAME_EDIT, c.name);
    dialog.Press(IDOK);

    // Fatal on failure, since the next lines read the first box.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Error:\nInvalid nickname entered.");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::None);
    // No button set is recorded: this is a message, not a question that needs an answer.
    EXPECT_EQ(ui.boxes[0].buttons, std::nullopt);
    EXPECT_EQ(ui.boxes[0].ShownCaption(), "Tarnwick");
    EXPECT_EQ(finished.count(), 0);
    // The refused name stays in the field, so the player can correct it.
    EXPECT_EQ(dialog.Text(IDC_NICKNAME_EDIT), c.name);
    EXPECT_EQ(g_world.newGameStarted, 0);
    EXPECT_STREQ(g_world.nickname, "");
    EXPECT_EQ(g_world.locationCount, 0);
    // The first test guards the second, because is_empty throws when the folder does not exist. An
    // empty folder is accepted; a profile in it is not.
    EXPECT_FALSE(fs::exists("profiles") && !fs::is_empty("profiles"));
  }
}

// The third name is 127 letters of 2 bytes and one of 1 byte, which makes exactly 255 bytes.
TEST_F(NewGameDialogTest, AGoodNicknameStartsAndSavesANewGame) {
  // 255 characters is the longest nickname, and 255 bytes the longest folder
  // name: letters outside ASCII count one each up to that.
  for (const QString& name : {QStringLiteral("Dock Rat 7"), QString(255, QLatin1Char('n')),
                              QString(127, QChar(0xe9)) + QLatin1Char('n'), QStringLiteral("Zoë Kälvä Ørsted")}) {
    SCOPED_TRACE(name.size());
    // Cleared on each pass, so the 1 expected below belongs to this nickname and not to the one
    // before.
    g_world.newGameStarted = 0;
    CNewGameDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.SetText(IDC_NICKNAME_EDIT, name);
    dialog.Press(IDOK);

    // The message is built only when the check fails, and then there is a first box to read.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDOK});
    EXPECT_EQ(g_world.newGameStarted, 1);
    EXPECT_EQ(g_world.quitRequested, 0);
    EXPECT_EQ(QString::fromUtf8(g_world.nickname), name);
    EXPECT_EQ(g_world.locationCount, 8);
    EXPECT_EQ(g_world.cash, 1000);
    EXPECT_TRUE(fs::is_regular_file(fs::path("profiles") / name.toStdString() / "player.txt"));
  }
}

TEST_F(NewGameDialogTest, AnExistingProfileIsOverwrittenOnlyWhenThePlayerSaysYes) {
  const std::string old = "an old profile, byte for byte\r\n";
  // Not a readable profile, yet the question is still asked: it depends on the profile being
  // there, not on what is in it.
  WriteBytes("profiles/ace/player.txt", old);
  CNewGameDialog dialog;
  QSignalSpy finished(&dialog, &QDialog::finished);
  dialog.SetText(IDC_NICKNAME_EDIT, QStringLiteral("ace"));

  ui.answers = {PromptAnswer::No};
  // After No the dialog is still open with the name in place, and neither the old file nor the
  // world has changed.
  dialog.Press(IDOK);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "A profile with this name already exists!\n\nOverwrite it?");
  EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
  EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
  EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(ReadBytes("profiles/ace/player.txt"), old);
  EXPECT_EQ(g_world.newGameStarted, 0);
  EXPECT_STREQ(g_world.nickname, "");
  EXPECT_EQ(dialog.Text(IDC_NICKNAME_EDIT), QStringLiteral("ace"));

  ui.answers = {PromptAnswer::Yes};
  // The same dialog is used again, and the boxes are not cleared, so the repeated question is the
  // second entry.
  dialog.Press(IDOK);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, ui.boxes[0].text);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(g_world.newGameStarted, 1);
  EXPECT_NE(ReadBytes("profiles/ace/player.txt"), old);
  // What is there now is the new game.
  auto saved = std::make_unique<GameWorld>();
  saved->LoadProfile("ace");
  EXPECT_EQ(saved->quitRequested, 0);
  EXPECT_EQ(saved->cash, 1000);
  EXPECT_EQ(saved->locationCount, 8);
}

TEST_F(NewGameDialogTest, ExitGameAsksAndQuitsOnlyOnYes) {
  for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
    const bool yes = answer == PromptAnswer::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    ui.boxes.clear();
    ui.answers = {answer};
    CNewGameDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    // A usable nickname is typed in, to show that leaving the game neither starts nor saves one
    // under it.
    dialog.SetText(IDC_NICKNAME_EDIT, QStringLiteral("ace"));
    dialog.Press(IDC_EXIT_GAME);

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Quit Tarnwick?");
    EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
    EXPECT_EQ(ui.boxes[0].caption, "Tarnwick");
    EXPECT_EQ(ui.boxes[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(g_world.quitRequested, yes ? 1 : 0);
    EXPECT_EQ(finished.count(), yes ? 1 : 0);
    if (yes) {
      // Leaving closes the dialog with IDOK too, so a caller has to look at quitRequested to tell
      // it from a started game.
      EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDOK});
    }
    EXPECT_EQ(g_world.newGameStarted, 0);
    EXPECT_FALSE(fs::exists("profiles"));
  }
}

TEST_F(NewGameDialogTest, LoadGameClosesTheDialogAndOpensTheLoadDialogWithoutCancel) {
  ASSERT_NO_FATAL_FAILURE(ui_testing::SaveNewProfile("ace"));
  // The New Game command during play: Cancel of the new game dialog is offered.
  g_world.profileDialogShown = 1;
  // Set to 1 so that the checks for 0 show that choosing "Load game" clears it, before the load
  // dialog opens.
  g_world.newGameStarted = 1;
  // Differs from the 1000 in the saved profile, so the cash at the end shows that the profile was
  // really loaded.
  g_world.cash = 4321;
  CNewGameDialog dialog;
  QSignalSpy finished(&dialog, &QDialog::finished);
  ASSERT_TRUE(dialog.Control(IDC_LOAD_GAME)->isEnabled());

  // Runs while the press of "Load game" is still in progress, which lets it check the order: the
  // first dialog has finished before the second one is up.
  Play<CLoadGameDialog>([&](CLoadGameDialog& load) {
    EXPECT_EQ(finished.count(), 1) << "the new game dialog is closed first";
    EXPECT_FALSE(load.Control(IDCANCEL)->isEnabled());
    EXPECT_EQ(g_world.newGameStarted, 0);
    EXPECT_EQ(Lines(load, IDC_PROFILE_LIST), QStringList{QStringLiteral("ace")});
    // No line is chosen first; OK loads the only profile in the list.
    load.Press(IDOK);
    return load.result();
  });
  dialog.Press(IDC_LOAD_GAME);

  EXPECT_EQ(Played(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), int{IDOK});
  EXPECT_STREQ(g_world.nickname, "ace");
  EXPECT_EQ(g_world.cash, 1000);
  EXPECT_EQ(g_world.newGameStarted, 0);
  EXPECT_EQ(g_world.quitRequested, 0);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
