// Where the window commands put the windows: the tile grid, the slots that tile and cascade fill,
// and the frame of every window in each arrangement and beside a workspace window, as pure
// functions of the screen's available area and window frames. Whatever a formula gives, a frame
// ends wholly inside the area. The window menu applies them (window_menu.cpp).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace vx {

// Arrangements leave this band free: at the top when tiling, at the bottom when minimising; it
// also separates the statistics window from the log window below it.
constexpr int kArrangeBand = 32;

// The log window placed beside a window is never lower than this (frame pixels), whatever is left
// below the statistics window.
constexpr int kMinLogHeight = 100;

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

// Frames are outer rectangles (title bar and borders included) in screen coordinates; `area` is
// the screen's available geometry (without panels and docks).

// The frame moved the least distance that puts it wholly inside the area, shrunk to the area first
// where it is larger. An empty area leaves it as it is.
QRect KeepInside(QRect frame, QRect area);

// Frame of a new workspace window opened after the one whose frame is `last`: 30 pixels right of
// and below it, back at the area's top left corner when that would cross the area's right or
// bottom edge, and wholly inside the area.
QRect NextWindowFrame(QRect last, QRect area);

// Frame of slot i when tiling: below the band at the top of the area, cells of (area width div
// columns) x ((area height - band) div rows), filled row by row.
QRect TileFrame(int i, TileGrid grid, QRect area);

// Frames of the slots when cascading from the window whose frame is `from`, each as large as it:
// the start is `from`, moved 100 pixels up (left) when it ends within 100 pixels of the area's
// bottom (right); workspace windows step 30 pixels right and down, wrapping back to the start at
// the area's edges (30 pixels short of the bottom); a tool window takes the next place without
// stepping.
std::vector<QRect> CascadeFrames(const std::vector<ArrangeSlot>& order, QRect from, QRect area);

// Frame of window i when minimising to `minimum`, the smallest frame the window system allows: in
// rows above the band at the bottom of the area, filled upwards, left to right. A minimum width of
// 0 (or wider than the area) puts one window per row rather than dividing by it.
QRect MinimisedFrame(int i, QSize minimum, QRect area);

// Client size of a tool window when minimised; its frame takes the place of the last workspace
// window.
constexpr QSize kMinimisedToolSize{180, 32};

// Frame of the statistics window (frame size `frame`) beside a workspace window's frame `view`:
// to its right, tops aligned.
QRect InfoBeside(QRect view, QSize frame, QRect area);

// Frame of the log window (frame width `width`) beside `view`: to its right, bottoms aligned, as
// high as the window, or, when the statistics window (frame height `infoHeight`, 0 when hidden)
// sits at the window's top right, as high as what is left below it and the band; never lower than
// kMinLogHeight.
QRect LogBeside(QRect view, int width, int infoHeight, QRect area);

}  // namespace vx
