// The thin paint step of the list: no decisions, only the layout's texts and colours, and which of
// them a repaint has to draw again. A value that changes mostly changes a few characters of its
// row: in a fixed-pitch font only their cells are repainted, and only their glyphs drawn again.
#include "ui/workspace/list_paint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "ui/workspace/sys_colors.h"

namespace vx {
namespace {

QFont BoldOf(QFont f) {
  f.setBold(true);
  return f;
}

bool SameLook(const ListItem& a, const ListItem& b) {
  return a.Text == b.Text && a.Width == b.Width && a.FontColor == b.FontColor &&
         a.BrushColor == b.BrushColor && a.Bold == b.Bold;
}

// Layout order is column by column, top to bottom: X never decreases, Y grows within a column.
bool Before(const ListItem& a, const ListItem& b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; }

// The rectangles of a repaint region, found by the lines they cover. A region keeps them in bands
// from top to bottom, each band's rectangles sharing their top and bottom.
class RegionRows {
 public:
  explicit RegionRows(const QRegion& region) : rects_(region.begin(), region.end()) {}

  // The leftmost and rightmost column of the rectangles that meet `box`; nothing when none does.
  std::optional<std::pair<int, int>> Meets(const QRect& box) const {
    auto it = std::lower_bound(rects_.begin(), rects_.end(), box.top(),
                               [](const QRect& r, int top) { return r.bottom() < top; });
    std::optional<std::pair<int, int>> span;
    for (; it != rects_.end() && it->top() <= box.bottom(); ++it) {
      if (it->right() < box.left() || it->left() > box.right()) continue;
      const int l = std::max(it->left(), box.left()), r = std::min(it->right(), box.right());
      span =
          span ? std::pair(std::min(span->first, l), std::max(span->second, r)) : std::pair(l, r);
    }
    return span;
  }

 private:
  std::vector<QRect> rects_;
};

// The union of n > 0 rectangles, halves first: adding them one by one to a region of hundreds of
// rectangles would copy it each time.
QRegion UnionOf(const QRect* rects, size_t n) {
  if (n == 1) return QRegion(*rects);
  return UnionOf(rects, n / 2) | UnionOf(rects + n / 2, n - n / 2);
}

}  // namespace

ListFonts::ListFonts(const QFont& font) : normal_(font), bold_(BoldOf(font)) {
  metrics_.TextWidth = [this](const QString& s) { return PageWidth(s); };
  metrics_.TextHeight = normal_.Height();
}

QRect ListFonts::Extent(const ListItem& it) {
  const int w = it.Bold ? bold_.Width(it.Text) : it.Width;
  return {it.X, it.Y, w, (it.Bold ? bold_ : normal_).Height()};
}

int ListFonts::PageWidth(const QString& text) {
  if (next_ < page_.size() && page_[next_].first == text) return page_[next_++].second;
  const int w = normal_.Width(text);
  if (next_ < page_.size())
    page_[next_] = {text, w};
  else if (page_.size() < 4096)  // a caller that never begins a page gains nothing from it
    page_.emplace_back(text, w);
  ++next_;
  return w;
}

QMargins ListFonts::MaxSpill() const {
  const QMargins a = normal_.MaxSpill(), b = bold_.MaxSpill();
  return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
          std::max(a.bottom(), b.bottom())};
}

QRect ListFonts::Bounds(const ListItem& it) {
  return Extent(it).marginsAdded((it.Bold ? bold_ : normal_).Spill(it.Text));
}

void PaintList(QPainter& p, const ListLayout& layout, ListFonts& fonts, const QPalette& pal,
               const QRegion* only) {
  const QFont* current = nullptr;
  const std::optional<RegionRows> rows = only ? std::optional<RegionRows>(*only) : std::nullopt;
  for (const ListItem& it : layout.Items) {
    std::optional<std::pair<int, int>> columns;  // of the repaint region the item's glyphs reach
    if (rows) {
      columns = rows->Meets(fonts.Bounds(it));
      if (!columns) continue;
    }
    TextWidths& face = it.Bold ? fonts.bold_ : fonts.normal_;
    p.fillRect(fonts.Extent(it), ToQColor(it.BrushColor, ColorUse::Brush, pal));
    p.setPen(ToQColor(it.FontColor, ColorUse::Font, pal));
    CellText& cells = face.Cells();
    if (cells.Fits(it.Text)) {
      const int n = static_cast<int>(it.Text.size());
      const auto [from, to] = columns ? cells.CellsReaching(it.X, n, face.Spill(it.Text).left(),
                                                            columns->first, columns->second)
                                      : std::pair(0, n);
      cells.Draw(p, it.X, it.Y + face.Ascent(), it.Text, from, to);
      continue;
    }
    if (current != &face.Font()) {
      current = &face.Font();
      p.setFont(*current);
    }
    p.drawText(it.X, it.Y + face.Ascent(), it.Text);
  }
}

