// Deciding between a whole paint of the list and a repaint of what changed.
#include "ui/workspace/list_canvas.h"

namespace vx {
namespace {

// The pointer only moves the bold row, which the comparison of the layouts sees. Everything else
// about a page decides where every item goes.
bool SamePlaces(const ListPage& a, const ListPage& b) {
  return a.Width == b.Width && a.Height == b.Height && a.First == b.First &&
         a.DispAddr == b.DispAddr;
}

}  // namespace

ListFonts& ListCanvas::FontsFor(const QFont& font) {
  if (!fonts_ || fonts_->Font() != font) fonts_ = std::make_unique<ListFonts>(font);
  return *fonts_;
}

bool ListCanvas::Shows(const ListPage& page, const QFont& font, const QPalette& pal) const {
  return valid_ && fonts_ && fonts_->Font() == font && paletteKey_ == pal.cacheKey() &&
         SamePlaces(page_, page);
}

std::optional<QRegion> ListCanvas::Refresh(const ListLayoutStep& layOut, const ListPage& page,
                                           const QFont& font, const QPalette& pal) {
  if (!Shows(page, font, pal)) return std::nullopt;
  fonts_->BeginPage();
  ListLayout next = layOut(fonts_->Metrics());
  const QRegion changed = ListChanges(layout_, next, *fonts_) & QRect(0, 0, page.Width, page.Height);
  layout_ = std::move(next);
  pending_ += changed;
  return changed;
}

void ListCanvas::BeginPaint(const QRegion& region) {
  paintRegion_ = region;
  paintPending_ = valid_ && !pending_.isEmpty() && (region - pending_).isEmpty();
  valid_ = false;  // until the list has drawn this paint
  pending_ = QRegion();
}

void ListCanvas::Paint(QPainter& p, const ListLayoutStep& layOut, const ListPage& page,
                       const QFont& font, const QPalette& pal) {
  const bool partial = paintPending_ && fonts_ && fonts_->Font() == font &&
                       paletteKey_ == pal.cacheKey() && SamePlaces(page_, page);
  paintPending_ = false;
  ListFonts& fonts = FontsFor(font);
  if (partial) {
    PaintList(p, layout_, fonts, pal, &paintRegion_);
    valid_ = true;
    return;
  }
  fonts.BeginPage();
  layout_ = layOut(fonts.Metrics());
  PaintList(p, layout_, fonts, pal);
  // A paint of part of the box leaves the rest as it was: the next refresh repaints all.
  valid_ = (QRegion(0, 0, page.Width, page.Height) - paintRegion_).isEmpty();
  page_ = page;
  paletteKey_ = pal.cacheKey();
}

}  // namespace vx
