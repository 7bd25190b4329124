// Newspaper layout of the register list: rows run down a column and continue at the top of the
// next one to the right; port and slave headers open each group and never stand alone at a foot.
#include "ui/workspace/list_layout.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "model/row_text.h"
#include "ui/workspace/sys_colors.h"

namespace vx {

QStringList EmptyListHint() {
  return {
      QCoreApplication::translate("vx::ListLayout",
                                  "添加端口：点工具栏“+”旁的箭头选“端口”，或按 Ctrl+Alt+P"),
      QCoreApplication::translate("vx::ListLayout",
                                  "打开配置：“文件” > “打开配置文件...”(.qcf)；演示设备：运行 "
                                  "veltrapax-sim --demo，再添加它打印的端口"),
  };
}

int ListRowHeight(int textHeight) {
  return static_cast<int>(std::nearbyint(1.1 * textHeight));  // default rounding: ties to even
}

int ListRowAt(const ListLayout& l, int x, int y) {
  for (const ListItem& it : l.Items)
    if (it.Kind == ListItemKind::Row && it.X < x && x < it.X + it.Width && it.Y < y &&
        y < it.Y + l.RowHeight)
      return it.Row;
  return -1;
}

ListLayout LayoutList(const TShownRows& rows, const ListPage& page, const ListMetrics& m) {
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

  out.Items.reserve(rows.Rows.size() + 8);
  const int count = static_cast<int>(rows.Rows.size());
  int k = 0;
  for (; k < count && x < page.Width; ++k) {
    const TShownRow& r = rows.Rows[size_t(k)];
    const int i = rows.First + k;
    if (r.PortHeader) {
      if (y + 3 * rh > page.Height) breakColumn();
      header(ListItemKind::PortHeader, i, PortHeaderText(r.PortName), clBtnShadow);
    }
    if (r.SlaveHeader) {
      if (y + 2 * rh > page.Height) breakColumn();
      header(ListItemKind::SlaveHeader, i, SlaveHeaderText(r.ID, r.FC), clScrollBar);
    }
    const int w = m.TextWidth(r.Text);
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
    out.Items.push_back({ListItemKind::Row, i, x, y, w, r.Text, font, brush, hover});
    if (r.Selected) font = brush = clDefault;
    y += rh;
  }
  out.Shown = k;
  out.Full = x >= page.Width;
  if (count == 0 && rows.First == 0) {
    // Indented by one character and a row, so the lines read as a note rather than as rows.
    y = rh;
    for (const QString& line : EmptyListHint()) {
      out.Items.push_back(
          {ListItemKind::Hint, -1, out.CharWidth, y, m.TextWidth(line), line, clGrayText, clForm, false});
      y += rh;
    }
  }
  return out;
}

}  // namespace vx
