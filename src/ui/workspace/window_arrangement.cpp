// Tile grid, order and the geometry of tile, cascade and minimise.
#include "ui/workspace/window_arrangement.h"

#include <algorithm>

namespace vx {

TileGrid ChooseTileGrid(int n) {
  TileGrid best{99, 99};
  // From the most columns down, and only a strictly smaller sum replaces: ties keep more columns.
  for (int c = n; c >= 1; --c) {
    const int r = (n + c - 1) / c;
    if (c + r < best.Cols + best.Rows) best = {c, r};
  }
  return best;
}

std::vector<ArrangeSlot> ArrangeSlots(int views, bool infoVisible, bool logVisible) {
  std::vector<ArrangeSlot> order;
  for (int i = 0; i < views; ++i) order.push_back({SlotKind::View, i});
  if (logVisible) order.push_back({SlotKind::Log, -1});
  if (infoVisible) order.push_back({SlotKind::Info, -1});
  if (order.size() < 2) order.clear();
  return order;
}

WindowPlace TilePlace(int i, SlotKind kind, TileGrid grid, QSize screen, int decoration,
                      int view0Width) {
  const int cols = std::max(grid.Cols, 1);
  const int rows = std::max(grid.Rows, 1);
  const int cellHeight = (screen.height() - kArrangeBand) / rows;
  const int width = screen.width() / cols;
  const int column = kind == SlotKind::View ? width : view0Width;
  return {QPoint((i % cols) * column, cellHeight * (i / cols) + kArrangeBand),
          QSize(width, cellHeight - decoration)};
}

std::vector<QPoint> CascadePlaces(const std::vector<ArrangeSlot>& order, QRect from, QSize screen) {
  const int top0 = from.y() + from.height() > screen.height() - 100 ? from.y() - 100 : from.y();
  const int left0 = from.x() + from.width() > screen.width() - 100 ? from.x() - 100 : from.x();
  int dx = 0;
  int dy = 0;
  std::vector<QPoint> places;
  for (const ArrangeSlot& s : order) {
    if (left0 + dx + from.width() > screen.width()) dx = 0;
    if (top0 + dy + from.height() > screen.height() - 30) dy = 0;
    places.emplace_back(left0 + dx, top0 + dy);
    if (s.Kind == SlotKind::View) {
      dx += 30;
      dy += 30;
    }
  }
  return places;
}

WindowPlace MinimisedPlace(int i, QSize minimum, QSize screen) {
  const int w = minimum.width();
  const int perRow = w > 0 ? std::max(screen.width() / w, 1) : 1;
  return {QPoint((i % perRow) * w,
                 screen.height() - kArrangeBand - (i / perRow + 1) * minimum.height()),
          minimum};
}

}  // namespace vx
