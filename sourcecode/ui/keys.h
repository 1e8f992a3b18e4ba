// The keys of the main window: one table of every command a player reaches
// from the keyboard besides the menu mnemonics and Tab, and the code that
// installs it on the window.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <span>

class CTarnwickDlg;

enum class KeyTarget {
  Button,    // clicks push button `id`, as the mouse does (nothing while it is greyed)
  Menu,      // the menu command `id`, shown beside its menu item
  Location,  // chooses entry `id` (0 for the first) of the location box
};

struct KeyCommand {
  KeyTarget target;
  int id;
  const char* keys;  // the key sequence in QKeySequence's portable form
  const char* what;  // what the key does, for the tooltips (translation context "Keys")
};

// Every key of the table, in the order of the manual's list.
std::span<const KeyCommand> MainWindowKeys();

// The table's key sequence of entry `k`.
QKeySequence KeySequenceOf(const KeyCommand& k);

// Keys that the window's controls, dialogs or the menu bar use already.
// None of the table's keys may be among them. Needs the application.
QList<QKeySequence> ReservedKeys();

// Installs the table on `window`: shortcuts for the buttons and the
// location box, the menu commands' shortcuts (shown in the menus), and the
// buttons' tooltips naming their keys.
void InstallMainWindowKeys(CTarnwickDlg& window);

// The tooltip text of a button with its keys, e.g. "Buy the selected item (Ctrl+B)".
QString KeyTooltip(const char* what, const QString& keys);
