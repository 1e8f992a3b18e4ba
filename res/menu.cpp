// The main window's menu bar, in display order. Level 0 items are on the
// bar (a popup when level 1 items follow), level 1 items belong to the
// popup above them.
#include <QtGlobal>

#include "dialogtemplate.h"
#include "resource.h"
#include "translate.h"

namespace {

// Position alone makes the tree, as a row has no link to its parent: moving a level 1 row past a
// level 0 row puts it in another popup. "Trade journal", for instance, belongs to Statistics
// because that is the nearest level 0 row above it. Popup titles and separators carry id 0, as
// they start no command. Separators also have a null text, so a reader must look at the flag
// before using the text. The "|" items have no level 1 rows after them and so open nothing; both
// share ID_MENU_DIVIDER, which therefore does not identify a single item.
constexpr MenuItemTemplate kMainMenu[] = {
    {0, 0, TK_NOOP("Menus", "&Game"), kMenuNone},
    {1, ID_GAME_NEWGAME, TK_NOOP("Menus", "New Game"), kMenuNone},
    {1, ID_GAME_CHALLENGE, TK_NOOP("Menus", "&Daily challenge"), kMenuNone},
    {1, ID_GAME_LOADGAME, TK_NOOP("Menus", "&Load Game"), kMenuNone},
    {1, ID_GAME_SAVEGAME, TK_NOOP("Menus", "&Save Game"), kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_GAME_SETTINGS, TK_NOOP("Menus", "Settings"), kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_GAME_EXIT, TK_NOOP("Menus", "E&xit"), kMenuNone},

    {0, 0, TK_NOOP("Menus", "&Statistics"), kMenuNone},
    {1, ID_STATISTICS_VIEW, TK_NOOP("Menus", "&View Statistics"), kMenuNone},
    {1, ID_STATISTICS_SUBMIT, TK_NOOP("Menus", "&Submit statistics (to the online ranking page)"), kMenuNone},
    {1, ID_STATISTICS_ONLINE, TK_NOOP("Menus", "View online statistics"), kMenuNone},
    {1, ID_STATISTICS_JOURNAL, TK_NOOP("Menus", "&Trade journal"), kMenuNone},
    {1, ID_STATISTICS_HALLOFFAME, TK_NOOP("Menus", "&Hall of fame"), kMenuNone},

    {0, ID_MENU_DIVIDER, "|", kMenuGrayed},

    {0, 0, TK_NOOP("Menus", "&Actions"), kMenuNone},
    {1, ID_ACTIONS_BANK, TK_NOOP("Menus", "&Manage bank account"), kMenuNone},

    {0, ID_MENU_DIVIDER, "|", kMenuGrayed},

    {0, 0, TK_NOOP("Menus", "&Help"), kMenuNone},
    {1, ID_HELP_MANUAL, TK_NOOP("Menus", "&Game Manual"), kMenuNone},
    {1, ID_HELP_FORUMS, TK_NOOP("Menus", "Visit the discussion forums"), kMenuNone},
    {1, ID_HELP_HOMEPAGE, TK_NOOP("Menus", "Visit the game homepage"), kMenuNone},
    {1, 0, nullptr, kMenuSeparator},
    {1, ID_HELP_ABOUT, TK_NOOP("Menus", "About Tarnwick ..."), kMenuNone},
};

}  // namespace

// Returns a view of the static table, not a copy: it stays valid for the life of the program and
// the caller owns nothing.
std::span<const MenuItemTemplate> FindMenuTemplate(int id) {
  // The array converts to a span that takes its length from the array type, so rows can be added
  // to kMainMenu without changing a count.
  if (id == IDR_MAINMENU) return kMainMenu;
  // An unknown id, including the 0 that windows without a menu have in kDialogs, gives a span of
  // size 0; a loop over it runs no times, so no null test is needed.
  return {};
}
