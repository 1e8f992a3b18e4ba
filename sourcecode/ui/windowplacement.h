// Where the game's own windows beside the main window open (the trade
// journal, the hall of fame): whole on the screen that holds the main
// window, beside it where there is room and otherwise where they hide the
// least of it; and where the player left them, for the next opening within
// a run.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace windowplacement {

// The frame of a window of frame size `size` beside the main window's
// frame `main` on a screen whose free area is `screen`: whole on the screen
// (no larger than it), to the right of the main window, to its left, below
// or above it, the first of these that covers none of it, or else the one
// that covers the least.
QRect Beside(const QRect& main, QSize size, const QRect& screen);

// `frame` moved (and shrunk where it must be) to lie whole within `screen`.
QRect Within(const QRect& frame, const QRect& screen);

// Opens `window` (a top-level window) for the player: restored when it was
// minimised, raised and given the keyboard. When it is not shown yet it
// opens where it was when last closed in this run, or else beside `main`.
void Present(QWidget* window, const QWidget* main);

// Forgets where the windows were left: they open beside the main window
// again (a run starts so; tests start each game so).
void ForgetPlaces();

}  // namespace windowplacement
