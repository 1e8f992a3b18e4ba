// The main window's menu bar, in display order. Level 0 items are on the
// bar (a popup when level 1 items follow), level 1 items belong to the
// popup above them.
#include "dialogtemplate.h"
#include "resource.h"

namespace {

constexpr MenuItemTemplate kMainMenu[] = {
    {0, 0, "&Game", kMenuNone},
    {1, ID_GAME_NEWGAME, "New Game", kMenuNone},
    {1, ID_GAME_LOADGAME, "&Load Game", kMenuNone},
    {1, ID_GAME_SAVEGAME, "&Save Game", kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_GAME_SETTINGS, "Settings", kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_GAME_EXIT, "E&xit", kMenuNone},

    {0, 0, "&Statistics", kMenuNone},
    {1, ID_STATISTICS_VIEW, "&View Statistics", kMenuNone},
    {1, ID_STATISTICS_SUBMIT, "&Submit statistics (to the online ranking page)", kMenuNone},
    {1, ID_STATISTICS_ONLINE, "View online statistics", kMenuNone},
    {1, ID_STATISTICS_JOURNAL, "Trade journal", kMenuNone},

    {0, ID_MENU_DIVIDER, "|", kMenuGrayed},

    {0, 0, "&Actions", kMenuNone},
    {1, ID_ACTIONS_BANK, "&Manage bank account", kMenuNone},

    {0, ID_MENU_DIVIDER, "|", kMenuGrayed},

    {0, 0, "&Help", kMenuNone},
    {1, ID_HELP_MANUAL, "&Game Manual", kMenuNone},
    {1, ID_HELP_FORUMS, "Visit the discussion forums", kMenuNone},
    {1, ID_HELP_HOMEPAGE, "Visit the game homepage", kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_HELP_ABOUT, "About Tarnwick ...", kMenuNone},
};

}  // namespace

std::span<const MenuItemTemplate> FindMenuTemplate(int id) {
  if (id == IDR_MAINMENU) return kMainMenu;
  return {};
}
