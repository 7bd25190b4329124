// The thin paint step of the list: no decisions, only the layout's texts and colours, and which of
// them a repaint has to draw again.
#include "ui/workspace/list_paint.h"

#include <algorithm>
#include <map>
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
  const QMargins anySpill = only ? fonts.MaxSpill() : QMargins();
  for (const ListItem& it : layout.Items) {
    const QRect extent = fonts.Extent(it);
    // The widest spill any text has first: most items are far from what is repainted.
    if (only && (!only->intersects(extent.marginsAdded(anySpill)) ||
                 !only->intersects(fonts.Bounds(it))))
      continue;
    const TextWidths& face = it.Bold ? fonts.bold_ : fonts.normal_;
    p.fillRect(extent, ToQColor(it.BrushColor, ColorUse::Brush, pal));
    if (current != &face.Font()) {
      current = &face.Font();
      p.setFont(*current);
    }
    p.setPen(ToQColor(it.FontColor, ColorUse::Font, pal));
    p.drawText(it.X, it.Y + face.Ascent(), it.Text);
  }
}

QRegion ListChanges(const ListLayout& shown, const ListLayout& next, ListFonts& fonts) {
  struct Mark {
    int x, y;
    QRect bounds;
  };
  std::vector<Mark> marks;
  auto mark = [&](const ListItem& it) { marks.push_back({it.X, it.Y, fonts.Bounds(it)}); };
  size_t i = 0, j = 0;
  while (i < shown.Items.size() || j < next.Items.size()) {
    if (j == next.Items.size() || (i < shown.Items.size() && Before(shown.Items[i], next.Items[j]))) {
      mark(shown.Items[i++]);  // nothing is drawn there any more
    } else if (i == shown.Items.size() || Before(next.Items[j], shown.Items[i])) {
      mark(next.Items[j++]);  // drawn where nothing was
    } else {
      if (!SameLook(shown.Items[i], next.Items[j])) {
        mark(shown.Items[i]);
        mark(next.Items[j]);
      }
      ++i;
      ++j;
    }
  }
  if (marks.empty()) return {};

  // A changed item marks its whole line across its column, so that a run of changed lines is
  // one rectangle and the region stays a few rectangles however much changed: Qt clears and
  // clips to it, and a ragged region of hundreds of rectangles costs more than the text.
  const QMargins spill = fonts.MaxSpill();
  std::map<int, std::pair<int, int>> columns;  // left edge -> reach left and right
  for (const ListLayout* l : {&shown, &next}) {
    for (const ListItem& it : l->Items) {
      const QRect r = fonts.Extent(it).marginsAdded(spill);
      const auto [c, added] = columns.try_emplace(it.X, r.left(), r.right());
      if (!added) c->second = {std::min(c->second.first, r.left()), std::max(c->second.second, r.right())};
    }
  }
  std::vector<QRect> bands;
  for (const Mark& m : marks) {
    const auto& [left, right] = columns[m.x];
    const QRect line(m.x, m.y, 1, std::max(next.RowHeight, 1));
    const QRect all = m.bounds | line;
    bands.emplace_back(QPoint(std::min(left, all.left()), all.top()),
                       QPoint(std::max(right, all.right()), all.bottom()));
  }
  std::sort(bands.begin(), bands.end(), [](const QRect& a, const QRect& b) {
    return a.left() != b.left() ? a.left() < b.left() : a.top() < b.top();
  });
  QRegion changed;
  QRect run = bands.front();
  for (size_t k = 1; k < bands.size(); ++k) {
    const QRect& b = bands[k];
    if (b.left() == run.left() && b.right() == run.right() && b.top() <= run.bottom() + 1) {
      run.setBottom(std::max(run.bottom(), b.bottom()));
    } else {
      changed += run;
      run = b;
    }
  }
  changed += run;
  return changed;
}

}  // namespace vx
