/*
 * Turns a dialog template into a window of Qt widgets, placed by units measured from the
 * template's font, and runs it. Build() creates the menu and the controls and enters those with an
 * id of their own in controls_, through which the text and enabling methods reach them. Button
 * clicks go to Press(), which prefers a handler set with Bind() over the default closing; menu
 * commands go to OnCommand(). Controls exist only after the build, which happens in the
 * constructor or, with BuildWhenNeeded, later.
 */
#include "templatedialog.h"

#include <QCoreApplication>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>

#include "artwork.h"
#include "resource.h"
#include "templatecontrols.h"

// The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
// halving rounds it. A width of 364 gives 14, then 15 / 2 = 7; a width of 390 gives 15, then 16 /
// 2 = 8.
DialogUnits DialogUnits::ForFont(const QFont& font) {
  QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits u;
  u.avgCharWidth = (width / 26 + 1) / 2;
  u.charHeight = fm.height();
  return u;
}

namespace {
// Greedy wrapping: a word moves to a new line when adding it would pass the width. If "Buy new"
// measures 50 and "Buy new bag" 75, a width of 60 gives "Buy new" and "bag". A single word wider
// than the limit keeps a line to itself, uncut, and runs of spaces shrink to one.
QString WrapWords(const QString& text, const QFontMetrics& fm, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
      lines << line;
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
}
}  // namespace

QFont TemplateUnitsFont(const DialogTemplate& t) {
  QFont font = QApplication::font();
  QStringList faces;
  if (t.fontFace && *t.fontFace) faces << QString::fromUtf8(t.fontFace);
  faces << QString::fromLatin1(kFallbackFontFace);
  font.setFamilies(faces);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(t.fontPoints);
  return font;
}

// The font the controls are drawn with. The stretch applies only when the template's face is not
// installed and is left out of TemplateUnitsFont(), so it changes the letters but not the units
// the layout is measured in.
QFont TemplateFont(const DialogTemplate& t) {
  QFont font = TemplateUnitsFont(t);
  const bool faceInstalled = t.fontFace && *t.fontFace && QFontDatabase::hasFamily(QString::fromUtf8(t.fontFace));
  if (!faceInstalled) font.setStretch(kFallbackFontStretch);
  return font;
}

// During this constructor a virtual call reaches TemplateDialog's own OnBuilt(), not an override.
// A class whose OnBuilt() must run takes the BuildWhenNeeded constructor and builds once it is
// fully constructed.
TemplateDialog::TemplateDialog(int templateId, QWidget* parent) : QDialog(parent) {
  template_ = FindDialogTemplate(templateId);
  BuildNow();
}

TemplateDialog::TemplateDialog(int templateId, BuildWhenNeeded, QWidget* parent) : QDialog(parent) {
  template_ = FindDialogTemplate(templateId);
}

void TemplateDialog::BuildNow() {
  if (built_) return;
  // Set before the work starts, so a call made from within Build() or OnBuilt() returns at once
  // instead of creating the controls twice.
  built_ = true;
  if (template_) Build(*template_);
  OnBuilt();
}

