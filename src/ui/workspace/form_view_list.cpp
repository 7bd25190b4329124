// The list on a workspace window's paint box: the page as the window's state gives it, and the
// refresh that repaints only what changed on it since the last paint.
#include <QWindow>

#include "ui/workspace/form_view.h"

namespace vx {

ListPage TFormView::ListPageNow(bool withPointer) const {
  ListPage page;
  page.Width = PaintBox1->width();
  page.Height = PaintBox1->height();
  page.First = ScrollBar_Reg->value();
  page.MouseX = withPointer ? MouseX : -1;
  page.MouseY = withPointer ? MouseY : -1;
  page.DispAddr = DispAddr;
  page.Now = Now();  // once for the whole page
  return page;
}

void TFormView::RefreshPaintBox() {
  // Only a list on screen is laid out ahead of its paint: a hidden or minimised window reads no
  // rows, as it paints none.
  const QWindow* w = windowHandle();
  if (DispMode == dmList && PaintBox1->isVisible() && w && w->isExposed()) {
    const std::optional<QRegion> changed =
        listCanvas_.Refresh(Regs, ListPageNow(true), PaintBox1->font(), PaintBox1->palette());
    if (changed) {
      HoverIndex = listCanvas_.Layout().HoverIndex;
      if (!changed->isEmpty()) PaintBox1->update(*changed);
      return;
    }
  }
  PaintBox1->update();
}

}  // namespace vx
