// The list on a workspace window's paint box: the page as the window's state gives it, the rows
// it shows read once for each layout, and the refresh that repaints only what changed on it since
// the last paint.
#include <QWindow>

#include "registry/row_reader.h"
#include "ui/workspace/form_view.h"

namespace vx {
namespace {

// Rows read beyond those the last page showed: a page mostly shows the rows it showed before.
constexpr int kReadAhead = 32;

}  // namespace

ListPage TFormView::ListPageNow(bool withPointer) const {
  ListPage page;
  page.Width = PaintBox1->width();
  page.Height = PaintBox1->height();
  page.First = ScrollBar_Reg->value();
  page.MouseX = withPointer ? MouseX : -1;
  page.MouseY = withPointer ? MouseY : -1;
  page.DispAddr = DispAddr;
  return page;
}

ListLayout TFormView::LayOutList(const ListPage& page, const ListMetrics& m) {
  const TDateTime now = Now();  // once for the whole page
  const int rows = static_cast<int>(Regs.size());
  // Only rows the page shows are kept in Regs and registered with their engines; the rest of a
  // read is dropped. A page that shows every row read and still has room reads again, more.
  int count = lastShown_ + kReadAhead;
  for (;;) {
    ReadRows(Regs, page.First, count, page.DispAddr, now, rowTexts_, shownRows_);
    ListLayout l = LayoutList(shownRows_, page, m);
    const int read = static_cast<int>(shownRows_.Rows.size());
    if (l.Full || l.Shown < read || shownRows_.First + read >= rows) {
      KeepShownRows(Regs, shownRows_, l.Shown);
      lastShown_ = l.Shown;
      return l;
    }
    count = 2 * read;
  }
}

void TFormView::RefreshPaintBox() {
  // Only a list on screen is laid out ahead of its paint: a hidden or minimised window reads no
  // rows, as it paints none.
  const QWindow* w = windowHandle();
  if (DispMode == dmList && PaintBox1->isVisible() && w && w->isExposed()) {
    const ListPage page = ListPageNow(true);
    const std::optional<QRegion> changed =
        listCanvas_.Refresh([&](const ListMetrics& m) { return LayOutList(page, m); }, page,
                            PaintBox1->font(), PaintBox1->palette());
    if (changed) {
      HoverIndex = listCanvas_.Layout().HoverIndex;
      if (!changed->isEmpty()) PaintBox1->update(*changed);
      return;
    }
  }
  PaintBox1->update();
}

}  // namespace vx