std::optional<QRect> ListFonts::ChangedCells(const ListItem& shown, const ListItem& next) {
  if (shown.FontColor != next.FontColor || shown.BrushColor != next.BrushColor ||
      shown.Bold != next.Bold)
    return std::nullopt;
  TextWidths& face = next.Bold ? bold_ : normal_;
  CellText& cells = face.Cells();
  if (!cells.Fits(shown.Text) || !cells.Fits(next.Text)) return std::nullopt;
  const int n0 = static_cast<int>(shown.Text.size()), n1 = static_cast<int>(next.Text.size());
  int from = 0;
  while (from < n0 && from < n1 && shown.Text[from] == next.Text[from]) ++from;
  int to = std::max(n0, n1);  // past the shorter text every cell changed
  while (to > from && to <= std::min(n0, n1) && shown.Text[to - 1] == next.Text[to - 1]) --to;
  if (from >= to) return std::nullopt;
  const QMargins a = face.Spill(shown.Text), b = face.Spill(next.Text);
  const auto [left, right] = cells.Columns(next.X, from, to, std::max(a.left(), b.left()));
  // The fill of the longer text's box ends inside its last cell: covered.
  return QRect(QPoint(left, next.Y - std::max(a.top(), b.top())),
               QPoint(right, next.Y + face.Height() - 1 + std::max(a.bottom(), b.bottom())));
}

QRegion ListChanges(const ListLayout& shown, const ListLayout& next, ListFonts& fonts) {
  struct Mark {
    int x, y;
    QRect bounds;
    bool cells;  // only these cells changed: the bounds are all to repaint
  };
  std::vector<Mark> marks;
  auto mark = [&](const ListItem& it) { marks.push_back({it.X, it.Y, fonts.Bounds(it), false}); };
  size_t i = 0, j = 0;
  while (i < shown.Items.size() || j < next.Items.size()) {
    if (j == next.Items.size() || (i < shown.Items.size() && Before(shown.Items[i], next.Items[j]))) {
      mark(shown.Items[i++]);  // nothing is drawn there any more
    } else if (i == shown.Items.size() || Before(next.Items[j], shown.Items[i])) {
      mark(next.Items[j++]);  // drawn where nothing was
    } else {
      if (!SameLook(shown.Items[i], next.Items[j])) {
        if (std::optional<QRect> cells = fonts.ChangedCells(shown.Items[i], next.Items[j])) {
          // Down to the next line, so that the same cells changed on consecutive lines are one
          // rectangle. (Joining overlapping cells of consecutive lines into one rectangle made
          // fewer rectangles but more glyphs to draw, and cost more.)
          const ListItem& it = next.Items[j];
          cells->setBottom(std::max(cells->bottom(), it.Y + std::max(next.RowHeight, 1) - 1));
          marks.push_back({it.X, it.Y, *cells, true});
        } else {
          mark(shown.Items[i]);
          mark(next.Items[j]);
        }
      }
      ++i;
      ++j;
    }
  }
  if (marks.empty()) return {};

  // An item changed beyond some of its cells marks its whole line across its column, so that a
  // run of such lines is one rectangle: Qt clears and clips to the region, and drawing whole
  // texts into a ragged one costs more than drawing them into a few bands.
  const QMargins spill = fonts.MaxSpill();
  std::map<int, std::pair<int, int>> columns;  // left edge -> reach left and right
  const bool wholeLines =
      std::any_of(marks.begin(), marks.end(), [](const Mark& m) { return !m.cells; });
  for (const ListLayout* l : {&shown, &next}) {
    if (!wholeLines) break;
    for (const ListItem& it : l->Items) {
      const QRect r = fonts.Extent(it).marginsAdded(spill);
      const auto [c, added] = columns.try_emplace(it.X, r.left(), r.right());
      if (!added) c->second = {std::min(c->second.first, r.left()), std::max(c->second.second, r.right())};
    }
  }
  std::vector<QRect> bands;
  for (const Mark& m : marks) {
    if (m.cells) {
      bands.push_back(m.bounds);
      continue;
    }
    const auto& [left, right] = columns[m.x];
    const QRect line(m.x, m.y, 1, std::max(next.RowHeight, 1));
    const QRect all = m.bounds | line;
    bands.emplace_back(QPoint(std::min(left, all.left()), all.top()),
                       QPoint(std::max(right, all.right()), all.bottom()));
  }
  std::sort(bands.begin(), bands.end(), [](const QRect& a, const QRect& b) {
    return a.left() != b.left() ? a.left() < b.left() : a.top() < b.top();
  });
  std::vector<QRect> runs{bands.front()};
  for (size_t k = 1; k < bands.size(); ++k) {
    const QRect& b = bands[k];
    QRect& run = runs.back();
    if (b.left() == run.left() && b.right() == run.right() && b.top() <= run.bottom() + 1)
      run.setBottom(std::max(run.bottom(), b.bottom()));
    else
      runs.push_back(b);
  }
  return UnionOf(runs.data(), runs.size());
}

}  // namespace vx
