// Dialog templates of the game: every window as a table of controls in
// dialog units, in creation (tab) order. Group boxes come before the
// controls they frame.
#include "dialogtemplate.h"
#include "resource.h"
#include "translate.h"
#include "version.h"

namespace {

using K = ControlKind;

// Main window: location panel, marketplace, inventory, profile info, news,
// pause button, powerups and soundtrack. The texts the game fills in keep
// to one line: a value too long for its control ends in "…" and shows whole
// in the tooltip.
constexpr ControlTemplate kMainWindowControls[] = {
    // Location and time.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Location and time info"), 131, 4, 130, 72, kStyleNone, 0},
    {IDC_LOCATION_PICTURE, K::Picture, nullptr, 6, 4, 121, 84, kStyleNone, IDB_LOCATION0},
    {IDC_DAY, K::Static, "Day 1", 137, 15, 75, 8, kEndEllipsis, 0},
    {IDC_LOCATION_NAME, K::Static, "Warehouses", 137, 25, 106, 8, kEndEllipsis, 0},
    {IDC_CRIME_TEXT, K::Static, "Crime rating : 2", 137, 36, 50, 8, kEndEllipsis, 0},
    {IDC_CRIME_BAR, K::Progress, nullptr, 189, 37, 66, 7, kSmooth, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Choose your location :"), 137, 47, 73, 10, kStyleNone, 0},
    {IDC_LOCATION, K::ComboBox, nullptr, 137, 58, 121, 12, kStyleNone, 0},

    // Marketplace.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Marketplace"), 6, 118, 151, 192, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Item name "), 8, 127, 73, 8, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "QTY"), 81, 127, 28, 8, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Price ($)"), 109, 127, 45, 8, kStyleNone, 0},
    {IDC_MARKET_NAMES, K::ListBox, nullptr, 8, 137, 73, 147, kStyleNone, 0},
    {IDC_MARKET_QTY, K::ListBox, nullptr, 81, 137, 28, 147, kStyleNone, 0},
    {IDC_MARKET_PRICE, K::ListBox, nullptr, 109, 137, 45, 147, kStyleNone, 0},
    {IDC_MARKET_DESCRIPTION, K::Static, "Marketplace item description", 10, 287, 143, 8, kEndEllipsis, 0},
    {IDC_CHANCE, K::Static, "Chance of making a profit on this : 100%", 10, 297, 141, 9, kEndEllipsis, 0},

    // Trading buttons between the panels.
    {IDC_BUY, K::PushButton, TK_NOOP("Dialogs", "Buy"), 160, 137, 22, 19, kStyleNone, 0},
    {IDC_SELL, K::PushButton, TK_NOOP("Dialogs", "Sell"), 160, 160, 22, 19, kStyleNone, 0},
    {IDC_USE, K::PushButton, TK_NOOP("Dialogs", "Use"), 160, 183, 22, 19, kStyleNone, 0},

    // Inventory.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Inventory"), 185, 117, 151, 144, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Item name "), 187, 126, 39, 8, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "QTY"), 226, 126, 17, 8, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Price paid ($)"), 243, 126, 90, 8, kStyleNone, 0},
    {IDC_INV_NAMES, K::ListBox, nullptr, 187, 137, 73, 111, kStyleNone, 0},
    {IDC_INV_QTY, K::ListBox, nullptr, 260, 137, 28, 111, kStyleNone, 0},
    {IDC_INV_PRICE, K::ListBox, nullptr, 288, 137, 45, 111, kStyleNone, 0},
    {IDC_INV_DESCRIPTION, K::Static, "Inventory item description", 191, 250, 142, 8, kEndEllipsis, 0},

    // Profile information.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Profile info"), 265, 4, 156, 112, kStyleNone, 0},
    {IDC_NICKNAME, K::Static, "Nickname : ", 271, 14, 89, 9, kEndEllipsis, 0},
    {kIdStatic, K::Picture, nullptr, 365, 9, 55, 74, kStyleNone, IDB_PROFILE},
    {IDC_CASH, K::Static, "Cash : $1000", 272, 28, 87, 10, kEndEllipsis, 0},
    {IDC_BANK, K::Static, "Bank account : $1200", 272, 37, 88, 10, kEndEllipsis, 0},
    {IDC_DEBT, K::Static, "Debt : $800", 272, 46, 90, 10, kEndEllipsis, 0},
    {IDC_SCORE, K::Static, "Score : 500 points", 272, 59, 89, 10, kEndEllipsis, 0},
    {IDC_RANK, K::Static, "Rank : 0 (punk)", 272, 69, 89, 10, kEndEllipsis, 0},
    {IDC_HEALTH_TEXT, K::Static, "Health (100/100):", 269, 85, 66, 8, kEndEllipsis, 0},
    {IDC_HEALTH_BAR, K::Progress, nullptr, 337, 86, 81, 7, kSmooth, 0},
    {IDC_BANKRUPTCY_TEXT, K::Static, "Bankruptcy (100%):", 269, 95, 66, 8, kEndEllipsis, 0},
    {IDC_BANKRUPTCY_BAR, K::Progress, nullptr, 337, 96, 81, 7, kSmooth, 0},
    {IDC_UNITS_TEXT, K::Static, "Inventory (15/15):", 269, 104, 66, 8, kEndEllipsis, 0},
    {IDC_UNITS_BAR, K::Progress, nullptr, 337, 105, 81, 7, kSmooth, 0},

    // Pause button and news line.
    {IDC_PAUSE, K::PushButton, TK_NOOP("Dialogs", "Pause the game"), 132, 79, 130, 13, kStyleNone, 0},
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "News"), 6, 91, 255, 26, kStyleNone, 0},
    {IDC_NEWS, K::Static, "-", 9, 102, 247, 9, kEndEllipsis, 0},

