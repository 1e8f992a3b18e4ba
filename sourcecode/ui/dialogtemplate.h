// Dialog templates: every window of the game is described as a table of
// controls in dialog units (res/dialogs.cpp), the way a resource script
// describes a dialog. The builder turns the units into pixels from the
// dialog font's metrics, so the layout holds at any font size.
#pragma once

#include <span>

enum class ControlKind {
  GroupBox,       // a frame with a caption
  Static,         // a text label
  Picture,        // a picture; `bitmap` names the artwork (res/art/<bitmap>.svg)
  PushButton,
  DefPushButton,  // the default button (Enter presses it)
  Edit,           // a one-line edit box
  ListBox,        // an unsorted single-selection list that reports selection changes
  ComboBox,       // a drop-down list
  CheckBox,       // toggles by itself
  Progress,       // a progress bar
  Slider,         // a slider
};

// Style flags of a control.
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kDigitsOnly = 1u << 0,  // edit box: digits only
  kAutoHScroll = 1u << 1, // edit box: scrolls horizontally
  kMultiline = 1u << 2,   // button or static text: text on several lines
  kSmooth = 1u << 3,      // progress bar: a smooth bar
  kVertical = 1u << 4,    // slider: vertical
  kNoTicks = 1u << 5,     // slider: no tick marks
  kDisabled = 1u << 6,    // created disabled
  kCenter = 1u << 7,      // static text: centred
  kRight = 1u << 8,       // static text: right-aligned
  kEndEllipsis = 1u << 9, // static text: one line, a text too long for it ends in "…" (and shows
                          // whole in a tooltip, unless the control is given one of its own)
};

inline constexpr int kIdStatic = -1;  // a control nobody addresses

// The face the dialogs use where a template's face is not installed (the
// templates name Tahoma, which free desktops rarely have): a sans-serif face
// every Debian desktop has, close to it in shape. It is wider than Tahoma,
// for which the templates' widths were made: the dialog units come from it
// as it is, and the texts are set in it at kFallbackFontStretch (its
// condensed cut where one is installed), about Tahoma's width, so that a
// text made to fit a control in Tahoma fits it here too.
inline constexpr const char* kFallbackFontFace = "DejaVu Sans";
inline constexpr int kFallbackFontStretch = 87;  // QFont::SemiCondensed

struct ControlTemplate {
  int id;            // control id, or kIdStatic
  ControlKind kind;
  const char* text;  // initial text (nullptr for none)
  int x, y, cx, cy;  // dialog units
  unsigned style;    // ControlStyle flags
  int bitmap;        // Picture: artwork id (130, 135, ...); otherwise 0
};

struct DialogTemplate {
  int id;             // dialog resource id (IDD_...)
  const char* caption;
  int cx, cy;         // client size in dialog units
  const char* fontFace;  // falls back to kFallbackFontFace where it is not installed
  int fontPoints;
  int menu;           // menu resource id, or 0
  bool minimizeBox;   // the main window has one; dialogs do not
  std::span<const ControlTemplate> controls;
};

// The template of dialog resource `id`; nullptr when there is none.
const DialogTemplate* FindDialogTemplate(int id);

// Menus: a flat table in display order. `level` 0 is an item of the menu bar
// (a popup when items of level 1 follow it), level 1 an item of that popup.
enum MenuFlags : unsigned {
  kMenuNone = 0,
  kMenuSeparator = 1u << 0,
  kMenuGrayed = 1u << 1,
};

struct MenuItemTemplate {
  int level;
  int id;            // command id, 0 for popups and separators
  const char* text;  // nullptr for separators
  unsigned flags;
};

std::span<const MenuItemTemplate> FindMenuTemplate(int id);
