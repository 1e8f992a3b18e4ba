// Resource ids of the game: dialogs, menus, strings, artwork, controls and
// menu commands. The dialog templates (res/dialogs.cpp), the menu
// (res/menu.cpp) and the window classes all address resources by these ids.
#pragma once

// Standard button ids.
inline constexpr int IDOK = 1;
// Ids 1 and 2 also serve as the results passed to EndDialog. A dialog's own small ids start at 3,
// as IDC_SELL_OK and IDC_LOAD_GAME do.
inline constexpr int IDCANCEL = 2;

// System menu command of the about box entry.
inline constexpr int IDM_ABOUTBOX = 16;

// Dialogs.
inline constexpr int IDD_ABOUTBOX = 100;
// Dialogs, strings, icon, menu and bitmaps share the numbers from 100 to 152 without a clash, so a
// new resource should take a number that none of these groups uses.
inline constexpr int IDD_TARNWICK_DIALOG = 102;
inline constexpr int IDD_BUYITEM = 141;
inline constexpr int IDD_SETTINGS = 142;
inline constexpr int IDD_SELLITEM = 143;
inline constexpr int IDD_BANKACCOUNT = 144;
inline constexpr int IDD_NEWGAME = 148;
inline constexpr int IDD_LOADGAME = 149;
inline constexpr int IDD_STATISTICS = 150;
inline constexpr int IDD_INCIDENT = 151;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;

// Icon and menu.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_MAINMENU = 129;

// Bitmaps (artwork res/art/<id>.svg).
inline constexpr int IDB_LOCATION0 = 130;
inline constexpr int IDB_PROFILE = 135;
inline constexpr int IDB_TALL = 136;
// The location pictures are not numbered in a row: 0 to 3 are 130, 139, 137 and 140. Adding an
// index to IDB_LOCATION0 would miss them, since 130 + 1 is 131, which no bitmap here has.
inline constexpr int IDB_LOCATION2 = 137;
inline constexpr int IDB_LOCATION1 = 139;
inline constexpr int IDB_LOCATION3 = 140;
inline constexpr int IDB_BANK = 145;
inline constexpr int IDB_TRADE = 146;
inline constexpr int IDB_BANNER = 147;
inline constexpr int IDB_INCIDENT = 152;

// Main window (IDD_TARNWICK_DIALOG).
inline constexpr int IDC_BUY = 1001;
inline constexpr int IDC_MARKET_NAMES = 1002;
// Must name a combo box: the shortcuts Ctrl+1 to Ctrl+9 choose its entries 0 to 8, and its tooltip
// gives the first and last of those keys.
inline constexpr int IDC_LOCATION = 1003;
inline constexpr int IDC_SELL = 1004;
inline constexpr int IDC_USE = 1005;
inline constexpr int IDC_MARKET_QTY = 1007;
inline constexpr int IDC_MARKET_PRICE = 1008;
inline constexpr int IDC_INV_NAMES = 1009;
inline constexpr int IDC_INV_QTY = 1010;
inline constexpr int IDC_INV_PRICE = 1011;
inline constexpr int IDC_DAY = 1014;
inline constexpr int IDC_LOCATION_NAME = 1015;
inline constexpr int IDC_CRIME_TEXT = 1016;
inline constexpr int IDC_CRIME_BAR = 1017;
inline constexpr int IDC_NICKNAME = 1018;
inline constexpr int IDC_MARKET_DESCRIPTION = 1019;
inline constexpr int IDC_CASH = 1020;
inline constexpr int IDC_BANK = 1021;
inline constexpr int IDC_DEBT = 1022;
inline constexpr int IDC_INV_DESCRIPTION = 1023;
// The incident dialog also has its health bar at 1024, but the numbers don't agree throughout:
// 1025 is the units bar here and the opponent's bar there.
inline constexpr int IDC_HEALTH_BAR = 1024;
inline constexpr int IDC_UNITS_BAR = 1025;
inline constexpr int IDC_SCORE = 1026;
inline constexpr int IDC_BANKRUPTCY_BAR = 1027;
inline constexpr int IDC_RANK = 1028;
inline constexpr int IDC_LOCATION_PICTURE = 1031;
inline constexpr int IDC_NEWS = 1036;
inline constexpr int IDC_UNITS_TEXT = 1041;
inline constexpr int IDC_HEALTH_TEXT = 1042;
inline constexpr int IDC_BANKRUPTCY_TEXT = 1043;
inline constexpr int IDC_CHANCE = 1046;
inline constexpr int IDC_VOLUME_SLIDER = 1047;
inline constexpr int IDC_ARTIST = 1048;
inline constexpr int IDC_TRACK = 1049;
inline constexpr int IDC_VOLUME_TEXT = 1050;
inline constexpr int IDC_PLAY = 1051;
inline constexpr int IDC_STOP = 1052;
inline constexpr int IDC_NEXT_TRACK = 1053;
inline constexpr int IDC_ATHLETIC_LABEL = 1054;
inline constexpr int IDC_KEVLAR_LABEL = 1055;
inline constexpr int IDC_MILITARY_LABEL = 1056;
inline constexpr int IDC_BUY_ATHLETIC = 1057;
inline constexpr int IDC_INFO_ATHLETIC = 1058;
// Buy and info ids don't keep to pairs: 1057 and 1058 belong together, but 1059 + 1 is the
// military buy button, and Kevlar's info button is 1061. Use the names, not offsets.
inline constexpr int IDC_BUY_KEVLAR = 1059;
inline constexpr int IDC_BUY_MILITARY = 1060;
inline constexpr int IDC_INFO_KEVLAR = 1061;
inline constexpr int IDC_INFO_MILITARY = 1062;
// The key table lists this button twice, for Ctrl+P and Pause; each gets its own shortcut, and one
// tooltip names both.
inline constexpr int IDC_PAUSE = 1063;