    // Decoration beside the inventory.
    {kIdStatic, K::Picture, nullptr, 341, 121, 79, 123, kStyleNone, IDB_TALL},

    // Powerups.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Powerups"), 185, 260, 151, 50, kStyleNone, 0},
    {IDC_ATHLETIC_LABEL, K::Static, TK_NOOP("Dialogs", "X2005 Athletic Wear ($500)"), 188, 268, 91, 9, kStyleNone, 0},
    {IDC_KEVLAR_LABEL, K::Static, TK_NOOP("Dialogs", "Kevlar Suit ($1500)"), 188, 283, 91, 9, kStyleNone, 0},
    {IDC_MILITARY_LABEL, K::Static, TK_NOOP("Dialogs", "Y34 Military Wear ($4000)"), 188, 297, 91, 9, kStyleNone, 0},
    {IDC_BUY_ATHLETIC, K::PushButton, TK_NOOP("Dialogs", "Buy"), 283, 267, 32, 12, kStyleNone, 0},
    {IDC_BUY_KEVLAR, K::PushButton, TK_NOOP("Dialogs", "Buy"), 283, 281, 32, 12, kStyleNone, 0},
    {IDC_BUY_MILITARY, K::PushButton, TK_NOOP("Dialogs", "Buy"), 283, 295, 32, 12, kStyleNone, 0},
    {IDC_INFO_ATHLETIC, K::PushButton, "?", 318, 267, 14, 12, kStyleNone, 0},
    {IDC_INFO_KEVLAR, K::PushButton, "?", 318, 281, 14, 12, kStyleNone, 0},
    {IDC_INFO_MILITARY, K::PushButton, "?", 318, 295, 14, 12, kStyleNone, 0},

