// Newspaper layout of the register list: rows run down a column and continue at the top of the
// next one to the right; port and slave headers open each group and never stand alone at a foot.
#include "ui/workspace/list_layout.h"

#include <algorithm>
#include <cmath>

#include "model/row_text.h"
#include "registry/row_reader.h"
#include "ui/workspace/sys_colors.h"

namespace vx {

int ListRowHeight(int textHeight) {
  return static_cast<int>(std::nearbyint(1.1 * textHeight));  // default rounding: ties to even
}

ListLayout LayoutList(TRegList& regs, const ListPage& page, const ListMetrics& m) {
  ListLayout out;
  out.RowHeight = ListRowHeight(m.TextHeight);
  out.CharWidth = m.TextWidth(QStringLiteral("A"));
  const int rh = out.RowHeight;
  int x = 0, y = 0, colWidth = 0;
  TColor font = clDefault, brush = clDefault;

  auto breakColumn = [&] {
    y = 0;
    x += colWidth + 2 * out.CharWidth;
    colWidth = 0;
  };
  auto header = [&](ListItemKind kind, int row, const QString& text, TColor back) {
    const int w = m.TextWidth(text);
    out.Items.push_back({kind, row, x, y, w, text, font, back, false});
    brush = clForm;
    colWidth = std::max(colWidth, w);
    y += rh;
  };

  const int count = static_cast<int>(regs.size());
  for (int i = std::max(page.First, 0); i < count && x < page.Width; ++i) {
    TViewReg& r = regs[i];
    if (NeedsPortHeader(regs, static_cast<size_t>(i))) {
      if (y + 3 * rh > page.Height) breakColumn();
      header(ListItemKind::PortHeader, i, PortHeaderText(r.PortName), clBtnShadow);
    }
    if (NeedsSlaveHeader(regs, static_cast<size_t>(i))) {
      if (y + 2 * rh > page.Height) breakColumn();
      header(ListItemKind::SlaveHeader, i, SlaveHeaderText(r.ID, r.FC), clScrollBar);
    }
    const QString text = AddrText(r, page.DispAddr) + RefreshRowValue(r, page.Now).Text;
    const int w = m.TextWidth(text);
    if (y + rh > page.Height) breakColumn();
    colWidth = std::max(colWidth, w);

    font = r.Style.FontColor;
    brush = r.Style.BrushColor;
    if (r.Selected) {
      font = clHighlightText;
      brush = clHighlight;
    }
    const bool hover = x < page.MouseX && page.MouseX < x + w && y < page.MouseY &&
                       page.MouseY < y + rh;
    if (hover) out.HoverIndex = i;
    out.Items.push_back({ListItemKind::Row, i, x, y, w, text, font, brush, hover});
    if (r.Selected) font = brush = clDefault;
    y += rh;
  }
  return out;
}

}  // namespace vx
