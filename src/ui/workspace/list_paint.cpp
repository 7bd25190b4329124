// The thin paint step of the list: no decisions, only the layout's texts and colours, and which of
// them a repaint has to draw again.
#include "ui/workspace/list_paint.h"

#include <algorithm>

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
  metrics_.TextWidth = [this](const QString& s) { return normal_.Width(s); };
  metrics_.TextHeight = normal_.Metrics().height();
}

QRect ListFonts::Extent(const ListItem& it) {
  const int w = it.Bold ? bold_.Width(it.Text) : it.Width;
  return {it.X, it.Y, w, (it.Bold ? bold_ : normal_).Metrics().height()};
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
    p.drawText(it.X, it.Y + face.Metrics().ascent(), it.Text);
  }
}

QRegion ListChanges(const ListLayout& shown, const ListLayout& next, ListFonts& fonts) {
  QRegion changed;
  auto mark = [&](const ListItem& it) { changed += fonts.Bounds(it); };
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
  return changed;
}

}  // namespace vx