    // Soundtrack.
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Soundtrack"), 341, 247, 79, 63, kStyleNone, 0},
    {IDC_ARTIST, K::Static, "ARTIST", 345, 256, 54, 8, kEndEllipsis, 0},
    {IDC_TRACK, K::Static, "TRACK", 345, 265, 54, 8, kEndEllipsis, 0},
    {IDC_PLAY, K::PushButton, TK_NOOP("Dialogs", "Play"), 343, 277, 19, 17, kStyleNone, 0},
    {IDC_STOP, K::PushButton, TK_NOOP("Dialogs", "Stop"), 364, 277, 19, 17, kStyleNone, 0},
    {IDC_NEXT_TRACK, K::PushButton, ">>", 385, 277, 14, 17, kStyleNone, 0},
    {IDC_VOLUME_SLIDER, K::Slider, nullptr, 399, 251, 19, 56, kVertical | kNoTicks, 0},
    {IDC_VOLUME_TEXT, K::Static, "Volume : 100%", 343, 297, 52, 8, kEndEllipsis, 0},
};

// Buy item from the marketplace.
constexpr ControlTemplate kBuyItemControls[] = {
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "Buy!"), 3, 35, 50, 14, kStyleNone, 0},
    {IDCANCEL, K::PushButton, TK_NOOP("Dialogs", "Cancel"), 64, 35, 50, 14, kStyleNone, 0},
    {IDC_QUANTITY, K::Edit, nullptr, 43, 6, 71, 12, kDigitsOnly | kAutoHScroll, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Quantity :"), 3, 6, 40, 10, kStyleNone, 0},
    {IDC_QUANTITY_INFO, K::Static, "INFO :", 3, 21, 112, 11, kStyleNone, 0},
    {kIdStatic, K::Picture, nullptr, 119, 0, 80, 56, kStyleNone, IDB_TRADE},
};

