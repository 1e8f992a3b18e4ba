// A dialog built from its template: controls created at the template's
// positions (dialog units turned into pixels from the dialog font), found by
// id, with handlers bound by id.
#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <functional>

#include "dialogtemplate.h"

class QAction;
class QMenuBar;

// Pixels per dialog unit of a font: x = du * avgCharWidth / 4, y = du * height / 8.
struct DialogUnits {
  int avgCharWidth = 7;
  int charHeight = 14;
  int X(int du) const { return (du * avgCharWidth + 2) / 4; }
  int Y(int du) const { return (du * charHeight + 4) / 8; }
  static DialogUnits ForFont(const QFont& font);
};

// The font of a template's texts: its face and size, or kFallbackFontFace at
// that size and kFallbackFontStretch where the face is not installed.
QFont TemplateFont(const DialogTemplate& t);
// The font the template's dialog units come from: the same at full width.
QFont TemplateUnitsFont(const DialogTemplate& t);

// Gives the keyboard focus back, once a modal dialog or message box has
// closed, to the modal window beneath it (or the window that had the focus
// before it opened). A desktop without a window manager leaves it nowhere,
// and the player could go on only with the mouse.
class ActiveWindowKeeper {
 public:
  ActiveWindowKeeper();
  ~ActiveWindowKeeper();
  ActiveWindowKeeper(const ActiveWindowKeeper&) = delete;
  ActiveWindowKeeper& operator=(const ActiveWindowKeeper&) = delete;

 private:
  QPointer<QWidget> window_;
};

class TemplateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TemplateDialog(int templateId, QWidget* parent = nullptr);

  // The control of that id (nullptr when the template has none).
  QWidget* Control(int id) const {
    EnsureBuilt();
    return controls_.value(id, nullptr);
  }
  template <typename T>
  T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }

  // Runs `handler` when button `id` is clicked. Binding IDCANCEL (2) also
  // decides what Escape and the close box do.
  void Bind(int id, std::function<void()> handler);
  // Runs the handler bound to `id`, as a click would (tests drive dialogs so).
  void Press(int id);

  QString Text(int id) const;
  void SetText(int id, const QString& text);
  // Sets the text only when it differs (a label's repaint is not free).
  void SetTextIfChanged(int id, const QString& text);
  void EnableControl(int id, bool enabled);

  const DialogUnits& Units() const {
    EnsureBuilt();
    return units_;
  }
  QMenuBar* MenuBar() const {
    EnsureBuilt();
    return menuBar_;
  }
  // The menu command `id` of the template's menu (nullptr when it has none).
  QAction* MenuAction(int id) const {
    EnsureBuilt();
    return menuActions_.value(id, nullptr);
  }

  // Closes the dialog with a result, like ending a modal dialog. A dialog
  // that ends while it opens (in its constructor) is never shown.
  void EndDialog(int result) {
    ended_ = true;
    done(result);
  }
  // Runs the dialog modally, unless it already ended while opening.
  int Run();
  // When set, Run() hands the dialog to this function instead of running a
  // modal loop: tests play the player's part there.
  static std::function<int(TemplateDialog&)> modalRunner;

 protected:
  // A window whose controls are made when first needed (a control asked
  // for, or the window shown), not by the constructor: the main window, so
  // that the first dialog appears without waiting for it.
  struct BuildWhenNeeded {};
  TemplateDialog(int templateId, BuildWhenNeeded, QWidget* parent = nullptr);
  // Runs once the controls exist (binding signals of controls, settings);
  // for a window made with BuildWhenNeeded (a dialog built by the base
  // constructor only runs this base version).
  virtual void OnBuilt() {}

  void reject() override;
  void showEvent(QShowEvent* event) override;
  // The template's menu (main window only); menu commands call OnCommand.
  virtual void OnCommand(int /*id*/) {}

 private:
  void Build(const DialogTemplate& t);
  // Builds the controls now if that was left for later. Const, as the
  // accessors that need them are: the controls are part of the dialog's
  // state from the start, whenever they are made.
  void EnsureBuilt() const {
    if (!built_) const_cast<TemplateDialog*>(this)->BuildNow();
  }
  void BuildNow();

  const DialogTemplate* template_ = nullptr;
  DialogUnits units_;
  QMenuBar* menuBar_ = nullptr;
  QHash<int, QWidget*> controls_;
  QHash<int, QAction*> menuActions_;
  QHash<int, std::function<void()>> handlers_;
  bool ended_ = false;
  bool built_ = false;
};
