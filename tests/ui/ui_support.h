// Fixtures for the window tests: a fresh game folder and world for every
// test, message boxes recorded with their buttons and answered from a queue,
// and dialogs played by the test instead of a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eventloophook.h"
#include "gameworld.h"
#include "messagebox.h"
#include "newgamedialog.h"
#include "resource.h"
#include "settings.h"
#include "support.h"
#include "tarnwickdlg.h"
#include "templatedialog.h"
#include "textutil.h"
#include "worldfiles.h"

namespace ui_testing {

// The event-loop hook installed for a main window, as the game does, for
// the lifetime of the object.
class InstalledHook {
 public:
  explicit InstalledHook(CTarnwickDlg* window) : hook_(window) { qApp->installEventFilter(&hook_); }
  ~InstalledHook() { qApp->removeEventFilter(&hook_); }
  InstalledHook(const InstalledHook&) = delete;
  InstalledHook& operator=(const InstalledHook&) = delete;

 private:
  EventLoopHook hook_;
};

// Records every box with its icon, caption and buttons (none for a box with
// OK only). Questions are answered from `answers`; a question nobody
// expected fails the test and is answered No / Cancel. `onInform` runs while
// an OK-only box is up (the player taking their time).
class UiPrompter final : public Prompter {
 public:
  struct Box {
    std::string text, caption;
    PromptIcon icon;
    std::optional<PromptButtons> buttons;
    // The caption the player sees: an empty one is the standard caption.
    std::string ShownCaption() const { return caption.empty() ? std::string(kStandardCaption) : caption; }
  };
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override {
    boxes.push_back({text, caption, icon, std::nullopt});
    if (onInform) onInform(text);
  }
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override {
    boxes.push_back({text, caption, icon, buttons});
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
    const PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Box& b : boxes) out.push_back(b.text);
    return out;
  }
  std::vector<Box> boxes;
  std::deque<PromptAnswer> answers;
  std::function<void(const std::string&)> onInform;
};

inline QStringList Lines(const TemplateDialog& d, int listId) {
  QStringList out;
  auto* list = d.ControlAs<QListWidget>(listId);
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

inline int Row(const TemplateDialog& d, int listId) { return d.ControlAs<QListWidget>(listId)->currentRow(); }

inline void SetItem(ItemRecord& r, const char* name, int quantity, int price, int minPrice, int maxPrice,
                    const char* description) {
  tarnwick::CopyText(r.name, name);
  r.quantity = quantity;
  r.price = price;
  r.minPrice = minPrice;
  r.maxPrice = maxPrice;
  tarnwick::CopyText(r.description, description);
}

// Every saved number and name of a world, for "nothing changed" checks.
inline std::string Snapshot(const GameWorld& w, int clockMs) {
  std::string s = FormatPlayer(w, w.GameTime(clockMs), 0) + FormatLocationList(w);
  for (int i = 0; i < w.locationCount; ++i) s += FormatMarketplace(w.locations[i]) + FormatDetails(w.locations[i]);
  return s;
}

// The menu command of the window's menu bar with that text (nullptr when
// there is none).
inline QAction* MenuCommand(const TemplateDialog& d, const QString& text) {
  if (!d.MenuBar()) return nullptr;
  for (QAction* action : d.MenuBar()->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

// The main window with its command handler within reach (the system menu
// sends its about entry there) and a count of the game watch's runs.
class TestWindow : public CTarnwickDlg {
 public:
  using CTarnwickDlg::OnCommand;
  void UpdatePlaylist() override {  // the watch's second step, once per run
    ++watchRuns;
    CTarnwickDlg::UpdatePlaylist();
  }
  int watchRuns = 0;
};

// Saves a new game built from the data folder as profile `name`, leaving
// g_world alone.
inline void SaveNewProfile(const char* name) {
  auto w = std::make_unique<GameWorld>();
  w->NewGame();
  ASSERT_EQ(w->quitRequested, 0);
  ASSERT_TRUE(w->SaveProfile(name).ok);
}

class UiTest : public testing_support::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    CopyShippedData();
    g_world = *std::make_unique<GameWorld>();  // too big for the stack
    ini_SIDP = 0;
    ini_Warning = 1;
    ini_AutoSaveProfile = 0;
    ini_Volume = 100;
    ini_UpdateCheck = 0;
    TemplateDialog::modalRunner = nullptr;
  }
  void TearDown() override {
    TemplateDialog::modalRunner = nullptr;
    GameFolderTest::TearDown();
  }

  // The next dialogs run by Run() are handed to `play` as a D; any other
  // kind of dialog fails the test. Counts the dialogs played.
  template <typename D>
  void Play(std::function<int(D&)> play) {
    played_ = 0;
    TemplateDialog::modalRunner = [this, play](TemplateDialog& d) {
      ++played_;
      auto* dialog = dynamic_cast<D*>(&d);
      if (!dialog) {
        ADD_FAILURE() << "unexpected dialog \"" << d.windowTitle().toStdString() << "\"";
        return d.result();
      }
      return play(*dialog);
    };
  }
  int Played() const { return played_; }

  // A main window initialised the way the program does it, where the player
  // starts a new game as `nickname` in the new game dialog.
  template <typename Window = CTarnwickDlg>
  std::unique_ptr<Window> StartMainWindow(const char* nickname = "ace") {
    auto window = std::make_unique<Window>();
    Play<CNewGameDialog>([nickname](CNewGameDialog& d) {
      d.SetText(IDC_NICKNAME_EDIT, QString::fromUtf8(nickname));
      d.Press(IDOK);
      return d.result();
    });
    EXPECT_TRUE(window->OnInitDialog());
    EXPECT_EQ(Played(), 1);
    TemplateDialog::modalRunner = nullptr;
    ui.boxes.clear();
    return window;
  }

  UiPrompter ui;
  ScopedServices uiServices{&clock, &random, &ui};

 private:
  int played_ = 0;
};

}  // namespace ui_testing
