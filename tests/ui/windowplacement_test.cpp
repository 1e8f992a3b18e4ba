// The trade journal and the hall of fame open whole on the screen, beside
// the main window where there is room and otherwise where they hide the
// least of it, where the player left them for the next opening, and the
// menu command brings back a window that was minimised.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "halloffamewindow.h"
#include "journal.h"
#include "tradejournalwindow.h"
#include "ui_support.h"
#include "windowplacement.h"

namespace {

using windowplacement::Beside;

std::string Text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

TEST(WindowPlacementTest, BesideTheMainWindowWholeOnTheScreenAndHidingTheLeast) {
  const QRect screen(0, 0, 1280, 1024);
  const QRect centred(268, 240, 750, 560);  // the main window's frame, in the middle
  const struct {
    const char* what;
    QRect main;
    QSize size;
    QRect expected;
  } cases[] = {
      {"room to the right", {0, 0, 700, 560}, {540, 380}, {708, 0, 540, 380}},
      {"room to the left only", {530, 100, 750, 560}, {480, 380}, {42, 100, 480, 380}},
      {"room below only", {100, 0, 750, 560}, {540, 380}, {100, 568, 540, 380}},
      // Room on no side: at the top of the screen, covering 140 of the main
      // window's rows (below it, at the bottom, it would cover 156).
      {"the hall of fame, main window in the middle", centred, {540, 380}, {268, 0, 540, 380}},
      // The journal hides the least of it at the top too (300 000 pixels;
      // 312 000 at the bottom, 354 000 at the left, 357 000 at the right).
      {"the journal, main window in the middle", centred, {900, 640}, {268, 0, 900, 640}},
      {"a window larger than the screen", centred, {1400, 1100}, screen},
      {"a second screen beside the first", {1280, 0, 750, 560}, {540, 380}, {2038, 0, 540, 380}},
  };
  for (const auto& c : cases) {
    const QRect room = c.main.left() >= 1280 ? QRect(1280, 0, 1920, 1080) : screen;
    const QRect placed = Beside(c.main, c.size, room);
    EXPECT_EQ(Text(placed), Text(c.expected)) << c.what;
    EXPECT_TRUE(room.contains(placed)) << c.what << ": whole on the screen";
  }
}

class WindowPlacementUiTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    windowplacement::ForgetPlaces();
    g_journal.Clear();
    g_world.journal = &g_journal;
    window = StartMainWindow<ui_testing::TestWindow>("ace");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    g_world.journal = nullptr;
    UiTest::TearDown();
  }
  QWidget* Open(int command) {
    window->OnCommand(command);
    if (command == ID_STATISTICS_JOURNAL) return window->JournalWindow();
    return window->HallOfFameView();
  }
  std::unique_ptr<ui_testing::TestWindow> window;
};

// Choosing the command again restores a minimised window, raises it and
// gives it the keyboard; without a task bar it was gone until the game
// restarted.
TEST_F(WindowPlacementUiTest, TheMenuCommandBringsBackAMinimisedWindow) {
  for (int command : {ID_STATISTICS_JOURNAL, ID_STATISTICS_HALLOFFAME}) {
    SCOPED_TRACE(command);
    QWidget* shown = Open(command);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    shown->showMinimized();
    ASSERT_TRUE(shown->isMinimized());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    EXPECT_EQ(Open(command), shown) << "the same window";
    EXPECT_FALSE(shown->isMinimized());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(shown)) << "the keyboard goes to it";
  }
}

// Each opens whole on the main window's screen, and opens again where the
// player left it, as large as it was left.
TEST_F(WindowPlacementUiTest, WindowsOpenWholeOnTheScreenAndWhereThePlayerLeftThem) {
  const QRect room = window->screen()->availableGeometry();
  for (int command : {ID_STATISTICS_JOURNAL, ID_STATISTICS_HALLOFFAME}) {
    SCOPED_TRACE(command);
    QWidget* shown = Open(command);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(room.contains(shown->frameGeometry())) << "whole on the screen";
    EXPECT_EQ(Text(shown->frameGeometry()),
              Text(Beside(window->frameGeometry(), shown->frameGeometry().size(), room)));

    const QRect left(room.left() + 30, room.top() + 40, 700, 500);
    shown->setGeometry(left);
    shown->close();
    QApplication::processEvents();
    EXPECT_EQ(Text(Open(command)->geometry()), Text(left));
  }
}

}  // namespace