// Sell an inventory item.
constexpr ControlTemplate kSellItemControls[] = {
    {IDC_SELL_OK, K::DefPushButton, TK_NOOP("Dialogs", "Sell!"), 3, 36, 50, 14, kStyleNone, 0},
    {IDC_SELL_CANCEL, K::PushButton, TK_NOOP("Dialogs", "Cancel"), 64, 36, 50, 14, kStyleNone, 0},
    {IDC_QUANTITY, K::Edit, nullptr, 43, 6, 71, 12, kDigitsOnly | kAutoHScroll, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Quantity :"), 3, 6, 40, 10, kStyleNone, 0},
    {IDC_QUANTITY_INFO, K::Static, "INFO :", 3, 22, 114, 11, kStyleNone, 0},
    {kIdStatic, K::Picture, nullptr, 119, 0, 80, 56, kStyleNone, IDB_TRADE},
};

// Bank account manager.
constexpr ControlTemplate kBankAccountControls[] = {
    {kIdStatic, K::Picture, nullptr, 155, 0, 80, 95, kStyleNone, IDB_BANK},
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Account information"), 1, 4, 152, 49, kStyleNone, 0},
    {IDC_BANK_BALANCE, K::Static, "Available balance : $1000", 7, 14, 142, 11, kEndEllipsis, 0},
    {IDC_BANK_DEBT, K::Static, "Loan amount : $1000", 7, 25, 142, 11, kEndEllipsis, 0},
    {IDC_BANK_CASH, K::Static, "Available cash : $1000", 7, 36, 142, 11, kEndEllipsis, 0},
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Current bank rates"), 1, 59, 152, 37, kStyleNone, 0},
    {IDC_BANK_DEPOSIT_RATE, K::Static, "Interest rate for deposits : 1%", 7, 69, 142, 11, kEndEllipsis, 0},
    {IDC_BANK_LOAN_RATE, K::Static, "Interest rate for loans : 4%", 7, 81, 142, 11, kEndEllipsis, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Select amount :"), 7, 106, 53, 9, kStyleNone, 0},
    {IDC_BANK_AMOUNT, K::Edit, nullptr, 66, 104, 69, 13, kDigitsOnly | kAutoHScroll, 0},
    {IDC_BANK_DEPOSIT, K::PushButton, TK_NOOP("Dialogs", "Deposit"), 5, 122, 57, 13, kStyleNone, 0},
    {IDC_BANK_WITHDRAW, K::PushButton, TK_NOOP("Dialogs", "Withdraw"), 66, 122, 57, 13, kStyleNone, 0},
    {IDC_BANK_REQUEST_LOAN, K::PushButton, TK_NOOP("Dialogs", "Request loan"), 5, 138, 57, 13, kStyleNone, 0},
    {IDC_BANK_PAY_LOAN, K::PushButton, TK_NOOP("Dialogs", "Pay loan"), 66, 138, 57, 13, kStyleNone, 0},
    {IDC_BANK_EXIT, K::PushButton, TK_NOOP("Dialogs", "Exit account manager"), 156, 99, 77, 18, kStyleNone, 0},
};

// Incident encounter.
constexpr ControlTemplate kIncidentControls[] = {
    {kIdStatic, K::Picture, nullptr, 0, 0, 267, 43, kStyleNone, IDB_INCIDENT},
    {IDC_INCIDENT_INTRO, K::Static, "Somebody, has something to do with you...", 5, 50, 256, 10, kStyleNone, 0},
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Incident"), 4, 60, 259, 108, kStyleNone, 0},
    {IDC_INCIDENT_EVENTS, K::ListBox, nullptr, 9, 71, 167, 93, kStyleNone, 0},
    {IDC_INCIDENT_RUN, K::PushButton, TK_NOOP("Dialogs", "Run"), 183, 71, 73, 16, kStyleNone, 0},
    {IDC_INCIDENT_FIGHT, K::PushButton, TK_NOOP("Dialogs", "Fight"), 183, 90, 73, 16, kStyleNone, 0},
    {IDC_INCIDENT_BRIBE, K::PushButton, TK_NOOP("Dialogs", "Bribe"), 183, 109, 73, 16, kStyleNone, 0},
    {IDC_INCIDENT_DROP_AND_RUN, K::PushButton, TK_NOOP("Dialogs", "Drop and Run"), 183, 128, 73, 16, kStyleNone, 0},
    {IDC_INCIDENT_SURRENDER, K::PushButton, TK_NOOP("Dialogs", "Surrender"), 183, 147, 73, 16, kStyleNone, 0},
    {IDC_INCIDENT_HEALTH_TEXT, K::Static, "Your health (100/100):", 4, 178, 100, 8, kStyleNone, 0},
    {IDC_INCIDENT_HEALTH_BAR, K::Progress, nullptr, 113, 179, 150, 7, kStyleNone, 0},
    {IDC_INCIDENT_OPPONENT_TEXT, K::Static, "Opponent health (100/100):", 4, 191, 100, 8, kStyleNone, 0},
    {IDC_INCIDENT_OPPONENT_BAR, K::Progress, nullptr, 113, 193, 150, 7, kStyleNone, 0},
};

// New game.
constexpr ControlTemplate kNewGameControls[] = {
    {kIdStatic, K::Picture, nullptr, 0, 0, 200, 33, kStyleNone, IDB_BANNER},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Please enter your nickname :"), 4, 42, 97, 10, kStyleNone, 0},
    {IDC_NICKNAME_EDIT, K::Edit, nullptr, 104, 40, 91, 12, kAutoHScroll, 0},
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "Start new game"), 4, 62, 61, 14, kStyleNone, 0},
    {IDC_DAILY_CHALLENGE, K::PushButton, TK_NOOP("Dialogs", "Daily challenge"), 69, 62, 61, 14, kStyleNone, 0},
    {IDCANCEL, K::PushButton, TK_NOOP("Dialogs", "Cancel"), 134, 62, 61, 14, kStyleNone, 0},
    {IDC_LOAD_GAME, K::PushButton, TK_NOOP("Dialogs", "Load game"), 4, 80, 61, 14, kStyleNone, 0},
    {IDC_EXIT_GAME, K::PushButton, TK_NOOP("Dialogs", "Exit game"), 134, 81, 61, 14, kStyleNone, 0},
};

