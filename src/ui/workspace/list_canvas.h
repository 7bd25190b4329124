// The list as a workspace window's paint box shows it, kept from paint to paint so that the
// refresh tick repaints only the rows whose text or colours changed. Laying out (the window's
// reading of its rows and LayoutList) and drawing (PaintList) stay what they are; this class
// decides which of them to do again.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>

#include "ui/workspace/list_layout.h"
#include "ui/workspace/list_paint.h"

namespace vx {

// Lays out the page in the given measures: the window reads its rows and lays them out.
using ListLayoutStep = std::function<ListLayout(const ListMetrics&)>;

class ListCanvas {
 public:
  // The refresh tick, while the box is on screen in list mode: lays the page out now, as a paint
  // does, and returns the part of the box to repaint (often empty). Nothing, and no layout, when
  // the box does not show a complete list of this page, font and palette: repaint all of it.
  std::optional<QRegion> Refresh(const ListLayoutStep& layOut, const ListPage& page,
                                 const QFont& font, const QPalette& pal);

  // Every paint of the box starts here, whatever it then draws.
  void BeginPaint(const QRegion& region);

  // The list paint. A paint of the region the last refresh asked for draws the page that refresh
  // laid out; any other paint lays the page out afresh and draws all of it.
  void Paint(QPainter& p, const ListLayoutStep& layOut, const ListPage& page, const QFont& font,
             const QPalette& pal);

  // The page last laid out: painted, or being painted by the repaint the refresh asked for.
  const ListLayout& Layout() const { return layout_; }

  // The measures of font from the list's own caches, for the chart drawn in the same box.
  const ListMetrics& MetricsFor(const QFont& font) { return FontsFor(font).Metrics(); }

 private:
  ListFonts& FontsFor(const QFont& font);
  bool Shows(const ListPage& page, const QFont& font, const QPalette& pal) const;

  std::unique_ptr<ListFonts> fonts_;
  ListLayout layout_;
  // What the box shows: the whole of layout_ for this page and palette, except in pending_.
  bool valid_ = false;
  ListPage page_;
  qint64 paletteKey_ = 0;
  QRegion pending_;        // changed by a refresh, not repainted yet
  QRegion paintRegion_;    // of the paint in progress
  bool paintPending_ = false;  // the paint in progress is the one a refresh asked for
};

}  // namespace vx
