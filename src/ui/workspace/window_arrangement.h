// Where the window commands put the windows: the tile grid, the slots that tile and cascade fill,
// and the geometry of each arrangement, as pure functions of screen and window sizes. The window
// menu applies them (window_menu.cpp).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace vx {

// Arrangements leave this band free: at the top when tiling, at the bottom when minimising.
constexpr int kArrangeBand = 32;

struct TileGrid {
  int Cols = 0;
  int Rows = 0;
  bool operator==(const TileGrid&) const = default;
};

// The grid with the smallest columns + rows that holds n windows; among equal sums the one with
// more columns (2 -> 2 x 1, 3 -> 3 x 1, 4 -> 2 x 2, 5 and 6 -> 3 x 2).
TileGrid ChooseTileGrid(int n);

// What a slot holds: window View of ViewList, or one of the two tool windows.
enum class SlotKind { View, Log, Info };
struct ArrangeSlot {
  SlotKind Kind = SlotKind::View;
  int View = -1;  // index in ViewList for SlotKind::View
  bool operator==(const ArrangeSlot&) const = default;
};

// The slots tile and cascade fill: the listed windows in order, then the log window, then the
// statistics window, each tool window only when visible. Empty when there are fewer than two.
std::vector<ArrangeSlot> ArrangeSlots(int views, bool infoVisible, bool logVisible);

// Frame position and client size of slot i when tiling. `decoration` is the height the window
// frame adds to a window's client height; `view0Width` the width window 0 ended up with, which
// tool windows use for their column.
struct WindowPlace {
  QPoint Pos;  // top left of the frame
  QSize Size;  // client size
  bool operator==(const WindowPlace&) const = default;
};
WindowPlace TilePlace(int i, SlotKind kind, TileGrid grid, QSize screen, int decoration,
                      int view0Width);

// Frame positions of the slots when cascading from a window at `from` (frame position, client
// size): workspace windows step 30 pixels right and down, wrapping back to the start point at the
// screen's edges; a tool window takes the next position without stepping.
std::vector<QPoint> CascadePlaces(const std::vector<ArrangeSlot>& order, QRect from, QSize screen);

// Place of window i when minimising to the reported minimum size, in rows from the bottom of the
// screen upwards, left to right. A minimum width of 0 (or wider than the screen) puts one window
// per row rather than dividing by it.
WindowPlace MinimisedPlace(int i, QSize minimum, QSize screen);

// Size of a tool window when minimised; it takes the place of the last workspace window.
constexpr QSize kMinimisedToolSize{180, 32};

}  // namespace vx