// Load game (profile).
constexpr ControlTemplate kLoadGameControls[] = {
    {kIdStatic, K::Picture, nullptr, 0, 0, 200, 33, kStyleNone, IDB_BANNER},
    {IDC_PROFILE_LIST, K::ListBox, nullptr, 3, 36, 141, 64, kStyleNone, 0},
    {IDC_DELETE_PROFILE, K::PushButton, TK_NOOP("Dialogs", "Delete selected profile"), 150, 36, 45, 33, kMultiline, 0},
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "Load selected profile"), 3, 105, 77, 14, kStyleNone, 0},
    {IDCANCEL, K::PushButton, TK_NOOP("Dialogs", "Cancel"), 143, 105, 50, 14, kStyleNone, 0},
};

// Game settings.
constexpr ControlTemplate kSettingsControls[] = {
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Gameplay"), 2, 3, 251, 87, kStyleNone, 0},
    {IDC_SETTINGS_SIDP, K::CheckBox,
     TK_NOOP("Dialogs", "Show separate items, if the items were purchased with different prices."), 8, 14, 242, 10,
     kStyleNone, 0},
    {IDC_SETTINGS_WARNING, K::CheckBox, TK_NOOP("Dialogs", "Display warning messages inside the game."), 8, 27, 242, 10,
     kStyleNone, 0},
    {IDC_SETTINGS_AUTOSAVE, K::CheckBox, TK_NOOP("Dialogs", "Automaticly save player profile on Exit."), 8, 40, 242, 10,
     kStyleNone, 0},
    {IDC_SETTINGS_UPDATECHECK, K::CheckBox, TK_NOOP("Dialogs", "Automaticly check for updates, online."), 8, 53, 242, 10,
     kStyleNone, 0},
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "OK"), 3, 94, 50, 14, kStyleNone, 0},
    {IDCANCEL, K::PushButton, TK_NOOP("Dialogs", "Cancel"), 61, 94, 50, 14, kStyleNone, 0},
};

