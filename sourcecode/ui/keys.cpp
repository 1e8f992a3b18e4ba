#include "keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QShortcut>
#include <QtGlobal>

#include "resource.h"
#include "tarnwickdlg.h"

namespace {

using T = KeyTarget;

constexpr KeyCommand kKeys[] = {
    {T::Button, IDC_BUY, "Ctrl+B", QT_TRANSLATE_NOOP("Keys", "Buy the selected marketplace item")},
    {T::Button, IDC_SELL, "Ctrl+E", QT_TRANSLATE_NOOP("Keys", "Sell the selected inventory item")},
    {T::Button, IDC_USE, "Ctrl+U", QT_TRANSLATE_NOOP("Keys", "Use the selected inventory item")},
    {T::Menu, ID_ACTIONS_BANK, "Ctrl+M", nullptr},
    {T::Menu, ID_STATISTICS_JOURNAL, "Ctrl+J", nullptr},
    {T::Button, IDC_BUY_ATHLETIC, "F5", QT_TRANSLATE_NOOP("Keys", "Buy the X2005 Athletic Wear")},
    {T::Button, IDC_BUY_KEVLAR, "F6", QT_TRANSLATE_NOOP("Keys", "Buy the Kevlar Suit")},
    {T::Button, IDC_BUY_MILITARY, "F7", QT_TRANSLATE_NOOP("Keys", "Buy the Y34 Military Wear")},
    {T::Button, IDC_INFO_ATHLETIC, "Shift+F5", QT_TRANSLATE_NOOP("Keys", "About the X2005 Athletic Wear")},
    {T::Button, IDC_INFO_KEVLAR, "Shift+F6", QT_TRANSLATE_NOOP("Keys", "About the Kevlar Suit")},
    {T::Button, IDC_INFO_MILITARY, "Shift+F7", QT_TRANSLATE_NOOP("Keys", "About the Y34 Military Wear")},
    {T::Button, IDC_PAUSE, "Ctrl+P", QT_TRANSLATE_NOOP("Keys", "Pause the game")},
    {T::Button, IDC_PAUSE, "Pause", QT_TRANSLATE_NOOP("Keys", "Pause the game")},
    {T::Menu, ID_GAME_NEWGAME, "Ctrl+N", nullptr},
    {T::Menu, ID_GAME_CHALLENGE, "Ctrl+T", nullptr},
    {T::Menu, ID_GAME_LOADGAME, "Ctrl+O", nullptr},
    {T::Menu, ID_GAME_SAVEGAME, "Ctrl+S", nullptr},
    {T::Menu, ID_GAME_EXIT, "Ctrl+Q", nullptr},
    {T::Menu, ID_HELP_MANUAL, "F1", nullptr},
    {T::Location, 0, "Ctrl+1", nullptr},
    {T::Location, 1, "Ctrl+2", nullptr},
    {T::Location, 2, "Ctrl+3", nullptr},
    {T::Location, 3, "Ctrl+4", nullptr},
    {T::Location, 4, "Ctrl+5", nullptr},
    {T::Location, 5, "Ctrl+6", nullptr},
    {T::Location, 6, "Ctrl+7", nullptr},
    {T::Location, 7, "Ctrl+8", nullptr},
    {T::Location, 8, "Ctrl+9", nullptr},
};

// What Qt's own controls and the window already answer: focus movement,
// the default and cancel keys, list, combo box and slider navigation, the
// combo box's popup, selection and copying in lists, editing in the
// dialogs' edit boxes, and the window's system menu and close keys. The
// menu bar's Alt+letter mnemonics come from the menu template. The
// standard keys depend on the platform's theme: built when first asked.
QList<QKeySequence> BuildReserved() {
  QList<QKeySequence> keys = {
    QKeySequence(Qt::Key_Tab), QKeySequence(Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::Key_Backtab),
    QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape),
    QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Down),
    QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Home),
    QKeySequence(Qt::Key_End), QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_PageDown),
    QKeySequence(Qt::CTRL | Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_End),
    QKeySequence(Qt::SHIFT | Qt::Key_Up), QKeySequence(Qt::SHIFT | Qt::Key_Down),
    QKeySequence(Qt::CTRL | Qt::Key_Up), QKeySequence(Qt::CTRL | Qt::Key_Down),
    QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::ALT | Qt::Key_Up),
    QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::Key_F10),
    QKeySequence(Qt::SHIFT | Qt::Key_F1), QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu),
    QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
    QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
    QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Left),
    QKeySequence(Qt::CTRL | Qt::Key_Right), QKeySequence(Qt::CTRL | Qt::Key_K),
  };
  // Every binding of the standard keys, not just the first.
  for (QKeySequence::StandardKey standard : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                             QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
                                             QKeySequence::Delete, QKeySequence::DeleteEndOfLine,
                                             QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                                             QKeySequence::WhatsThis})
    keys << QKeySequence::keyBindings(standard);
  return keys;
}