// Buy and sell dialogs (IDD_BUYITEM, IDD_SELLITEM).
inline constexpr int IDC_SELL_OK = 3;
inline constexpr int IDC_SELL_CANCEL = 4;
inline constexpr int IDC_QUANTITY = 1032;
inline constexpr int IDC_QUANTITY_INFO = 1033;

// Bank account dialog (IDD_BANKACCOUNT).
inline constexpr int IDC_BANK_DEPOSIT = 1001;
// Control ids are unique only within their own window: 1002 is also IDC_MARKET_NAMES,
// IDC_INCIDENT_FIGHT and IDC_PROFILE_LIST. A lookup must therefore go through the window that owns
// the control.
inline constexpr int IDC_BANK_WITHDRAW = 1002;
inline constexpr int IDC_BANK_REQUEST_LOAN = 1003;
inline constexpr int IDC_BANK_EXIT = 1004;
inline constexpr int IDC_BANK_PAY_LOAN = 1005;
inline constexpr int IDC_BANK_DEBT = 1037;
inline constexpr int IDC_BANK_BALANCE = 1038;
inline constexpr int IDC_BANK_AMOUNT = 1039;
inline constexpr int IDC_BANK_DEPOSIT_RATE = 1040;
inline constexpr int IDC_BANK_LOAN_RATE = 1041;
inline constexpr int IDC_BANK_CASH = 1042;

// Incident dialog (IDD_INCIDENT).
inline constexpr int IDC_INCIDENT_RUN = 1001;
inline constexpr int IDC_INCIDENT_FIGHT = 1002;
inline constexpr int IDC_INCIDENT_BRIBE = 1003;
inline constexpr int IDC_INCIDENT_DROP_AND_RUN = 1004;
inline constexpr int IDC_INCIDENT_SURRENDER = 1005;
inline constexpr int IDC_INCIDENT_HEALTH_BAR = 1024;
inline constexpr int IDC_INCIDENT_OPPONENT_BAR = 1025;
inline constexpr int IDC_INCIDENT_HEALTH_TEXT = 1042;
inline constexpr int IDC_INCIDENT_OPPONENT_TEXT = 1043;
inline constexpr int IDC_INCIDENT_INTRO = 1044;
inline constexpr int IDC_INCIDENT_EVENTS = 1045;

// New game dialog (IDD_NEWGAME).
inline constexpr int IDC_LOAD_GAME = 3;
inline constexpr int IDC_EXIT_GAME = 4;
inline constexpr int IDC_DAILY_CHALLENGE = 5;
// TakeNickname reads this field and rejects a bad name without closing the dialog.
inline constexpr int IDC_NICKNAME_EDIT = 1040;

// Load game dialog (IDD_LOADGAME).
inline constexpr int IDC_DELETE_PROFILE = 1001;
// Must name a QListWidget, whose rows carry the folder name's raw bytes under Qt::UserRole.
inline constexpr int IDC_PROFILE_LIST = 1002;

// Settings dialog (IDD_SETTINGS).
inline constexpr int IDC_SETTINGS_SIDP = 1034;
inline constexpr int IDC_SETTINGS_WARNING = 1035;
inline constexpr int IDC_SETTINGS_AUTOSAVE = 1036;
inline constexpr int IDC_SETTINGS_UPDATECHECK = 1037;

// Statistics dialog (IDD_STATISTICS).
inline constexpr int IDC_STAT_TRADES = 1043;
inline constexpr int IDC_STAT_ITEMS_SOLD = 1044;
inline constexpr int IDC_STAT_PROFIT = 1045;
inline constexpr int IDC_STAT_LOSS = 1046;
inline constexpr int IDC_STAT_INCIDENTS = 1047;
inline constexpr int IDC_STAT_SOLVED = 1048;
inline constexpr int IDC_STAT_EFFICIENCY = 1049;
inline constexpr int IDC_STAT_LOAD_COUNT = 1050;

// Menu commands (IDR_MAINMENU).
inline constexpr int ID_GAME_EXIT = 32771;
inline constexpr int ID_HELP_MANUAL = 32772;
inline constexpr int ID_HELP_ABOUT = 32773;
inline constexpr int ID_STATISTICS_VIEW = 32774;
inline constexpr int ID_STATISTICS_SUBMIT = 32775;
inline constexpr int ID_STATISTICS_ONLINE = 32776;
inline constexpr int ID_GAME_SETTINGS = 32777;
inline constexpr int ID_MENU_DIVIDER = 32778;
inline constexpr int ID_ACTIONS_BANK = 32779;
inline constexpr int ID_GAME_LOADGAME = 32782;
inline constexpr int ID_GAME_SAVEGAME = 32783;
inline constexpr int ID_GAME_NEWGAME = 32785;
inline constexpr int ID_HELP_FORUMS = 32786;
inline constexpr int ID_HELP_HOMEPAGE = 32787;
inline constexpr int ID_STATISTICS_HALLOFFAME = 32795;
inline constexpr int ID_STATISTICS_JOURNAL = 32790;
// Menu commands are looked up by id alone through MenuAction, so each needs a value of its own.
// The list has gaps and is not in numeric order; 32796 is its highest value, so the next number up
// is unused here.
inline constexpr int ID_GAME_CHALLENGE = 32796;
