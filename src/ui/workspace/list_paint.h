// Draws a laid-out list page: each text with its own extent filled in its brush colour. A page
// can be drawn whole, or only where it differs from the page drawn before, down to the characters
// that changed.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <optional>
#include <utility>
#include <vector>

#include "ui/workspace/list_layout.h"
#include "ui/workspace/text_widths.h"

namespace vx {

// The window's font and its bold face (the row under the pointer), each text measured once.
class ListFonts {
 public:
  explicit ListFonts(const QFont& font);
  ListFonts(const ListFonts&) = delete;  // the metrics refer to this object's caches
  ListFonts& operator=(const ListFonts&) = delete;
  const QFont& Font() const { return normal_.Font(); }
  // The measures the layout takes, from the cache of the normal face. Call BeginPage before each
  // layout: a page mostly measures the texts of the page before, in the same order, and those
  // are found by a comparison instead of a lookup.
  const ListMetrics& Metrics() const { return metrics_; }
  void BeginPage() { next_ = 0; }
  // The box an item fills: its width in the face it is drawn in by the font's height.
  QRect Extent(const ListItem& it);
  // All an item may paint: its box and what its glyphs paint outside it.
  QRect Bounds(const ListItem& it);
  // No item paints farther outside its box than this (so far).
  QMargins MaxSpill() const;
  // What a repaint of `shown`, now `next` in the same place, has to cover when only some of its
  // characters changed: the cells from the first to the last that differ. Nothing when more than
  // that changed, or the texts are not drawn cell by cell.
  std::optional<QRect> ChangedCells(const ListItem& shown, const ListItem& next);

 private:
  friend void PaintList(QPainter&, const ListLayout&, ListFonts&, const QPalette&, const QRegion*);
  int PageWidth(const QString& text);

  TextWidths normal_;
  TextWidths bold_;
  ListMetrics metrics_;
  std::vector<std::pair<QString, int>> page_;  // texts of the last page in measuring order
  size_t next_ = 0;
};

// Draws the items of `layout`; with `only`, just the items that may paint into that region (the
// caller has cleared it to the background and clips to it, as a widget's partial repaint does).
void PaintList(QPainter& p, const ListLayout& layout, ListFonts& fonts, const QPalette& pal,
               const QRegion* only = nullptr);

// Where two layouts of the same page, font and palette differ: the bounds, old and new, of every
// item whose colours, face or place changed, and of its changed characters where only some of them
// did.
QRegion ListChanges(const ListLayout& shown, const ListLayout& next, ListFonts& fonts);

}  // namespace vx