// Refills the inventory lists before a menu command runs from its key (and
// only then: a click in the menu runs it as it is).
class RefillBeforeShortcut final : public QObject {
 public:
  explicit RefillBeforeShortcut(CTarnwickDlg& window) : QObject(&window), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) window_.RefreshInventory();
    return QObject::eventFilter(watched, event);
  }

 private:
  CTarnwickDlg& window_;
};

}  // namespace

std::span<const KeyCommand> MainWindowKeys() { return kKeys; }

QList<QKeySequence> ReservedKeys() {
  static const QList<QKeySequence> reserved = BuildReserved();
  return reserved;
}

QKeySequence KeySequenceOf(const KeyCommand& k) {
  return QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText);
}

QString KeyTooltip(const char* what, const QString& keys) {
  return QCoreApplication::translate("Keys", "%1 (%2)").arg(QCoreApplication::translate("Keys", what), keys);
}

void InstallMainWindowKeys(CTarnwickDlg& window) {
  // A key that runs a command reaches the event-loop hook like any other
  // key (its shortcut-override event passes the hook before the command
  // runs), so it ticks the economy as every event does. It does not run
  // the game watch: that runs on mouse movement over the window alone.
  // Qt hands such a key to its shortcut instead of delivering the key
  // press, so the shortcut refills the inventory lists itself first, as
  // the hook does at every key press.
  auto* refill = new RefillBeforeShortcut(window);
  QHash<QAbstractButton*, QStringList> buttonKeys;
  QHash<QAbstractButton*, const char*> buttonWhat;
  QStringList locationKeys;
  for (const KeyCommand& k : MainWindowKeys()) {
    const QKeySequence sequence = KeySequenceOf(k);
    switch (k.target) {
      case KeyTarget::Menu:
        if (QAction* action = window.MenuAction(k.id)) {
          // The menu item holds the key, and it is the key's one
          // registration: it shows beside the item and answers anywhere in
          // the window, the menu bar included (a second registration on the
          // window would make the key ambiguous there, and Qt would run
          // neither).
          QList<QKeySequence> keys = action->shortcuts();
          keys << sequence;
          action->setShortcuts(keys);
          action->setShortcutContext(Qt::WindowShortcut);
          action->installEventFilter(refill);
        }
        break;
      case KeyTarget::Button:
        if (auto* button = window.ControlAs<QAbstractButton>(k.id)) {
          // click() does nothing while the button is greyed, as the mouse.
          QObject::connect(new QShortcut(sequence, &window), &QShortcut::activated, button, [&window, button] {
            window.RefreshInventory();
            button->click();
          });
          buttonKeys[button] << sequence.toString(QKeySequence::NativeText);
          buttonWhat[button] = k.what;
        }
        break;
      case KeyTarget::Location: {
        // The same choice as one made in the box with the mouse: the box's
        // selection-change handler does the rest, and choosing the location
        // shown already changes nothing.
        auto* box = window.ControlAs<QComboBox>(IDC_LOCATION);
        const int entry = k.id;
        QObject::connect(new QShortcut(sequence, &window), &QShortcut::activated, box, [&window, box, entry] {
          window.RefreshInventory();
          if (entry < box->count()) box->setCurrentIndex(entry);
        });
        locationKeys << sequence.toString(QKeySequence::NativeText);
        break;
      }
    }
  }
  for (auto it = buttonKeys.cbegin(); it != buttonKeys.cend(); ++it)
    it.key()->setToolTip(KeyTooltip(buttonWhat.value(it.key()), it.value().join(QStringLiteral(", "))));
  if (!locationKeys.isEmpty())
    window.Control(IDC_LOCATION)
        ->setToolTip(QCoreApplication::translate("Keys", "%1 … %2: travel to a location by its place in this list")
                         .arg(locationKeys.first(), locationKeys.last()));
}