void TemplateDialog::Build(const DialogTemplate& t) {
  const QFont font = TemplateFont(t);
  setFont(font);
  units_ = DialogUnits::ForFont(TemplateUnitsFont(t));
  setWindowTitle(QCoreApplication::translate("Dialogs", t.caption));

  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (t.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);

  int top = 0;
  if (t.menu) {
    menuBar_ = new QMenuBar(this);
    QMenu* popup = nullptr;
    for (const MenuItemTemplate& item : FindMenuTemplate(t.menu)) {
      if (item.level == 0) {
        const QString text = item.text ? QCoreApplication::translate("Menus", item.text) : QString();
        if (item.id == 0) {
          popup = menuBar_->addMenu(text);
        } else {
          // A top-level item with an id is a command by itself. Clearing popup keeps deeper items
          // that follow it from landing in the previous menu.
          popup = nullptr;
          QAction* action = menuBar_->addAction(text);
          action->setEnabled(!(item.flags & kMenuGrayed));
          const int id = item.id;
          connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
      } else if (popup) {
        if (item.flags & kMenuSeparator) {
          popup->addSeparator();
        } else {
          QAction* action = popup->addAction(QCoreApplication::translate("Menus", item.text));
          action->setEnabled(!(item.flags & kMenuGrayed));
          // Copied because the lambda runs long after the loop's item reference has ended.
          const int id = item.id;
          menuActions_.insert(id, action);
          connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        }
      }
    }
    menuBar_->adjustSize();
    // The menu bar's height is added to the y of each control and to the window's height, as
    // template coordinates start below the menu.
    top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, units_.X(t.cx), top);
  }

  for (const ControlTemplate& c : t.controls) {
    // The texts in the player's language; English ones are their own translation.
    const QString text = c.text ? QCoreApplication::translate("Dialogs", c.text) : QString();
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::GroupBox: {
        // The frame line runs through the middle of the caption, so the
        // template's first row of controls sits clear below it.
        auto* group = new QGroupBox(text, this);
        group->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: %2px;"
            " padding: 0 2px; }")
                                 .arg(units_.charHeight / 2)
                                 .arg(units_.X(3)));
        w = group;
        break;
      }
      case ControlKind::Static: {
        auto* label = (c.style & kEndEllipsis) ? new ElidedLabel(text, this) : new QLabel(text, this);
        label->setWordWrap(!(c.style & kEndEllipsis));
        // Keeps text that looks like markup from being interpreted as rich text.
        label->setTextFormat(Qt::PlainText);
        Qt::Alignment align = Qt::AlignTop;
        align |= (c.style & kCenter) ? Qt::AlignHCenter : (c.style & kRight) ? Qt::AlignRight : Qt::AlignLeft;
        label->setAlignment(align);
        w = label;
        break;
      }
      case ControlKind::Picture: {
        // Drawn when first shown, at the screen's pixel ratio.
        w = new PictureLabel(c.bitmap, QSize(units_.X(c.cx), units_.Y(c.cy)), this);
        break;
      }
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, this);
        if (c.style & kMultiline) {
          // Buttons do not wrap by themselves: break the words onto lines.
          button->setProperty("templateText", text);
          // The property holds the unbroken text, which Text() returns in place of the caption
          // with its line breaks.
          button->setText(WrapWords(text, QFontMetrics(font), units_.X(c.cx) - units_.X(4)));
        }
        // An auto-default button would become the default on taking the focus; without that, Enter
        // stays with the template's DefPushButton.
        button->setAutoDefault(false);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
        w = button;
        break;
      }
      case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        edit->setMaxLength(1024);
        // The pattern also matches an empty text, so the player can clear the field.
        if (c.style & kDigitsOnly)
          edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        w = edit;
        break;
      }
      case ControlKind::ListBox: {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w = list;
        break;
      }
      case ControlKind::ComboBox:
        w = new QComboBox(this);
        break;
      case ControlKind::CheckBox:
        w = new QCheckBox(text, this);
        break;
      case ControlKind::Progress: {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        w = bar;
        break;
      }
      case ControlKind::Slider: {
        auto* slider = new TemplateSlider((c.style & kVertical) ? Qt::Vertical : Qt::Horizontal, this);
        slider->setTickPosition(QSlider::NoTicks);
        w = slider;
        break;
      }
    }
    int height = units_.Y(c.cy);
    if (c.kind == ControlKind::ComboBox) height = w->sizeHint().height();  // the template counts the drop-down
    w->setGeometry(units_.X(c.x), top + units_.Y(c.y), units_.X(c.cx), height);
    if (c.style & kDisabled) w->setEnabled(false);
    // Controls with kIdStatic share that id, so they get no object name and no entry in controls_.
    if (c.id != kIdStatic) {
      w->setObjectName(QStringLiteral("c%1").arg(c.id));
      controls_.insert(c.id, w);
    }
  }
  setFixedSize(units_.X(t.cx), top + units_.Y(t.cy));
}

// Building comes first because centring needs the final size. On a 1920x1080 area at the origin, a
// 400x300 dialog has the centres (959, 539) and (199, 149), so it moves to (760, 390).
void TemplateDialog::showEvent(QShowEvent* event) {
  EnsureBuilt();
  // A dialog without a visible window under it opens in the middle of the screen.
  if ((!parentWidget() || !parentWidget()->isVisible()) && screen())
    move(screen()->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

std::function<int(TemplateDialog&)> TemplateDialog::modalRunner;

ActiveWindowKeeper::ActiveWindowKeeper() : window_(QApplication::activeWindow()) {}

ActiveWindowKeeper::~ActiveWindowKeeper() {
  // The modal window now on top (the main window runs modally too) is where
  // the player goes on; the window active at the opening may itself have
  // been a box closing just then.
  QWidget* next = QApplication::activeModalWidget();
  if (!next || !next->isVisible()) next = window_;
  if (next && next->isVisible()) next->activateWindow();
}

// A set modalRunner takes the place of exec(), so no event loop is started here. Otherwise the
// keeper's destructor runs after exec() has returned and hands activation back.
int TemplateDialog::Run() {
  if (ended_) return result();
  if (modalRunner) return modalRunner(*this);
  const ActiveWindowKeeper keeper;
  return exec();
}

void TemplateDialog::Bind(int id, std::function<void()> handler) { handlers_.insert(id, std::move(handler)); }

// A bound handler replaces the default action entirely: with one on IDOK, the dialog closes only
// if the handler does it. Other ids without a handler do nothing.
void TemplateDialog::Press(int id) {
  auto it = handlers_.find(id);
  if (it != handlers_.end()) {
    it.value()();
    return;
  }
  if (id == IDOK) accept();
  // Names the base class because the virtual reject() calls Press(IDCANCEL) and would recurse.
  if (id == IDCANCEL) QDialog::reject();
}

void TemplateDialog::reject() {
  // Escape and the close box: as the Cancel button, and nothing while the
  // dialog's Cancel button is disabled (the player must choose).
  if (QWidget* cancel = Control(IDCANCEL); cancel && !cancel->isEnabled()) return;
  // Going through Press() lets a handler bound to IDCANCEL answer Escape as well as the button.
  Press(IDCANCEL);
}

// Casting a null widget gives null, so an id without a control falls through to an empty string.
// An ElidedLabel returns its whole text, not the cut one.
QString TemplateDialog::Text(int id) const {
  QWidget* w = Control(id);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const QVariant original = button->property("templateText");
    return original.isValid() ? original.toString() : button->text();
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return {};
}

void TemplateDialog::SetText(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
}

// The comparison covers labels only; other controls go on to SetText(), which writes without
// comparing.
void TemplateDialog::SetTextIfChanged(int id, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(Control(id))) {
    if (label->text() != text) label->setText(text);
    return;
  }
  SetText(id, text);
}

void TemplateDialog::EnableControl(int id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}
