// Tile grid, order and the frames of tile, cascade, minimise and the tool windows.
#include "ui/workspace/window_arrangement.h"

#include <algorithm>

namespace vx {

// Returns the pair with the smallest Cols + Rows; for n = 5 the loop sees 5x1 (sum 6), then 4x2
// (6, a tie, so it is not taken), then 3x2 (5, taken), then 2x3 (5, a tie, so 3x2 stays), then 1x5
// (6).
TileGrid ChooseTileGrid(int n) {
  TileGrid best{99, 99};
  // From the most columns down, and only a strictly smaller sum replaces: ties keep more columns.
  for (int c = n; c >= 1; --c) {
    // The row count is the ceiling of n / c; for n = 5 and c = 3 it is (5 + 2) / 3 = 2.
    const int r = (n + c - 1) / c;
    if (c + r < best.Cols + best.Rows) best = {c, r};
  }
  return best;
}

// Log comes before Info. With views = 1 and only the log window shown, the list is {View 0, Log}.
// A lone window gives one slot, and that slot is cleared.
std::vector<ArrangeSlot> ArrangeSlots(int views, bool infoVisible, bool logVisible) {
  std::vector<ArrangeSlot> order;
  for (int i = 0; i < views; ++i) order.push_back({SlotKind::View, i});
  if (logVisible) order.push_back({SlotKind::Log, -1});
  if (infoVisible) order.push_back({SlotKind::Info, -1});
  if (order.size() < 2) order.clear();
  return order;
}

// The size is bounded first, so the clamp's upper limit is never below its lower one. With area
// (0,0,1000,800), frame (900,50,300,200) ends at x = 1000 - 300 = 700.
QRect KeepInside(QRect frame, QRect area) {
  if (area.isEmpty()) return frame;
  frame.setSize(frame.size().boundedTo(area.size()));
  const int x = std::clamp(frame.x(), area.x(), area.x() + area.width() - frame.width());
  const int y = std::clamp(frame.y(), area.y(), area.y() + area.height() - frame.height());
  frame.moveTo(x, y);
  return frame;
}

// right() and bottom() are the last pixel inside. Last (0,0,400,300) gives (30,30,400,300). With
// an empty area there is no wrap, and KeepInside leaves the frame as it is.
QRect NextWindowFrame(QRect last, QRect area) {
  constexpr int kStep = 30;
  QRect next = last.translated(kStep, kStep);
  if (!area.isEmpty() && (next.right() > area.right() || next.bottom() > area.bottom()))
    next.moveTopLeft(area.topLeft());
  return KeepInside(next, area);
}

// For area (0,0,1200,832) and a 3x2 grid the cells are 400 x (800 / 2 = 400). Slot 4 is column 1,
// row 1, so its frame is (400,432,400,400).
QRect TileFrame(int i, TileGrid grid, QRect area) {
  const int cols = std::max(grid.Cols, 1);
  const int rows = std::max(grid.Rows, 1);
  const int cellHeight = (area.height() - kArrangeBand) / rows;
  const int cellWidth = area.width() / cols;
  const QRect cell(area.x() + (i % cols) * cellWidth,
                   area.y() + kArrangeBand + (i / cols) * cellHeight, cellWidth, cellHeight);
  return KeepInside(cell, area);
}

// The start is fixed once from `from`. From (100,100,400,300) in (0,0,1000,800), two views go to
// (100,100) and (130,130), and a tool window after them goes to (160,160). A second tool window
// gets that same place.
std::vector<QRect> CascadeFrames(const std::vector<ArrangeSlot>& order, QRect from, QRect area) {
  const int right = area.x() + area.width();
  const int bottom = area.y() + area.height();
  const int w = from.width();
  const int h = from.height();
  const int top0 = from.y() + h > bottom - 100 ? from.y() - 100 : from.y();
  const int left0 = from.x() + w > right - 100 ? from.x() - 100 : from.x();
  int dx = 0;
  int dy = 0;
  std::vector<QRect> frames;
  for (const ArrangeSlot& s : order) {
    if (left0 + dx + w > right) dx = 0;
    if (top0 + dy + h > bottom - 30) dy = 0;
    frames.push_back(KeepInside(QRect(left0 + dx, top0 + dy, w, h), area));
    if (s.Kind == SlotKind::View) {
      dx += 30;
      dy += 30;
    }
  }
  return frames;
}

// With minimum (160,30) in (0,0,1000,800), 6 windows fit per row. Window 7 is column 1 of the
// second row up: (160, 800 - 32 - 2*30 = 708).
QRect MinimisedFrame(int i, QSize minimum, QRect area) {
  const int w = minimum.width();
  const int perRow = w > 0 ? std::max(area.width() / w, 1) : 1;
  const QRect slot(area.x() + (i % perRow) * w,
                   area.y() + area.height() - kArrangeBand - (i / perRow + 1) * minimum.height(), w,
                   minimum.height());
  return KeepInside(slot, area);
}

QRect InfoBeside(QRect view, QSize frame, QRect area) {
  return KeepInside(QRect(QPoint(view.x() + view.width(), view.y()), frame), area);
}

// View (0,0,800,600) with infoHeight 200 gives 600 - 200 - 32 = 368, so the top is 232, a band
// below the statistics window. With infoHeight 550 the formula gives 18, which is raised to 100.
QRect LogBeside(QRect view, int width, int infoHeight, QRect area) {
  const int formula = infoHeight > 0 ? view.height() - infoHeight - kArrangeBand : view.height();
  const int height = std::max(formula, kMinLogHeight);
  const QRect beside(view.x() + view.width(), view.y() + view.height() - height, width, height);
  return KeepInside(beside, area);
}

}  // namespace vx