// Player statistics: a label and a value on each row.
constexpr ControlTemplate kStatisticsControls[] = {
    {kIdStatic, K::Picture, nullptr, 0, 0, 200, 33, kStyleNone, IDB_BANNER},
    {kIdStatic, K::GroupBox, TK_NOOP("Dialogs", "Player statistics"), 3, 35, 194, 108, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Total trades : "), 8, 46, 80, 10, kStyleNone, 0},
    {IDC_STAT_TRADES, K::Static, "100", 97, 46, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Total items sold :"), 8, 56, 80, 10, kStyleNone, 0},
    {IDC_STAT_ITEMS_SOLD, K::Static, "145", 97, 56, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Total trades with profit :"), 8, 66, 80, 10, kStyleNone, 0},
    {IDC_STAT_PROFIT, K::Static, "45 (45%)", 97, 66, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Total trades with loss :"), 8, 76, 80, 10, kStyleNone, 0},
    {IDC_STAT_LOSS, K::Static, "55 (55%)", 97, 76, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Total incindents :"), 8, 90, 80, 10, kStyleNone, 0},
    {IDC_STAT_INCIDENTS, K::Static, "15", 97, 90, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Succesfully solved :"), 8, 100, 80, 10, kStyleNone, 0},
    {IDC_STAT_SOLVED, K::Static, "10 (66%)", 97, 100, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Load count :"), 8, 117, 80, 10, kStyleNone, 0},
    {IDC_STAT_LOAD_COUNT, K::Static, "0 ( -0 score points )", 97, 117, 90, 9, kStyleNone, 0},
    {kIdStatic, K::Static, TK_NOOP("Dialogs", "Efficiency : "), 8, 127, 80, 10, kStyleNone, 0},
    {IDC_STAT_EFFICIENCY, K::Static, "55%", 97, 127, 90, 9, kStyleNone, 0},
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "OK"), 3, 148, 50, 14, kStyleNone, 0},
};

// About box.
constexpr ControlTemplate kAboutControls[] = {
    {kIdStatic, K::Picture, nullptr, 0, 0, 79, 123, kStyleNone, IDB_TALL},
    {kIdStatic, K::Static, "Tarnwick", 85, 5, 119, 8, kStyleNone, 0},
    {kIdStatic, K::Static,
     "Tarnwick " TARNWICK_VERSION "\n"
     "(c) 2026 the Tarnwick developers\n"
     "https://tarnwick.example/\n"
     "\n"
     "Soundtrack by Low Tide Syndicate:\n"
     "Rain On The Cargo Cranes\n"
     "Midnight Tally At Pier Nine\n"
     "Last Call At The Lamplight",
     85, 21, 142, 73, kMultiline, 0},
    {IDOK, K::DefPushButton, TK_NOOP("Dialogs", "OK"), 179, 102, 50, 14, kStyleNone, 0},
};

// Ties a window id to its caption, its width and height in the units of the control coordinates,
// its font, its menu and its table of controls. The size has to leave room for the controls: in
// the main window the marketplace frame ends at 118 + 192 = 310 and the profile frame at 265 + 156
// = 421, within 425 by 313, so moving a control outward may mean enlarging its window here. The
// menu id is 0 except for the main window, whose IDR_MAINMENU is the one id FindMenuTemplate
// knows. The control tables stand above this one because a row can name only what is already
// declared.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, TK_NOOP("Dialogs", "About Tarnwick"), 235, 122, "Tahoma", 8, 0, false, kAboutControls},
    {IDD_TARNWICK_DIALOG, tarnwick::kMainWindowCaption, 425, 313, "Tahoma", 8, IDR_MAINMENU, true,
     kMainWindowControls},
    {IDD_BUYITEM, TK_NOOP("Dialogs", "Buy item from Marketplace"), 199, 55, "Tahoma", 8, 0, false, kBuyItemControls},
    {IDD_SETTINGS, TK_NOOP("Dialogs", "Game Settings"), 255, 113, "Tahoma", 8, 0, false, kSettingsControls},
    {IDD_SELLITEM, TK_NOOP("Dialogs", "Sell item"), 199, 57, "Tahoma", 8, 0, false, kSellItemControls},
    {IDD_BANKACCOUNT, TK_NOOP("Dialogs", "Your bank account"), 235, 156, "Tahoma", 8, 0, false, kBankAccountControls},
    {IDD_NEWGAME, TK_NOOP("Dialogs", "New game"), 200, 100, "Tahoma", 8, 0, false, kNewGameControls},
    {IDD_LOADGAME, TK_NOOP("Dialogs", "Load game (profile)"), 200, 124, "Tahoma", 8, 0, false, kLoadGameControls},
    {IDD_STATISTICS, TK_NOOP("Dialogs", "Statistics"), 200, 167, "Tahoma", 8, 0, false, kStatisticsControls},
    {IDD_INCIDENT, TK_NOOP("Dialogs", "[An incident has occured...]"), 267, 206, "Tahoma", 8, 0, false, kIncidentControls},
};

}  // namespace

// Scans kDialogs from the top and hands out the address of the matching row, which is enough for a
// table of ten. The row is constant and lives as long as the program, so a caller may keep the
// pointer but must neither change nor delete what it points to. The tables have internal linkage,
// which makes this lookup the way to them from other source files: a new window needs its control
// table and also a row in kDialogs, or its id is answered with null. Nothing is written here, so
// the order of calls does not matter.
const DialogTemplate* FindDialogTemplate(int id) {
  // The loop variable has to be a reference: its address is returned below, and the address of a
  // copy would dangle as soon as the loop moved on or the function returned. The bound comes from
  // the array itself, so adding a row needs no count to be kept in step.
  for (const DialogTemplate& dialog : kDialogs) {
    // The first match ends the search, so ids must be distinct: a second row with the same id
    // could never be found. With distinct ids the order of the rows changes nothing but the number
    // of comparisons. For IDD_SETTINGS the loop passes the about box, the main window and the buy
    // dialog, then returns the address of the fourth row.
    if (dialog.id == id) return &dialog;
  }
  // An id without a row is an ordinary answer here, neither an exception nor a fallback window. A
  // caller that takes its id from elsewhere has to test the pointer before reading a caption, a
  // size or the controls through it.
  return nullptr;
}
